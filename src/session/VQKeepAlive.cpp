#include "VQKeepAlive.h"

#include <QDomElement>

#include <QXmppClient.h>
#include <QXmppPingIq.h>

VQKeepAlive::VQKeepAlive(int intervalSeconds) : intervalSeconds_(intervalSeconds) {}

VQKeepAlive::~VQKeepAlive() { stop(); }

void VQKeepAlive::setClient(QXmppClient* client) {
  QXmppClientExtension::setClient(client);
  QObject::connect(client, &QXmppClient::connected, this, &VQKeepAlive::start);
  QObject::connect(client, &QXmppClient::disconnected, this, &VQKeepAlive::stop);
}

void VQKeepAlive::start() {
  stop();
  if (intervalSeconds_ <= 0) return;
  running_ = true;
  armIdle();
}

void VQKeepAlive::stop() {
  running_ = false;
  VQScheduler& scheduler = VQScheduler::current();
  if (idleTask_) scheduler.cancel(idleTask_);
  idleTask_ = 0;
  for (const auto& p : pending_)
    if (p.second) scheduler.cancel(p.second);
  pending_.clear();
}

void VQKeepAlive::armIdle() {
  VQScheduler& scheduler = VQScheduler::current();
  // Every stanza restarts the wait: the pending one is moved, not replaced by a new timer.
  if (idleTask_ && scheduler.reschedule(idleTask_, intervalSeconds_ * 1000)) return;
  if (idleTask_) scheduler.cancel(idleTask_);
  idleTask_ = scheduler.schedule(intervalSeconds_ * 1000, [this] {
    idleTask_ = 0;
    sendPing();
  }, this);
}

void VQKeepAlive::sendPing() {
  if (!running_ || !client()) return;
  QXmppPingIq ping;
  ping.setTo(client()->configuration().domain());
  const QString id = ping.id();
  ++pingsSent_;
  pending_[id] = VQScheduler::current().schedule(VQTimers::kPingReplyMs, [this, id] {
    // A late answer still counts as a reply, so the ping stays known without its timeout.
    pending_[id] = 0;
    emit pingTimedOut();
  }, this);
  armIdle();
  client()->sendPacket(ping);
}

bool VQKeepAlive::handleStanza(const QDomElement& stanza) {
  if (!running_) return false;
  // Anything from the server shows the stream is alive: the next ping waits a full interval.
  armIdle();
  if (stanza.tagName() != QLatin1String("iq")) return false;
  const QString type = stanza.attribute(QStringLiteral("type"));
  if (type != QLatin1String("result") && type != QLatin1String("error")) return false;
  auto it = pending_.find(stanza.attribute(QStringLiteral("id")));
  if (it == pending_.end()) return false;
  if (it->second) VQScheduler::current().cancel(it->second);
  pending_.erase(it);
  emit pingReplied();
  return true;
}
