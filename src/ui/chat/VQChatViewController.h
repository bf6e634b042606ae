#pragma once
// The chat pane of the main window's right-hand area while the conversations tab is chosen: a
// header with the conversation's name (and the peer's online state), the transcript, the composer
// area and a placeholder that covers the pane while no conversation is shown. One pane shows
// every conversation opened while it lives.
//
// "Shown now" (current_chat_userId) is the open conversation's id while it is shown; it is
// cleared when the pane goes, shows its placeholder, is covered, or its conversation is deleted. The
// last opened conversation (lastOpenedChatUserId) is set on every opening and never cleared here.
//
// What the open conversation holds and does (its messages and pages, the peer's state, the send
// checks, the uploads, the read state) is its VQConversation, which the pane renders: rows follow
// the model's signals keyed by message id, refusals become the alerts. The model is shown (and
// sends read notices of displayed rows) only while the pane is visible, shows its transcript and
// no other screen covers it. A model outlives the pane while its uploads fly.

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <vector>

#include "FaceViewControllerDelegate.h"
#include "VQBaseViewController.h"
#include "VQConversation.h"
#include "VQMessageObject.h"
#include "VQMsgAndUserObject.h"
#include "VQServerResult.h"
#include "VQAVPlayerWindowController.h"
#include "VQAskCallViewController.h"
#include "VQUserInfoScreen.h"
#include "VQUserPickerScreen.h"
#include "VQVoiceRecordViewController.h"
#include "WNChatInputViewDelegate.h"

class VQChatTranscript;
class VQCoverWatch;
class VQVoiceRecorder;
class WNChatInputView;
class QTextEdit;
class QPushButton;

class VQChatViewController : public VQBaseViewController,
                             public VQServerResult,
                             public FaceViewControllerDelegate,
                             public WNChatInputViewDelegate,
                             public VQVoiceRecordViewControllerDelegate {
  Q_OBJECT
 public:
  static inline const QColor kHeaderColor{249, 253, 255};


  explicit VQChatViewController(QWidget* parent = nullptr);
  ~VQChatViewController() override;

  // ---- outlets ----
  QWidget* headerView() const { return headerView_; }
  QLabel* userName() const { return userName_; }
  VQChatTranscript* tableView() const { return tableView_; }
  VQChatTranscript* scrollView() const { return tableView_; }
  WNChatInputView* bottomView() const { return bottomView_; }
  QTextEdit* textView() const;
  QWidget* emptyView() const { return emptyView_; }
  QLabel* noMessagesHint() const { return noMessagesHint_; }
  QPushButton* audioBtn() const;
  QPushButton* videoBtn() const;

  // ---- the open conversation ----
  // The model of the open conversation; null before the first opening.
  VQConversation* conversation() const { return conversation_.get(); }
  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  const QString& roomJid() const;  // the room row's userId; null one-to-one
  const std::vector<VQMessagePtr>& array() const;
  int page() const { return conversation_ ? conversation_->page() : 0; }
  bool isLoading() const { return conversation_ && conversation_->isLoading(); }
  double oldWidth() const { return oldWidth_; }
  bool onlinestate() const { return conversation_ && conversation_->onlinestate(); }
  double disableSay() const { return conversation_ ? conversation_->disableSay() : 0; }
  std::optional<int> groupStatus() const { return conversation_ ? conversation_->groupStatus() : std::nullopt; }
  int isBeenBlack() const { return conversation_ ? conversation_->isBeenBlack() : 0; }
  int friendStatus() const { return conversation_ ? conversation_->friendStatus() : 0; }
  // Null when the room answer named no meeting (missing, null, empty or 0).
  const QString& audioMeetingNo() const;
  const QString& videoMeetingNo() const;
  bool isPlaceholderShown() const;

  // ---- notification handlers ----
  void messageCellActionNotif(const VQNotification& note);
  void resendMsgNotif(const VQNotification& note);
  void isHideChatVCNotif(const VQNotification& note);
  // The session's notifications reach the open conversation's model, which hears them itself
  // (and keeps hearing them while no pane shows it); these hand one to it.
  void newMsgCome(const VQNotification& note);
  void newReceipt(const VQNotification& note);
  void onSendTimeout(const VQNotification& note);
  void showMsg(const VQNotification& note);
  void readTypeMsgReceipt(const VQNotification& note);
  void readTypeMsgCome(const VQNotification& note);
  void onReceiveRoomRemind(const VQNotification& note);

  // ---- transcript ----
  // Loads history page `page` in front of the transcript.
  void getServerData();
  // Appends one message unless one with its id is shown already; posts
  // "kMessageListRefreshLastContent" with it.
  void showOneMsg(const VQMessagePtr& msg);
  void setIsShowTime();
  void setNewShowTime(const VQMessagePtr& msg);
  // At the top of the transcript: the next older page, at most one per 2 s.
  void prepareForNewDisplay();

  // ---- sending ----
  // The checks before a text, a card, a voice clip or a call: true (and one alert shown) when
  // sending is refused: the session offline, the user out of the room or the room dissolved,
  // the peer blocking the user or no longer a friend.
  bool sendMsgCheck();
  // True (and the alert with the mute's end) while the user is muted in the open room.
  bool showDisableSay();
  // The composer's text with its faces as tags goes out as a text message.
  void sendIt();
  // Lays the face panel over the main window.
  void selectFace();
  void findFile();
  // Opens the user picker (the user's own card may be chosen); the chosen users go out as cards.
  void selectCard();
  // The picker's OK: one business card per chosen user, in the picker's order.
  void onAfterAddMember(VQUserPickerScreen* picker);
  VQUserPickerScreen* selectUserVC() const { return selectUserVC_; }
  // Picked or dropped files: each becomes an image, video or file message, stored and shown at
  // once and uploaded; it is sent when its upload answer gives its address.
  void readFileUrl(const QList<QUrl>& urls);
  VQMessagePtr sendImage(const QString& path, const QString& key, int width, int height);
  // A picture pasted into the composer: written as a PNG into the user's attachment folder and
  // sent as an image message like a dropped one.
  VQMessagePtr pasteImage(const QImage& image);
  VQMessagePtr sendMedia(const QString& path, const QString& key);
  VQMessagePtr sendFile(const QString& path, const QString& key);
  // A recorded clip (an AMR file of timeLen seconds): stored and shown at once under its file name
  // and uploaded; sent when the answer gives its address.
  VQMessagePtr sendVoice(const QString& amrPath, qint64 timeLen);
  // The open conversation's uploads in flight.
  int uploadsInFlight() const { return conversation_ ? conversation_->uploadsInFlight() : 0; }

  // ---- calls, meetings, voice clips, screen capture and row clicks (VQChatActions.cpp) ----
  // The call buttons: a one-to-one call through the outgoing panel, or in a room the group
  // meeting. record: a clicked call record, whose meeting number (fileName) an invitation gives.
  void selectAudio();
  void selectVideo();
  void onChatAudio(const VQMessagePtr& record = nullptr);
  void onChatVideo(const VQMessagePtr& record = nullptr);
  void onGroupAudioMeeting(const VQMessagePtr& record = nullptr);
  void onGroupVideoMeeting(const VQMessagePtr& record = nullptr);
  // Opens the member picker of the room's meeting (room chats only).
  void onInvite();
  // The picker's OK: one invitation per chosen member, then the meeting page.
  void meetingAddMember(VQUserPickerScreen* picker);
  // The voice button: the recording overlay over the main window.
  void selectVoice();
  void startRecord();
  void stopRecord();
  // The screen-capture button.
  void selectFile();
  // Row clicks (each notification's object is the row's message).
  void cardCellClick(const VQNotification& note);
  void onDidFile(const VQNotification& note);
  void onDidImage(const VQNotification& note);
  void onDidVideo(const VQNotification& note);
  void onDidAVCall(const VQNotification& note);
  // A file row's address the desktop opener may open: http or https, under the file server.
  static QUrl fileUrlToOpen(const QString& content);

  VQAskCallViewController* askCallVC() const { return askCallVC_; }
  const QString& meetingNo() const { return meetingNo_; }
  bool isAudioMeeting() const { return isAudioMeeting_; }
  VQVoiceRecordViewController* voiceRecordVC() const { return voiceRecordVC_; }
  VQVoiceRecorder* audioRecorder() const { return audioRecorder_; }
  const QString& pathURL() const { return pathURL_; }
  double timeLen() const { return timeLen_; }
  const QString& lastRecordFile() const { return lastRecordFile_; }
  VQUserInfoScreen* userInfoVC() const { return userInfoVC_; }
  VQAVPlayerWindowController* avPlayerWC() const { return avPlayerWC_; }

  // VQVoiceRecordViewControllerDelegate
  void voiceRecordVC(VQVoiceRecordViewController* vc, bool start) override;

  // FaceViewControllerDelegate
  void selectImageNameString(const QString& imageName, const QString& shortName) override;
  // WNChatInputViewDelegate
  void receivedFileUrl(const QUrl& url) override;
  void receivedFileUrlList(const QList<QUrl>& urls) override;
  void dragInInputView() override;
  void dragOutInputView() override;
  void receivedImage(const QImage& image) override;

 protected:
  void viewDidLoad() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString peer() const;  // the open row's userId
  // What overlays cover: the main view when the pane stands in it, else the window.
  QWidget* mainView() const;
  void layoutPane();
  void showPlaceholder(bool shown);
  void setHeaderText(const QString& text);
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Follows the model of the opened conversation.
  void attach(const std::shared_ptr<VQConversation>& conversation);
  void peerStateChanged();
  // Tells the model whether it is shown now; rows in view send their read notices when it becomes so.
  void updateShown();
  // The refusal's alert; true when sending is refused.
  bool refuse(VQConversation::Refusal refusal);
  // The keyboard goes to the composer when the pane shows it.
  void focusComposer();
  // An overlay that held the keyboard went away: it comes back to the composer.
  void focusChanged(QWidget* old, QWidget* now);
  // A new own attachment message of the open conversation, stored, shown and uploaded.
  VQMessagePtr sendAttachment(int type, const QString& path, const QString& key,
                              const std::function<void(VQMessageObject&)>& fields);

  QWidget* headerView_ = nullptr;
  QLabel* userName_ = nullptr;
  VQChatTranscript* tableView_ = nullptr;
  WNChatInputView* bottomView_ = nullptr;
  QWidget* emptyView_ = nullptr;
  QLabel* noMessagesHint_ = nullptr;  // over the transcript of a conversation without messages
  void updateNoMessagesHint();
  VQCoverWatch* coverWatch_ = nullptr;
  QMetaObject::Connection focusWatch_;  // the composer takes the keyboard back

  VQMsgAndUserPtr userObj_;
  std::shared_ptr<VQConversation> conversation_;
  double oldWidth_ = 0;
  QPointer<VQUserPickerScreen> selectUserVC_;

  // The actions' part.
  void connectActions();
  // The answer of a clicked card's profile lookup.
  void cardUserAnswer(const VQApiAnswer& answer);
  void onChatCall(const VQMessagePtr& record, bool video);
  void onGroupMeeting(const VQMessagePtr& record, bool audio);
  QPointer<VQAskCallViewController> askCallVC_;
  QString meetingNo_;
  bool isAudioMeeting_ = false;
  QPointer<VQVoiceRecordViewController> voiceRecordVC_;
  VQVoiceRecorder* audioRecorder_ = nullptr;
  QString pathURL_;
  double timeLen_ = 0;
  QString lastRecordFile_;
  bool isCardCellClick_ = false;
  QPointer<VQUserInfoScreen> userInfoVC_;
  QPointer<VQAVPlayerWindowController> avPlayerWC_;
};
