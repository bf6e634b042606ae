#pragma once
// The keep-alive of the session: a ping (XEP-0199) to the server whenever nothing has arrived for
// the configured interval while the stream is up, each waiting VQTimers::kPingReplyMs for its
// answer. QXmpp's own keep-alive stays off; this one runs its timers through VQScheduler and
// leaves the consequences of a timeout to the session.

#include <QString>

#include <QXmppClientExtension.h>

#include <map>

#include "VQScheduler.h"

class VQKeepAlive : public QXmppClientExtension {
  Q_OBJECT
 public:
  // An interval of 0 or less means no pings at all.
  explicit VQKeepAlive(int intervalSeconds);
  ~VQKeepAlive() override;

  int intervalSeconds() const { return intervalSeconds_; }
  int pingsSent() const { return pingsSent_; }
  bool isRunning() const { return running_; }

  bool handleStanza(const QDomElement& stanza) override;

 signals:
  void pingReplied();
  void pingTimedOut();

 protected:
  void setClient(QXmppClient* client) override;

 private:
  void start();
  void stop();
  void armIdle();
  void sendPing();

  int intervalSeconds_;
  bool running_ = false;
  int pingsSent_ = 0;
  VQScheduler::TaskId idleTask_ = 0;
  std::map<QString, VQScheduler::TaskId> pending_;  // unanswered ping id -> its reply timeout (0: timed out)
};
