/*
 * Holds the service's configuration: addresses, hosts, prices, limits and version texts. The
 * constructor sets built-in defaults, and didReceive later lays a configuration answer over them
 * in the order ios, money, texts, stopping at the first section of the wrong kind. Texts go
 * through one table of getters and setters, where the getter supplies the current value for the
 * check against a change from https to http. A notice that came with the answer is finally
 * recorded in a property list.
 */
#include "versionManage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QHostAddress>
#include <QUrl>

#include "VQPaths.h"
#include "VQPropertyList.h"
#include "VQSharedInstance.h"
#include "VQValueReader.h"

namespace {
using Getter = const QString& (versionManage::*)() const;
using Setter = void (versionManage::*)(const QString&);
// One row per setting that applyTexts may change; a new text setting needs only a row here besides
// its getter and setter.
struct TextKey {
  const char* key;
  Getter get;
  Setter set;
};
// In the order an answer is applied.
const TextKey kTextKeys[] = {
    {"ftpHost", &versionManage::ftpHost, &versionManage::setFtpHost},
    {"ftpUsername", &versionManage::ftpUsername, &versionManage::setFtpUsername},
    {"ftpPassword", &versionManage::ftpPassword, &versionManage::setFtpPassword},
    {"backUrl", &versionManage::backUrl, &versionManage::setBackUrl},
    {"buyUrl", &versionManage::buyUrl, &versionManage::setBuyUrl},
    {"helpUrl", &versionManage::helpUrl, &versionManage::setHelpUrl},
    {"softUrl", &versionManage::softUrl, &versionManage::setSoftUrl},
    {"shareUrl", &versionManage::shareUrl, &versionManage::setShareUrl},
    {"apiUrl", &versionManage::apiUrl, &versionManage::setApiUrl},
    {"uploadUrl", &versionManage::uploadUrl, &versionManage::setUploadUrl},
    {"downloadUrl", &versionManage::downloadUrl, &versionManage::setDownloadUrl},
    {"downloadAvatarUrl", &versionManage::downloadAvatarUrl, &versionManage::setDownloadAvatarUrl},
    {"XMPPDomain", &versionManage::XMPPDomain, &versionManage::setXMPPDomain},
    {"XMPPHost", &versionManage::XMPPHost, &versionManage::setXMPPHost},
    {"meetingHost", &versionManage::meetingHost, &versionManage::setMeetingHost},
    {"website", &versionManage::website, &versionManage::setWebsite},
    {"jitsiServer", &versionManage::jitsiServer, &versionManage::setJitsiServer},
};

// A member of "ios": texts as they are, numbers as decimal text; absent or null clears.
// Objects and arrays are of the wrong kind.
bool iosText(const QJsonObject& ios, const char* key, QString& out) {
  // A missing key reads as undefined, which textValue turns into a null text, so the caller clears
  // that setting.
  const QJsonValue v = ios.value(QLatin1String(key));
  if (v.isObject() || v.isArray()) return false;
  out = VQValueReader::textValue(v);
  return true;
}
}  // namespace

versionManage::versionManage() {
  version_ = QCoreApplication::applicationVersion();
  apiUrl_ = VQServiceDefaults::apiUrl;
  // The first entry of a saved server list takes precedence over the built-in API address; a
  // missing or empty list leaves the default.
  if (const auto list = VQPropertyList::readArray(serverListPath()); list && !list->isEmpty())
    apiUrl_ = list->first();
  XMPPDomain_ = VQServiceDefaults::xmppDomain;
  XMPPHost_ = VQServiceDefaults::xmppDomain;
  uploadUrl_ = VQServiceDefaults::uploadUrl;
  downloadAvatarUrl_ = VQServiceDefaults::downloadAvatarUrl;
  downloadUrl_ = VQServiceDefaults::downloadUrl;
  meetingHost_ = VQServiceDefaults::meetingHost;
  jitsiServer_ = VQServiceDefaults::meetingHost;
  website_ = VQServiceDefaults::website;
}

bool versionManage::isLoopbackHost(const QString& host) {
  // The name is compared separately because QHostAddress parses only numeric addresses and does
  // not resolve names.
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  QHostAddress address;
  return address.setAddress(host) && address.isLoopback();
}

versionManage& versionManage::current() { return VQSharedInstance<versionManage>::current(); }
void versionManage::setCurrent(versionManage* config) { VQSharedInstance<versionManage>::setCurrent(config); }

QString versionManage::serverListPath() { return VQPaths::documents() + QStringLiteral("/serverList.plist"); }
QString versionManage::messagesPath() { return VQPaths::documents() + QStringLiteral("/messages.txt"); }

// Removes the dots and keeps at most three characters: "7.2.10" becomes "7210" and then "721",
// while "7.2" stays "72".
QString versionManage::getVersion(const QString& version) {
  QString digits = version;
  digits.remove(QLatin1Char('.'));
  return digits.left(3);
}

// Refuses just one change, from an https address to an http one on a host that is not loopback. A
// current value without the https scheme, such as a user name or an empty text, may be replaced by
// anything.
bool versionManage::mayReplaceAddress(const QString& current, const QString& value) {
  const QUrl was(current);
  const QUrl now(value);
  if (was.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) return true;
  if (now.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0) return true;
  return isLoopbackHost(now.host());
}

// The red packet setting is applied before any check, so it changes even when the sections after
// it are of the wrong kind.
void versionManage::didReceive(const QJsonObject& data) {
  setIsShowRedPacket(VQValueReader::textValue(data.value(QStringLiteral("displayRedPacket"))));
  // A value of the wrong kind stops the reading where it is met; what was set before stays.
  if (!applyIos(data.value(QStringLiteral("ios")))) return;
  if (!applyMoney(data.value(QStringLiteral("money")))) return;
  applyTexts(data);
  recordNotice();
}

bool versionManage::applyIos(const QJsonValue& value) {
  // A missing section counts as an empty object and clears all four texts; a JSON null is neither
  // undefined nor an object and stops the reading.
  if (!value.isUndefined() && !value.isObject()) return false;
  const QJsonObject ios = value.toObject();
  QString text;
  // Each text is set before the next is read, so an object under "versionRemark" stops here with
  // the new version already in place.
  if (!iosText(ios, "version", text)) return false;
  setTheNewVersion(text);
  if (!iosText(ios, "versionRemark", text)) return false;
  setVersionRemark(text);
  if (!iosText(ios, "disableVersion", text)) return false;
  setDisableVersion(text);
  if (!iosText(ios, "message", text)) return false;
  setMessage(text);
  return true;
}

// A missing section or member is not "keep": every price and length missing from the answer
// becomes 0, and isCanChange becomes false.
bool versionManage::applyMoney(const QJsonValue& value) {
  if (!value.isUndefined() && !value.isObject()) return false;
  const QJsonObject money = value.toObject();
  auto integer = [&](const char* key) { return VQValueReader::intValue(money.value(QLatin1String(key))); };
  setMoney_audioMeeting(integer("audioMeeting"));
  setMoney_videoMeeting(integer("videoMeeting"));
  setMoney_intro(integer("intro"));
  setMoney_login(integer("login"));
  setMoney_share(integer("share"));
  setVideoMaxLen(integer("videoMaxLen"));
  setAudioMaxLen(integer("audioMaxLen"));
  setIsCanChange(VQValueReader::boolValue(money.value(QStringLiteral("isCanChange"))));
  return true;
}

void versionManage::applyTexts(const QJsonObject& data) {
  for (const TextKey& k : kTextKeys) {
    const QJsonValue v = data.value(QLatin1String(k.key));
    // Unlike the ios texts, a missing or non-text value keeps the current setting. An empty text
    // does reach the setter.
    if (!v.isString()) continue;
    const QString text = v.toString();
    // A refused address is only skipped; the remaining keys are still applied.
    if (!mayReplaceAddress((this->*k.get)(), text)) {
      qWarning().noquote() << "config:" << k.key << "may not change from https to http; kept";
      continue;
    }
    (this->*k.set)(text);
  }
  const QJsonValue ping = data.value(QStringLiteral("xmppPingTime"));
  // Texts such as "30" are accepted as well as numbers; absent or null keeps the current ping
  // time.
  if (ping.isString() || ping.isDouble() || ping.isBool()) setXMPPPingTime(VQValueReader::intValue(ping));
}

// The message text itself is the key of the saved dictionary, so each distinct notice is recorded
// once and a repeated one does not rewrite the file.
void versionManage::recordNotice() {
  if (message_.isEmpty()) return;
  QVariantMap notices = VQPropertyList::readDictionary(messagesPath()).value_or(QVariantMap());
  if (notices.contains(message_)) return;
  notices.insert(message_, QStringLiteral("1"));
  // The documents folder may not exist yet, and the file needs it.
  QDir().mkpath(VQPaths::documents());
  VQPropertyList::writeDictionary(messagesPath(), notices);
}
