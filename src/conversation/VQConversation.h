#pragma once
// One conversation, without any widget: the loaded messages (oldest first) and their paging, the
// peer's or room's state from the server (friendship, blacklist, online state, mute, meeting
// numbers), the send checks, the uploads in flight with the message each one is for, the resend
// rule, and the read state: read notices go out only while the conversation is shown (a pane
// shows it and nothing covers that pane).
//
// It hears the session's notifications itself (new messages, receipts, time-outs, read notices,
// dissolved rooms), so it stays right while no pane shows it, and tells its view through signals
// keyed by message id. Every server request it makes carries its own continuation: an answer comes
// back to the conversation that asked and to the intent it was made for (a profile, a member
// record, an upload), never to whichever conversation is open now.

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

#include "VQMessageObject.h"
#include "VQUserObject.h"

struct VQApiAnswer;
struct VQNotification;

class VQConversation : public QObject {
  Q_OBJECT
 public:
  // Why sending is refused; the pane turns each into its alert.
  enum class Refusal {
    None,
    Offline,      // the session is not online
    OutOfGroup,   // the user was removed from the room
    Dissolved,    // the room was dissolved
    Blacklisted,  // the peer blocks the user
    NotFriend,    // the peer is no longer a friend
    Muted,        // the user is muted in the room until disableSay()
  };

  static constexpr double kShowTimeInterval = 900.0;  // seconds between messages that start a time header

  // row: the peer's or the room's row of the contact table.
  explicit VQConversation(const VQUserPtr& row, QObject* parent = nullptr);
  ~VQConversation() override;

  const VQUserPtr& row() const { return row_; }
  // Takes a newer row of the same conversation (the list hands a fresh one on each opening).
  void setRow(const VQUserPtr& row);
  const QString& peerId() const { return peerId_; }  // the row's userId
  const QString& roomJid() const { return roomJid_; } // the room row's userId; null one-to-one
  bool isRoom() const { return !roomJid_.isNull(); }
  // A system account's conversation (10000-10099): it only receives; nothing is sent there.
  bool isSystem() const;

  // ---- transcript ----
  const std::vector<VQMessagePtr>& messages() const { return messages_; }
  int page() const { return page_; }
  bool isLoading() const { return isLoading_; }
  // Starts the conversation again as a pane opens it: the first history page, the peer's state
  // asked from the server. Emits reset().
  void open();
  // Loads history page page() in front (oldest first); the number of messages put in front.
  int loadPage();
  // The next older page, at most one per 2 s; false when none was loaded.
  bool loadOlderPage();
  // Appends one message unless one with its id is there already; posts
  // "kMessageListRefreshLastContent" with it. False when it was there.
  bool append(const VQMessagePtr& msg);
  // Time headers: the first message and every one more than kShowTimeInterval after the one
  // before it; setNewShowTime for a message about to be appended.
  void setIsShowTime();
  void setNewShowTime(const VQMessagePtr& msg);
  // The index of the message with that id, searched from the end (or the start); -1 when none.
  int indexOf(const QString& messageId, bool fromEnd = true) const;

  // ---- the peer's and the room's state ----
  bool onlinestate() const { return onlinestate_; }
  double disableSay() const { return disableSay_; }
  std::optional<int> groupStatus() const { return groupStatus_; }
  int isBeenBlack() const { return isBeenBlack_; }
  int friendStatus() const { return friendStatus_; }
  // Null when the room answer named no meeting (missing, null, empty or 0).
  const QString& audioMeetingNo() const { return audioMeetingNo_; }
  const QString& videoMeetingNo() const { return videoMeetingNo_; }
  // The profile ("user/get") or the member record ("room/member/get") of this conversation.
  void requestPeerState();

  // ---- sending ----
  // Offline, out of the room, dissolved, blacklisted, not a friend; None when sending may go on.
  Refusal sendCheck() const;
  // Muted while the mute's end is not past.
  Refusal muteCheck() const;
  // A new own message of this conversation, not stored yet.
  VQMessagePtr outgoing(int type) const;
  // Hands a message to the session; peers get the attachment's base name, never a local path.
  void send(const VQMessagePtr& msg) const;
  // A text or a business card: stored, sent and appended.
  VQMessagePtr sendText(const QString& text);
  VQMessagePtr sendCard(const VQUserObject& user);
  // A message whose file goes up first (image, video, file, voice; fields set by the caller):
  // stored and appended at once, uploaded from path under key (plus the path's extension), and
  // sent as soon as its own answer gives its address (uploads started earlier may still be on
  // their way).
  VQMessagePtr sendAttachment(const VQMessagePtr& msg, const QString& path, const QString& key);
  int uploadsInFlight() const { return int(uploads_.size()); }
  bool isUploading(const QString& messageId) const;

  // The one rule of resending: an own message that failed, or one stuck "sending" that neither
  // the session awaits a receipt for nor an upload of this conversation carries (a crash or a
  // lost answer left it so).
  bool canResend(const VQMessagePtr& msg) const;
  // Sends the message with that id again (its file goes up again first when it never reached the
  // server); false when the rule refuses it.
  bool resend(const QString& messageId);

  // ---- read state ----
  // Shown: a pane shows this conversation and nothing covers it. Only then do displayed rows send
  // read notices and is the conversation the shown one (current_chat_userId), so messages that
  // arrive meanwhile are counted unread.
  bool isShown() const { return shown_; }
  void setShown(bool shown);
  // A row of the message came into view: its read notice, while shown (voice clips and videos
  // send theirs when played).
  void rowDisplayed(const VQMessagePtr& msg);

  // ---- what the session tells ----
  void newMsgCome(const VQMessagePtr& msg);
  void showMsg(const VQMessagePtr& msg);
  void newReceipt(const VQMessagePtr& msg);
  void onSendTimeout(const VQMessagePtr& msg);
  void readTypeMsgCome(const VQMessagePtr& notice);
  void readTypeMsgReceipt(const VQMessagePtr& notice);
  // A dissolved room; true when it is this one.
  bool roomDissolved(const QString& roomId);

 signals:
  // The transcript was replaced (an opening).
  void reset();
  // count messages were put in front / added at the end.
  void prepended(int count);
  void appended(int count);
  // The message with that id changed (send state, read state, readers).
  void changed(const QString& messageId);
  // What the header and the send checks show changed (online state, friendship, mute, room).
  void peerStateChanged();
  // The opening's profile or member record answered (or failed).
  void peerStateAnswered();
  void shownChanged(bool shown);
  // The number of uploads in flight changed.
  void uploadsChanged(int inFlight);

 private:
  struct Upload {
    VQMessagePtr message;
    QString key;  // without its extension
    bool done = false;
    bool send = false;  // the answer gave its address
  };
  void observeSession();
  bool isMine(const VQMessageObject& msg) const;
  void takeSendState(const VQMessagePtr& from);
  void markChanged(const VQMessagePtr& msg);
  void upload(const VQMessagePtr& msg, const QString& path, const QString& key);
  void uploadAnswered(const VQMessagePtr& msg, const VQApiAnswer& answer);
  void flushUploads();
  void userAnswered(const VQApiAnswer& answer);
  void memberAnswered(const VQApiAnswer& answer);

  VQUserPtr row_;
  QString peerId_;
  QString roomJid_;
  std::vector<VQMessagePtr> messages_;
  int page_ = 0;
  bool isLoading_ = false;
  bool onlinestate_ = false;
  double disableSay_ = 0;
  std::optional<int> groupStatus_;
  int isBeenBlack_ = 0;
  int friendStatus_ = 0;
  QString audioMeetingNo_;
  QString videoMeetingNo_;
  bool shown_ = false;
  // The uploads in flight, each bound to its message; an answer completes its own message only.
  std::vector<Upload> uploads_;
};
