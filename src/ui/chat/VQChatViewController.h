#pragma once
// The chat pane of the main window's right-hand area while the conversations tab is chosen: a
// header with the conversation's name (and the peer's online state), the transcript, the composer
// area and a placeholder that covers the pane while no conversation is shown. One pane shows
// every conversation opened while it lives.
//
// "Shown now" (current_chat_userId) is the open conversation's id while the transcript is shown;
// it is cleared when the pane goes, shows its placeholder, or its conversation is deleted. The
// last opened conversation (lastOpenedChatUserId) is set on every opening and never cleared here.
//
// Live updates find rows by message id and take the send state, read state and read count from
// the notification's message, so an object loaded again from the store shows what the session
// knows. Read notices of displayed rows go out once per message (VQChatReadNotice).

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>

#include <functional>
#include <vector>

#include "FaceViewControllerDelegate.h"
#include "VQBaseViewController.h"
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
  QPushButton* audioBtn() const;
  QPushButton* videoBtn() const;

  // ---- the open conversation ----
  const VQMsgAndUserPtr& userObj() const { return userObj_; }
  const QString& roomJid() const { return roomJid_; }  // the room row's userId; null one-to-one
  const std::vector<VQMessagePtr>& array() const { return array_; }
  int page() const { return page_; }
  bool isLoading() const { return isLoading_; }
  double oldWidth() const { return oldWidth_; }
  bool onlinestate() const { return onlinestate_; }
  double disableSay() const { return disableSay_; }
  std::optional<int> groupStatus() const { return groupStatus_; }
  int isBeenBlack() const { return isBeenBlack_; }
  int friendStatus() const { return friendStatus_; }
  // Null when the room answer named no meeting (missing, null, empty or 0).
  const QString& audioMeetingNo() const { return audioMeetingNo_; }
  const QString& videoMeetingNo() const { return videoMeetingNo_; }
  bool isPlaceholderShown() const;

  // ---- notification handlers ----
  void messageCellActionNotif(const VQNotification& note);
  void newMsgCome(const VQNotification& note);
  void newReceipt(const VQNotification& note);
  void onSendTimeout(const VQNotification& note);
  void resendMsgNotif(const VQNotification& note);
  void showMsg(const VQNotification& note);
  void readTypeMsgReceipt(const VQNotification& note);
  void readTypeMsgCome(const VQNotification& note);
  void isHideChatVCNotif(const VQNotification& note);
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
  VQMessagePtr sendMedia(const QString& path, const QString& key);
  VQMessagePtr sendFile(const QString& path, const QString& key);
  // A recorded clip (an AMR file of timeLen seconds): stored and shown at once under its file name
  // and uploaded; sent when the answer gives its address.
  VQMessagePtr sendVoice(const QString& amrPath, qint64 timeLen);
  // The uploads in flight: the request, the message it is for and its upload key.
  int uploadsInFlight() const { return int(uploads_.size()); }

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

  // VQServerResult
  void didServerResultSucces(VQConnection* task, const QJsonObject* dict, const QJsonArray* array) override;
  int didServerResultFailed(VQConnection* task, const QJsonObject* dict) override;
  int didServerConnectError(VQConnection* task, const VQConnection::Error& error) override;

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
  // The row of the message with that id, searching from the end (or the start); -1 when none.
  int rowOfMessage(const QString& messageId, bool fromEnd) const;
  void takeSendState(const VQMessagePtr& from);
  bool isOpenRoomMember(const VQMessageObject& msg) const;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A new own message of the open conversation, not stored yet.
  VQMessagePtr outgoing(int type) const;
  // Hands a message to the session; peers get the attachment's base name, never a local path.
  void sendToSession(const VQMessagePtr& msg);
  void upload(const VQMessagePtr& msg, const QString& path, const QString& key);
  void doSendAfterUpload(const QJsonObject& item, VQConnection* task);
  void doUploadError(VQConnection* task);
  VQMessagePtr pendingUpload(VQConnection* task);

  QWidget* headerView_ = nullptr;
  QLabel* userName_ = nullptr;
  VQChatTranscript* tableView_ = nullptr;
  WNChatInputView* bottomView_ = nullptr;
  QWidget* emptyView_ = nullptr;

  VQMsgAndUserPtr userObj_;
  QString roomJid_;
  std::vector<VQMessagePtr> array_;
  int page_ = 0;
  bool isLoading_ = false;
  double oldWidth_ = 0;
  bool onlinestate_ = false;
  double disableSay_ = 0;
  std::optional<int> groupStatus_;
  int isBeenBlack_ = 0;
  int friendStatus_ = 0;
  QString audioMeetingNo_;
  QString videoMeetingNo_;
  QString shownId_;  // the id this pane last wrote as current_chat_userId
  // Uploads in the order they were started; a finished one waits until those before it finished
  // too, so messages go out in the order their files were picked or dropped.
  struct Upload {
    QString messageId;
    QString key;  // without its extension
    std::shared_ptr<VQConnection> task;
    bool done = false;
    VQMessagePtr send;  // set when the answer gave its address
  };
  void flushUploads();
  std::vector<Upload> uploads_;
  QPointer<VQUserPickerScreen> selectUserVC_;

  // The actions' part.
  void connectActions();
  // The answer of a clicked card's profile lookup; true when task was that lookup.
  bool cardUserAnswer(VQConnection* task, const QJsonObject& data);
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
  std::shared_ptr<VQConnection> cardTask_;
  QPointer<VQUserInfoScreen> userInfoVC_;
  QPointer<VQAVPlayerWindowController> avPlayerWC_;
};
