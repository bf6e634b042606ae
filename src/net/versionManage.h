#pragma once
// The service configuration: base addresses of the API, upload, avatar and file servers, the XMPP
// domain, host and keep-alive interval, the web meeting server, and the version and notice
// information the server sends. It starts from built-in defaults (the API address may come from
// the saved server list) and takes over every "config" answer on top of the values before it, so
// readers always ask it at the moment they need an address.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "VQProperty.h"

// The installation's built-in service addresses. Base addresses end in "/" because paths are
// appended to them directly.
namespace VQServiceDefaults {
inline const QString apiUrl = QStringLiteral("https://api.vqchat.example/");
inline const QString uploadUrl = QStringLiteral("https://upload.vqchat.example/");
inline const QString downloadAvatarUrl = QStringLiteral("https://avatar.vqchat.example/");
inline const QString downloadUrl = QStringLiteral("https://file.vqchat.example/");
inline const QString meetingHost = QStringLiteral("https://meet.vqchat.example/");
inline const QString xmppDomain = QStringLiteral("im.vqchat.example");
inline const QString website = QStringLiteral("https://www.vqchat.example/download.html");
}  // namespace VQServiceDefaults

class versionManage {
 public:
  versionManage();  // the built-in defaults; reads the saved server list once

  // The instance of the run (the application installs its own; otherwise one with the defaults is
  // made on first use and dropped between tests).
  static versionManage& current();
  static void setCurrent(versionManage* config);

  // "localhost" or an address in 127.0.0.0/8 or ::1: the only hosts that may be reached without
  // TLS, or given as plain http in place of an https default.
  static bool isLoopbackHost(const QString& host);

  // Applies one "config" answer's data object on top of the current values.
  void didReceive(const QJsonObject& data);

  // The version text without its dots, cut to three characters ("1.2.3" gives "123").
  static QString getVersion(const QString& version);

  // Files of the documents folder.
  static QString serverListPath();  // <Documents>/serverList.plist, never written by the client
  static QString messagesPath();    // <Documents>/messages.txt, notices already received

  // Read by the rest of the client.
  VQ_PROPERTY(QString, apiUrl, setApiUrl, {})
  VQ_PROPERTY(QString, uploadUrl, setUploadUrl, {})
  VQ_PROPERTY(QString, downloadAvatarUrl, setDownloadAvatarUrl, {})
  VQ_PROPERTY(QString, XMPPDomain, setXMPPDomain, {})
  VQ_PROPERTY(QString, XMPPHost, setXMPPHost, {})
  VQ_PROPERTY(int, XMPPPingTime, setXMPPPingTime, 0)
  VQ_PROPERTY(QString, jitsiServer, setJitsiServer, {})
  // Filled, read by nobody yet.
  VQ_PROPERTY(QString, downloadUrl, setDownloadUrl, {})
  VQ_PROPERTY(QString, meetingHost, setMeetingHost, {})
  VQ_PROPERTY(QString, website, setWebsite, {})
  VQ_PROPERTY(QString, ftpHost, setFtpHost, {})
  VQ_PROPERTY(QString, ftpUsername, setFtpUsername, {})
  VQ_PROPERTY(QString, ftpPassword, setFtpPassword, {})
  VQ_PROPERTY(QString, backUrl, setBackUrl, {})
  VQ_PROPERTY(QString, buyUrl, setBuyUrl, {})
  VQ_PROPERTY(QString, helpUrl, setHelpUrl, {})
  VQ_PROPERTY(QString, softUrl, setSoftUrl, {})
  VQ_PROPERTY(QString, shareUrl, setShareUrl, {})
  // From the answer's "ios" object; version is the client's own.
  VQ_PROPERTY(QString, version, setVersion, {})
  VQ_PROPERTY(QString, theNewVersion, setTheNewVersion, {})
  VQ_PROPERTY(QString, versionRemark, setVersionRemark, {})
  VQ_PROPERTY(QString, disableVersion, setDisableVersion, {})
  VQ_PROPERTY(QString, message, setMessage, {})
  // From the answer's "money" object.
  VQ_PROPERTY(int, money_audioMeeting, setMoney_audioMeeting, 0)
  VQ_PROPERTY(int, money_videoMeeting, setMoney_videoMeeting, 0)
  VQ_PROPERTY(int, money_intro, setMoney_intro, 0)
  VQ_PROPERTY(int, money_login, setMoney_login, 0)
  VQ_PROPERTY(int, money_share, setMoney_share, 0)
  VQ_PROPERTY(int, videoMaxLen, setVideoMaxLen, 0)
  VQ_PROPERTY(int, audioMaxLen, setAudioMaxLen, 0)
  VQ_PROPERTY(bool, isCanChange, setIsCanChange, false)
  // The answer's "displayRedPacket" as text; the application offers it as its isShowRedPacket.
  VQ_PROPERTY(QString, isShowRedPacket, setIsShowRedPacket, {})

 public:
  // False when value would turn an https address into plain http for a host that is not this
  // machine's own; an answer may not weaken the transport of an address.
  static bool mayReplaceAddress(const QString& current, const QString& value);

 private:
  bool applyIos(const QJsonValue& ios);
  bool applyMoney(const QJsonValue& money);
  void applyTexts(const QJsonObject& data);
  void recordNotice();
};
