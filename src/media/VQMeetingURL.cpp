/*
 * Turns a room into a page address in two steps: the room's form is checked, then build appends it
 * to the base. Every public builder goes through that check, and a refused room yields an empty
 * QUrl.
 */
#include "VQMeetingURL.h"

#include "VQWebAddress.h"
#include "versionManage.h"

namespace {
bool isSafeBase(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  // The closing slash matters because build appends directly: "/meet/" and "10001" give
  // "/meet/10001", while "/meet" would give "/meet10001".
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
         text.endsWith(QLatin1Char('/')) && !url.hasQuery() && !url.hasFragment() && url.userInfo().isEmpty();
}

QUrl build(const QString& segment) {
  QUrl url(VQMeetingURL::base(), QUrl::StrictMode);
  // One segment, encoded: nothing in the room can reach another path, a query or another host.
  url.setPath(url.path(QUrl::FullyEncoded) + QString::fromLatin1(QUrl::toPercentEncoding(segment)), QUrl::StrictMode);
  return url;
}
}  // namespace

QString VQMeetingURL::base() {
  const QString configured = versionManage::current().jitsiServer();
  return isSafeBase(configured) ? configured : VQServiceDefaults::meetingHost;
}

bool VQMeetingURL::isUserRoom(const QString& room) { return VQWebAddress::isUserId(room); }

bool VQMeetingURL::isRoomJidName(const QString& room) { return VQWebAddress::isRoomName(room); }

QUrl VQMeetingURL::callUrl(const QString& callerId) { return isUserRoom(callerId) ? build(callerId) : QUrl(); }

QUrl VQMeetingURL::meetingUrl(const QString& roomJid, bool audio) {
  if (!isRoomJidName(roomJid)) return QUrl();
  // The prefix is added after the check, since a name starting with "audio" would fail it.
  return build(audio ? QStringLiteral("audio") + roomJid : roomJid);
}

QUrl VQMeetingURL::forRoom(const QString& room, bool group, bool audio) {
  return group ? meetingUrl(room, audio) : callUrl(room);
}
