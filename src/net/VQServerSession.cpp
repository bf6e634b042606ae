// The signed-in session of VQServer: myself, the token, the sign-in and its completion, the saved
// session, the avatar addresses.

#include <QCoreApplication>
#include <QDebug>
#include <QPointer>
#include <QUrl>

#include "VQApiPaths.h"
#include "VQClock.h"
#include "VQConstant.h"
#include "VQCredentialStore.h"
#include "VQFileInfo.h"
#include "VQImageCache.h"
#include "VQJsonValue.h"
#include "VQPaths.h"
#include "VQScheduler.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQUserDefaults.h"
#include "VQValueReader.h"
#include "VQWebAddress.h"
#include "md5.h"
#include "roomData.h"
#include "versionManage.h"

namespace {
// A secret of the saved session, handed to done when the store answers. One that an earlier
// installation left in the user defaults moves into the credential store; it never stays in the
// settings file.
void readSecret(const QString& key, std::function<void(const QString&)> done) {
  VQUserDefaults& defaults = VQUserDefaults::standard();
  // Secrets are kept together with the account they belong to (saveDefaultSetting): with no saved
  // account there is none to read, and a first launch need not start the Secret Service client.
  const bool accountSaved =
      defaults.contains(VQDefaultsKey::myUserLoginName) || defaults.contains(VQDefaultsKey::myUserId);
  // Fallback for a secret the store does not give. The old plain copy is deleted before it is
  // handed on, so this path yields it once; an empty one is deleted too, but nothing is written to
  // the store for it. Without a copy done gets a null text, so it is called either way.
  auto fromDefaults = [key, done] {
    VQUserDefaults& defaults = VQUserDefaults::standard();
    if (!defaults.contains(key)) {
      done(QString());
      return;
    }
    const QString legacy = defaults.stringForKey(key);
    defaults.removeObjectForKey(key);
    defaults.synchronize();
    if (!legacy.isEmpty()) VQCredentialStore::current().write(key, legacy);
    done(legacy);
  };
  // On this path done runs before readSecret returns, so callers must have their state ready
  // beforehand.
  if (!accountSaved) {
    fromDefaults();
    return;
  }
  // An empty optional means the store gave no secret, and only then is the old copy in the user
  // defaults looked for. A secret that is present but empty ends the search.
  VQCredentialStore::current().read(key, [done, fromDefaults](std::optional<QString> secret) {
    if (secret)
      done(*secret);
    else
      fromDefaults();
  });
}

// An empty secret deletes the stored entry instead of keeping an empty text. The copy in the user
// defaults goes in both cases, otherwise readSecret could bring an outdated secret back.
void saveSecret(const QString& key, const QString& secret) {
  VQCredentialStore& store = VQCredentialStore::current();
  if (secret.isEmpty())
    store.remove(key);
  else
    store.write(key, secret);
  VQUserDefaults::standard().removeObjectForKey(key);
}

// Empty values are removed rather than stored, so that contains() on a key means there is a real
// value; readSecret relies on this to tell whether an account is saved.
void saveDefault(const QString& key, const QVariant& value) {
  if (!value.isValid() || value.toString().isEmpty())
    VQUserDefaults::standard().removeObjectForKey(key);
  else
    VQUserDefaults::standard().setObject(key, value);
}

// A text id is returned unchanged, leading zeros included; other types pass through JSON, so the
// number 10005 becomes "10005".
QString idText(const QVariant& userId) {
  if (userId.userType() == QMetaType::QString) return userId.toString();
  return VQValueReader::textValue(QJsonValue::fromVariant(userId));
}

// Numbers of the sign-in answer that become empty when the answer leaves them out.
const std::pair<const char*, std::optional<int> VQUserObject::*> kEmptiedNumbers[] = {
    {"countryId", &VQUserObject::countryId}, {"provinceId", &VQUserObject::provinceId},
    {"cityId", &VQUserObject::cityId},       {"areaId", &VQUserObject::areaId},
    {"level", &VQUserObject::level},         {"vip", &VQUserObject::vip},
    {"status", &VQUserObject::status},       {"attCount", &VQUserObject::attCount},
    {"fansCount", &VQUserObject::fansCount}, {"sex", &VQUserObject::sex},
    {"isupdate", &VQUserObject::isupdate},
};

qint64 idNumber(const QVariant& userId) { return VQValueReader::longValue(QJsonValue::fromVariant(userId)); }

// Only a user id of the service's form goes into the address: anything else (a card's id that
// climbs out of the avatar folder) gives none.
QString avatarAddress(const QVariant& userId, const char* size) {
  // The folder after the size is the id modulo 10000: id 1012345 with size "t" gives
  // avatar/t/2345/1012345.jpg under the download address. The file name uses the id's text, the
  // folder its numeric value.
  const QString id = idText(userId);
  if (!VQWebAddress::isUserId(id)) return QString();
  return QStringLiteral("%1avatar/%2/%3/%4.jpg")
      .arg(versionManage::current().downloadAvatarUrl(), QLatin1String(size))
      .arg(idNumber(userId) % 10000)
      .arg(id);
}

// An empty id does nothing; an id that gives no address shows the placeholder alone.
void showAvatar(const QVariant& userId, const QString& address, QObject* imageView) {
  if (!imageView || idText(userId).isEmpty()) return;
  const QImage placeholder = roomData::namedImage(QStringLiteral("avatar_normal"));
  if (address.isEmpty())
    VQImageCache::applyImage(imageView, placeholder);
  else
    VQImageCache::current().setImageWithURL(imageView, QUrl(address), placeholder);
}
}  // namespace

// The starting values are set first and readDefaultSetting then fills in what was saved. The
// object must exist before that call, because the secrets may be written into it while the call is
// still running.
void VQServer::startSession() {
  myself_ = std::make_shared<VQUserObject>();
  myself_->userDescription = VQConstant::L(QStringLiteral("VQ_GiftText"));
  myself_->birthday = VQClock::nowSeconds();
  myself_->level = 1;
  myself_->fansCount = 1000;
  myself_->attCount = 1000;
  readDefaultSetting();
}

std::shared_ptr<VQConnection> VQServer::login(const VQUserPtr& user, QObject* toView) {
  auto task = addTask(VQApiPaths::kUserLogin, QString(), toView);
  task->setPostValue(md5(user->telephone), QStringLiteral("telephone"));
  // The default is written into the caller's object, not only into the request, so a later
  // doLoginOK with the same user copies "86" into myself as well.
  if (user->areaCode.isEmpty()) user->areaCode = QStringLiteral("86");
  task->setPostValue(user->areaCode, QStringLiteral("areaCode"));
  task->setPostValue(md5(user->password), QStringLiteral("password"));
  task->setPostValue(QStringLiteral("client_credentials"), QStringLiteral("grant_type"));
  if (!user->model.isEmpty()) task->setPostValue(user->model, QStringLiteral("model"));
  if (!user->osVersion.isEmpty()) task->setPostValue(user->osVersion, QStringLiteral("osVersion"));
  if (!user->location.isEmpty()) task->setPostValue(user->location, QStringLiteral("location"));
  task->setPostValue(kAppId, QStringLiteral("appId"));
  task->setPostValue(1, QStringLiteral("xmppVersion"));
  // Sends the request, so the fields have to be added before it.
  task->go();
  return task;
}

// Completes a sign-in in a fixed order: what the user typed goes into myself, doSaveUser lays the
// answer's values over it, the token is taken, and only then is everything saved. The XMPP sign-in
// comes last since it uses the saved credentials.
void VQServer::doLoginOK(const QJsonObject& data, const VQUserPtr& user) {
  isLogin_ = true;
  myself_->password = user->password;
  myself_->telephone = user->telephone;
  myself_->userId = user->userId;
  myself_->companyId = user->companyId;
  myself_->userNickname = user->userNickname;
  myself_->areaCode = user->areaCode;
  doSaveUser(data);
  const QJsonValue token = data.value(QStringLiteral("access_token"));
  // An answer without a text token leaves the previous token in place, and that one is saved again
  // below.
  if (token.isString()) access_token_ = token.toString();
  saveDefaultSetting();

  // Read back from the defaults just saved, so it is the id after doSaveUser. It becomes a folder
  // name, hence the check that it is a single safe path component.
  const QString userId = VQUserDefaults::myUserId();
  if (VQPaths::isSafeComponent(userId)) VQFileInfo::createDir(VQPaths::tmp() + QLatin1Char('/') + userId + QLatin1Char('/'));

  // Asking for the session makes it now when it does not exist yet; it signs in a second later.
  VQSessionControl::current();
  VQScheduler::current().schedule(
      VQTimers::kXmppLoginDelayMs,
      [] {
        // The session is looked up again when the timer fires instead of keeping the earlier
        // pointer; current() can return null by then.
        if (VQSessionControl* session = VQSessionControl::current()) session->login();
      },
      this);

  // The special account keeps its phone list with it (its own telePhone table).
  if (isSpecialAccount(myself_->telephone)) myself_->phoneDic = myself_->getPhoneDic();
}

// With no special number saved this is false for every telephone, an empty one included.
bool VQServer::isSpecialAccount(const QString& telephone) {
  const QString special = VQUserDefaults::standard().stringForKey(VQDefaultsKey::specialAccountTelephone);
  return !special.isEmpty() && special == telephone;
}

// Copies the answer into myself under two rules. An answer without "nickname" keeps the nickname
// that doLoginOK set, while one without "level" empties the level, even the 1 that startSession
// gave it.
void VQServer::doSaveUser(const QJsonObject& data) {
  VQUserObject& me = *myself_;
  auto has = [&](const char* key) { return !VQJsonValue::isAbsent(data.value(QLatin1String(key))); };
  // Kept when absent.
  if (has("userId")) me.userId = VQJsonValue::idText(data, QStringLiteral("userId"));
  if (has("nickname")) me.userNickname = VQJsonValue::text(data, QStringLiteral("nickname"));
  if (has("companyId")) me.companyId = VQJsonValue::int32(data, QStringLiteral("companyId"));
  if (has("telephone")) me.telephone = VQJsonValue::text(data, QStringLiteral("telephone"));
  if (has("areaCode")) me.areaCode = VQJsonValue::text(data, QStringLiteral("areaCode"));
  // The offline time changes only when "login" is an object that has the member; it may come as a
  // number or as a numeric text.
  const QJsonValue login = data.value(QStringLiteral("login"));
  if (login.isObject() && login.toObject().contains(QStringLiteral("offlineTime")))
    lastOfflineTime_ = double(VQValueReader::longValue(login.toObject().value(QStringLiteral("offlineTime"))));
  if (has("friendCount")) me.friendCount = VQJsonValue::text(data, QStringLiteral("friendCount"));
  // Emptied when absent.
  for (const auto& [key, field] : kEmptiedNumbers) me.*field = VQJsonValue::int32(data, QLatin1String(key));
  me.userType = VQJsonValue::text(data, QStringLiteral("userType"));
  me.userDescription = VQJsonValue::text(data, QStringLiteral("description"));
  // 1970 when absent.
  me.birthday = double(VQJsonValue::int64(data, QStringLiteral("birthday")).value_or(0));
  me.timeCreate = double(VQJsonValue::int64(data, QStringLiteral("createTime")).value_or(0));
}

// Writes the secrets to the credential store and the rest to the user defaults. The login name and
// id must be saved along with the secrets, since readSecret does not ask the store when neither is
// there.
void VQServer::saveDefaultSetting() {
  // A saved secret still on its way from the store is older than what is saved now.
  ++savedSessionGeneration_;
  saveSecret(kMyToken, access_token_);
  saveSecret(kMyUserPassword, myself_->password);
  saveDefault(VQDefaultsKey::myUserLoginName, myself_->telephone);
  saveDefault(VQDefaultsKey::myUserId, myself_->userId);
  // An unset company removes the key, whereas company 0 is kept, because its text "0" is not
  // empty. readDefaultSetting restores the same distinction.
  saveDefault(VQDefaultsKey::companyId, myself_->companyId ? QVariant(*myself_->companyId) : QVariant());
  saveDefault(VQDefaultsKey::myUserNickname, myself_->userNickname);
  VQUserDefaults::standard().synchronize();
}

// The saved nickname is updated even while there is no myself, so the next start reads the new
// one.
void VQServer::setMyNickname(const QString& nickname) {
  if (myself_) myself_->userNickname = nickname;
  saveDefault(VQDefaultsKey::myUserNickname, nickname);
  VQUserDefaults::standard().synchronize();
}

void VQServer::readDefaultSetting() {
  VQUserDefaults& defaults = VQUserDefaults::standard();
  // Marks this read. If it is number 1 and a sign-in saves before the store answers, the counter
  // is 2 and the late secret is dropped instead of overwriting the new password or token.
  const quint64 generation = ++savedSessionGeneration_;
  // Must be set before the two reads: without a saved account both answer at once and count this
  // down to 0 inside readSecret.
  secretsPending_ = 2;
  // The store may answer after the server object is gone, so the callbacks hold a guarded pointer
  // instead of this.
  QPointer<VQServer> self(this);
  readSecret(kMyUserPassword, [self, generation](const QString& secret) {
    if (!self) return;
    if (generation == self->savedSessionGeneration_) self->myself_->password = secret;
    // Counted even when the secret was outdated and dropped; otherwise the waiters would never be
    // released.
    self->secretArrived();
  });
  readSecret(kMyToken, [self, generation](const QString& secret) {
    if (!self) return;
    if (generation == self->savedSessionGeneration_) self->access_token_ = secret;
    self->secretArrived();
  });
  // These values need no store and are set during the call, while the secrets may follow later.
  // Code that needs the password or token waits through whenSavedSessionRead.
  myself_->telephone = defaults.stringForKey(VQDefaultsKey::myUserLoginName);
  myself_->userId = defaults.stringForKey(VQDefaultsKey::myUserId);
  myself_->companyId =
      defaults.contains(VQDefaultsKey::companyId) ? std::optional<int>(int(defaults.integerForKey(VQDefaultsKey::companyId)))
                                                  : std::nullopt;
  myself_->userNickname = defaults.stringForKey(VQDefaultsKey::myUserNickname);
}

// Runs once for each of the two secrets, and the second one releases the waiters. The count does
// not go below 0.
void VQServer::secretArrived() {
  if (secretsPending_ > 0 && --secretsPending_ == 0) {
    // The list is moved out before the callbacks run, so one that registers another waiter does
    // not change the list being walked.
    auto waiting = std::move(savedSessionWaiters_);
    savedSessionWaiters_.clear();
    // A waiter registered without a context always runs; one whose context has since become null
    // is skipped.
    for (auto& w : waiting)
      if (!w.hadContext || w.context) w.done();
  }
}

// Calls done before returning when the secrets are already there, otherwise keeps it until
// secretArrived. The flag beside the context tells "none given" from "given but gone".
void VQServer::whenSavedSessionRead(QObject* context, std::function<void()> done) {
  if (!done) return;
  if (savedSessionRead()) {
    done();
    return;
  }
  savedSessionWaiters_.push_back({context, context != nullptr, std::move(done)});
}

QString VQServer::smallAvatarAddress(const QVariant& userId) { return avatarAddress(userId, "t"); }
QString VQServer::largeAvatarAddress(const QVariant& userId) { return avatarAddress(userId, "o"); }

void VQServer::getHeadImageSmall(const QVariant& userId, QObject* imageView) {
  const qint64 number = idNumber(userId);
  // Ids 10000 to 10099 use pictures of the application, for example im_10005, and load nothing
  // from the service. The upper bound is exclusive, and a text id such as "10005" counts too.
  if (number >= 10000 && number < 10100) {
    if (imageView) VQImageCache::applyImage(imageView, roomData::namedImage(QStringLiteral("im_%1").arg(number)));
    return;
  }
  showAvatar(userId, smallAvatarAddress(userId), imageView);
}

void VQServer::getHeadImageLarge(const QVariant& userId, QObject* imageView) {
  showAvatar(userId, largeAvatarAddress(userId), imageView);
}

// Drops both sizes, since each is cached under its own address. An id that gives no address has
// nothing to drop.
void VQServer::delHeadImage(const QVariant& userId) {
  for (const QString& address : {smallAvatarAddress(userId), largeAvatarAddress(userId)})
    if (!address.isEmpty()) VQImageCache::current().removeImage(QUrl(address));
}
