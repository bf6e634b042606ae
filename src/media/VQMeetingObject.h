#pragma once
// The call coordinator, one for the run. Calls and group meetings are agreed with call-signalling
// chat messages (types 100-104, 110-115, 120) and held on a web meeting page that each side opens
// in the default browser (VQMeetingURL). The coordinator builds, stores and sends those messages,
// watches the incoming ones, lays the incoming-call panel over the main view, and on accept
// answers the caller and opens the page.
//
// The caller of an ask is the message's fromUserId, which the session's dispatcher has already
// checked against the server-stamped sender. An ask from anything but a user id, or an invitation
// to anything but a room name, is ignored.
//
// One incoming call rings at a time, from its ask until its panel closes. A call that comes
// meanwhile gets no panel: another caller's ask is answered once as not taken (103 / 113 with
// length 1, as a declined call is), and everything else, repeats from the same callers and meeting
// invitations included, is dropped with a log line, so that a flood of asks neither stacks panels
// nor sends a flood back.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "VQNotificationCenter.h"
#include "VQScheduler.h"

class VQAcceptCallViewController;
class VQMessageObject;

class VQMeetingObject : public QObject {
  Q_OBJECT
 public:
  // An ask rings when it is at most this old (whole seconds), an invitation likewise.
  static constexpr int kAskMaxAgeSeconds = 30;
  static constexpr int kInviteMaxAgeSeconds = 60;
  // The wait between an ask and its panel, in which the caller's cancel still stops the panel.
  static constexpr int kAskPanelDelayMs = 500;

  explicit VQMeetingObject(QObject* parent = nullptr);
  ~VQMeetingObject() override;

  // The coordinator of the run (the one made last), or null.
  static VQMeetingObject* sharedInstance();
  // Where panels are laid: the installed host's main view while it is shown, else null.
  static QWidget* mainView();

  // ---- sending ----
  // The one builder of one-to-one call messages: stored (the store writes the display line and
  // keeps the visible kinds), handed to the session, and posted as "xmppShowMsgNotifaction".
  std::shared_ptr<VQMessageObject> doSendMsg(int type, const QString& content, const QString& toUserId,
                                             const QString& toUserName, int timeLen);
  std::shared_ptr<VQMessageObject> sendAsk(int type, const QString& toUserId, const QString& toUserName);
  std::shared_ptr<VQMessageObject> sendReady(int type, const QString& toUserId, const QString& toUserName);
  std::shared_ptr<VQMessageObject> sendAccept(int type, const QString& toUserId, const QString& toUserName);
  std::shared_ptr<VQMessageObject> sendCancel(int type, const QString& toUserId, const QString& toUserName);
  std::shared_ptr<VQMessageObject> sendNoAnswer(int type, const QString& toUserId, const QString& toUserName);
  std::shared_ptr<VQMessageObject> sendEnd(int type, const QString& toUserId, const QString& toUserName, int timeLen);
  // One invitation of a group meeting (115 video, 120 audio) to one member.
  std::shared_ptr<VQMessageObject> sendMeetingInvite(const QString& toUserId, const QString& toUserName,
                                                     const QString& roomJid, const QString& callId, int type);
  // A room message, sent to the room without being stored or announced (no caller yet).
  std::shared_ptr<VQMessageObject> doSendGroupMsg(int type, const QString& content, const QString& roomJid);
  // Answers an ask of at most 30 s with its "ready" (111 for a video ask, else 101) (no caller yet).
  void sendReadyMsg(const std::shared_ptr<VQMessageObject>& ask);
  // The video size setting "chatVideoSize" as the meeting page's code ("9" when unset).
  static QString getVideoSize();

  // ---- incoming ----
  void newMsgCome(const VQNotification& note);
  void callAnswerNotification(const VQNotification& note);
  // The accept action of an incoming panel: answers that panel's caller (one-to-one only) and
  // opens its page. A panel that was not accepted, or whose call was answered already, opens
  // nothing.
  void doAudioVideoMeeting(VQAcceptCallViewController* panel);
  // The same for an accepted call's message: 102 / 112 to its caller, then its page.
  void answerCall(const std::shared_ptr<VQMessageObject>& message);
  // Stops all observation (no caller yet).
  void doTerminate();

  // ---- flags ----
  bool isMeeting() const { return isMeeting_; }
  void setIsMeeting(bool v) { isMeeting_ = v; }
  bool isInCall() const { return isInCall_; }
  void setIsInCall(bool v) { isInCall_ = v; }
  bool hasAnswer() const { return hasAnswer_; }
  void setHasAnswer(bool v) { hasAnswer_ = v; }
  bool isConnected() const { return connected_; }
  // The message of the incoming panel put up last; cleared by its accept.
  const std::shared_ptr<VQMessageObject>& msg() const { return msg_; }
  const QString& inCallUserId() const { return inCallUserId_; }

  // The incoming panels that are up, oldest first.
  QList<VQAcceptCallViewController*> incomingPanels() const;
  // An ask waits for its panel, or an incoming panel is up.
  bool isRinging() const;

 signals:
  void incomingPanelShown(VQAcceptCallViewController* panel);

 private:
  void showIncomingPanel(const std::shared_ptr<VQMessageObject>& message, bool group);
  // A call that came while another rings.
  void turnAway(const std::shared_ptr<VQMessageObject>& message);
  static int ageSeconds(const VQMessageObject& message);

  std::shared_ptr<VQMessageObject> msg_;
  bool isInCall_ = false;
  QString inCallUserId_;
  std::shared_ptr<VQMessageObject> pendingAsk_;  // the ask waiting for its panel
  QSet<QString> turnedAway_;                     // callers answered while the current call rings
  bool isMeeting_ = false;
  bool hasAnswer_ = false;
  bool connected_ = false;
  QList<QPointer<VQAcceptCallViewController>> panels_;
};
