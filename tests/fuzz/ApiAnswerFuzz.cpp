// Fuzz target: the readers of the service's answers. The input is an answer as the HTTP API
// sends it; its "data" object, each object of a "data" array and the answer itself go through
// every reader of answer data: the user, friend-list, friend-request, room, member and résumé
// readers, the signed-in user's own record, and the service configuration.
//
// Checked: an answer never turns an https address of the configuration into a plain http one
// that a request would go to, unless it names this machine.

#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <vector>

#include "FuzzEnv.h"
#include "VQFriendObject.h"
#include "VQJsonText.h"
#include "VQServer.h"
#include "VQUserObject.h"
#include "memberData.h"
#include "resumeBaseData.h"
#include "roomData.h"
#include "versionManage.h"

namespace {
// Each address of the configuration as a request would use it.
std::vector<QUrl> addresses(const versionManage& c) {
  std::vector<QUrl> out;
  for (const QString& base : {c.apiUrl(), c.uploadUrl(), c.downloadAvatarUrl(), c.downloadUrl(), c.meetingHost(),
                              c.website(), c.jitsiServer(), c.backUrl(), c.buyUrl(), c.helpUrl(), c.softUrl(),
                              c.shareUrl()})
    out.emplace_back(base + QStringLiteral("user/login"));
  return out;
}

void readConfiguration(const QJsonObject& data) {
  versionManage config;
  config.setBackUrl(QStringLiteral("https://back.vqchat.example/"));
  const std::vector<QUrl> before = addresses(config);
  config.didReceive(data);
  const std::vector<QUrl> after = addresses(config);
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i].scheme() != QLatin1String("https") || after[i].scheme() != QLatin1String("http")) continue;
    FUZZ_CHECK(versionManage::isLoopbackHost(after[i].host()),
               QStringLiteral("an answer turned %1 into %2").arg(before[i].toString(), after[i].toString()));
  }
}

void readEverything(const QJsonObject& o) {
  const QVariantMap map = o.toVariantMap();
  VQUserObject user;
  user.getDataFromDict(o);
  VQUserObject entry;
  entry.getDataFromDictSmall(o);
  (void)VQUserObject::userFromDictionary(map);
  (void)VQFriendObject::userFromDictionary(map);
  roomData room;
  room.getDataFromDict(o);
  roomData shortRoom;
  shortRoom.getDataFromDict(map);
  (void)shortRoom.toDictionary();
  memberData member;
  member.getDataFromDict(o);
  member.insert();
  resumeBaseData resume;
  resume.getDataFromDict(o);
  (void)resume.setDataToDict();
  VQServer::current().doSaveUser(o);
  readConfiguration(o);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzEnv::start(argc, argv);
  FuzzEnv::signIn();
  FuzzEnv::saveDatabase();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzEnv::restoreDatabase();
  const auto answer = VQJsonText::object(QByteArray(reinterpret_cast<const char*>(data), int(size)));
  if (!answer) return 0;
  const QJsonValue payload = answer->value(QStringLiteral("data"));
  readEverything(*answer);
  if (payload.isObject()) readEverything(payload.toObject());
  const QJsonArray items = payload.toArray();
  for (int i = 0; i < items.size() && i < 16; ++i)
    if (items.at(i).isObject()) readEverything(items.at(i).toObject());
  return 0;
}
