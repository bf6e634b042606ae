/*
 * Follows a VQServer session from sign-in through saving to the next start. signIn() runs "config"
 * and then "user/login" against the fake API, and doLoginOK turns the answer into the own profile,
 * the token, the saved entries and a delayed XMPP login. Plain values go to VQUserDefaults and
 * secrets to the current VQCredentialStore. A second VQServer in the same test plays the restarted
 * client, because its constructor reads back what the first one saved. A replacement credential
 * store must therefore be made current before the server that is to read from it is built.
 */
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLabel>

#include <memory>

#include "NetFixture.h"
#include "RecordingReceiver.h"
#include "VQConstant.h"
#include "VQImageCache.h"
#include "VQPaths.h"
#include "VQServer.h"
#include "VQSessionControl.h"
#include "VQUserDefaults.h"
#include "md5.h"

namespace {
// Counts logins instead of opening an XMPP connection, so a test can check both that a login was
// asked for and when.
class RecordingSession : public VQSessionControl {
 public:
  void login() override { ++logins; }
  void cancelReconnect() override {}
  int logins = 0;
};

// Notes which addresses are shown and removed and fetches nothing. The callback of loadImage is
// not called, so nothing may wait for it.
class RecordingImageCache : public VQImageCache {
 public:
  void setImageWithURL(QObject* view, const QUrl& url, const QImage&) override { shown.push_back({view, url}); }
  void loadImage(const QUrl&, QObject*, Done, bool, const QSize&) override {}
  void removeImage(const QUrl& url) override { removed << url; }
  std::vector<std::pair<QObject*, QUrl>> shown;
  QList<QUrl> removed;
};

// A Secret Service that does not work: nothing can be kept.
class BrokenCredentialStore : public VQCredentialStore {
 public:
  // Answers within the call and without a value, just as for an entry that was never saved.
  void read(const QString&, ReadDone done) override { done(std::nullopt); }
  void write(const QString&, const QString&, WriteDone done) override {
    // The callback of a write or removal may be empty, and calling an empty std::function throws,
    // hence the test.
    if (done) done(false);
  }
  void remove(const QString&, WriteDone done) override {
    if (done) done(false);
  }
};

// A store that answers only when the test lets it, as a slow Secret Service does.
class SlowCredentialStore : public VQCredentialStore {
 public:
  void read(const QString& name, ReadDone done) override {
    // name and done are captured by value because the caller's arguments may be gone when answer()
    // finally runs this.
    held.push_back([this, name, done] { backing.read(name, done); });
  }
  void write(const QString& name, const QString& secret, WriteDone done) override {
    held.push_back([this, name, secret, done] { backing.write(name, secret, done); });
  }
  void remove(const QString& name, WriteDone done) override {
    held.push_back([this, name, done] { backing.remove(name, done); });
  }
  // Releases the held calls in the order they were made, so a read made before a write still sees
  // the old value.
  void answer() {
    // The list is moved out first because a callback may call the store again and push into held,
    // which would invalidate the loop. Such new calls wait for the next answer().
    auto now = std::move(held);
    // A moved-from vector has no guaranteed content, so it is emptied explicitly.
    held.clear();
    for (auto& a : now) a();
  }
  // Tests fill and inspect this store directly, past the queue, to set up or check what is really
  // kept.
  VQMemoryCredentialStore backing;
  std::vector<std::function<void()>> held;
};

// Reads the settings file as raw text, so a secret is found under whatever key it was written.
// synchronize() comes first, as changes may still be only in memory. A file that cannot be opened
// gives an empty string.
QString settingsText() {
  VQUserDefaults::standard().synchronize();
  QFile f(VQUserDefaults::standard().filePath());
  if (!f.open(QIODevice::ReadOnly)) return QString();
  return QString::fromUtf8(f.readAll());
}

// Builds the user as the sign-in screen would, with the password in clear; login() makes the
// digests. The area code is left unset so that its default can be tested.
VQUserPtr typedUser(const QString& telephone, const QString& password) {
  auto user = std::make_shared<VQUserObject>();
  user->telephone = telephone;
  user->password = password;
  return user;
}

// Adds one known account to the fake and a recording XMPP session. The server sits behind a
// pointer so that it can be built after the base SetUp and replaced within a test once settings or
// stores have changed.
class Session : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    FakeUser alice;
    alice.userId = 10001;
    alice.telephone = "13800000001";
    alice.password = "s3cret-pass";
    alice.nickname = "Alice";
    alice.offlineTime = 1690000000;
    api.model().addUser(alice);
    // A provider instead of a fixed object lets the test count how often the session is asked for,
    // which shows more than counting logins.
    VQSessionControl::setProvider([this] {
      ++sessionAsks;
      return &session;
    });
    // Built last, because the constructor already reads the saved session.
    server = std::make_unique<VQServer>();
  }
  void TearDown() override {
    // The reverse of SetUp: the server goes while the fixture it works with is still in place.
    server.reset();
    NetFixture::TearDown();
  }

  // The sign-in screen's chain: "config", its answer applied, "user/login", its answer completed.
  void signIn(const VQUserPtr& user) {
    // One receiver serves both requests and tells them apart by action. The closure stays in chain
    // after signIn returns, so it holds the user by shared pointer. chain also keeps its counts,
    // so call signIn once per test: a second call would find two ends already and not wait.
    chain.onSuccess = [this, user](VQConnection* task, const QJsonObject* dict) {
      if (task->action() == "config") {
        // The configuration is applied before the sign-in request is built, so that request
        // already works with it.
        config.didReceive(*dict);
        server->login(user, &chain);
      } else if (task->action() == "user/login") {
        server->doLoginOK(*dict, user);
      }
    };
    server->getSetting(&chain);
    // Two ends mean that both answers came. A refusal ends the chain early, so it is accepted too
    // instead of running into the timeout. A failed ASSERT leaves only this helper, so tests check
    // the outcome again themselves.
    ASSERT_TRUE(waitFor([&] { return chain.ends() >= 2 || !chain.failures.empty(); }));
  }

  RecordingSession session;
  int sessionAsks = 0;
  RecordingReceiver chain;
  std::unique_ptr<VQServer> server;
};
}  // namespace

// Walks the whole successful path: the fields sent, the profile filled, the entries saved, the
// delayed XMPP login, and where secrets must not appear.
TEST_F(Session, SignInChainFillsMyselfKeepsTheSessionAndLogsInToXmppOnceASecondLater) {
  LogCapture log;
  signIn(typedUser("13800000001", "s3cret-pass"));
  ASSERT_EQ(chain.successes.size(), 2u);

  // "config" first, with nothing in it; then the sign-in with the digests and no token.
  ASSERT_EQ(api.requests().size(), 2);
  EXPECT_EQ(api.requests()[0].path, "config");
  EXPECT_TRUE(api.requests()[0].fields.isEmpty());
  const FakeApiRequest login = api.requests()[1];
  EXPECT_EQ(login.path, "user/login");
  // Phone number and password are sent only as MD5 digests, while the profile and the credential
  // store keep the password as typed.
  EXPECT_EQ(login.field("telephone"), md5("13800000001"));
  EXPECT_EQ(login.field("password"), md5("s3cret-pass"));
  EXPECT_EQ(login.field("areaCode"), "86");
  EXPECT_EQ(login.field("grant_type"), "client_credentials");
  EXPECT_EQ(login.field("appId"), VQServer::kAppId);
  EXPECT_EQ(login.field("xmppVersion"), "1");
  for (const char* absent : {"access_token", "model", "osVersion", "location"}) EXPECT_FALSE(login.hasField(absent));

  EXPECT_TRUE(server->isLogin());
  EXPECT_EQ(server->myself()->userId, "10001");
  EXPECT_EQ(server->myself()->userNickname, "Alice");
  EXPECT_EQ(server->myself()->password, "s3cret-pass");
  EXPECT_EQ(server->lastOfflineTime(), 1690000000.0);
  const QString token = server->access_token();
  ASSERT_FALSE(token.isEmpty());
  // Asks the fake which user the token belongs to, so a token mixed up with some other value would
  // not pass.
  EXPECT_EQ(api.model().userOfToken(token), 10001);

  EXPECT_EQ(credentials.items().at(VQServer::kMyToken), token);
  EXPECT_EQ(credentials.items().at(VQServer::kMyUserPassword), "s3cret-pass");
  auto& defaults = VQUserDefaults::standard();
  EXPECT_EQ(defaults.stringForKey(VQDefaultsKey::myUserId), "10001");
  EXPECT_EQ(defaults.stringForKey(VQDefaultsKey::myUserLoginName), "13800000001");
  EXPECT_EQ(defaults.stringForKey(VQDefaultsKey::myUserNickname), "Alice");
  EXPECT_TRUE(QDir(VQPaths::tmp() + "/10001").exists());

  // The XMPP login: asked for once, 1.0 s later.
  EXPECT_EQ(session.logins, 0);
  // 999 ms is still too early and one more makes the full 1000, so the delay is pinned to the
  // millisecond. The later minute shows that the login does not repeat.
  scheduler.advance(999);
  EXPECT_EQ(session.logins, 0);
  scheduler.advance(1);
  EXPECT_EQ(session.logins, 1);
  scheduler.advance(60000);
  EXPECT_EQ(session.logins, 1);

  // No secret anywhere but the credential store.
  const QString settings = settingsText();
  const QString logText = log.text();
  // The digest counts as a secret too, since it is what the sign-in request sends in place of the
  // password.
  for (const QString& secret : {QString("s3cret-pass"), md5("s3cret-pass"), token}) {
    EXPECT_FALSE(settings.contains(secret)) << secret.toStdString();
    EXPECT_FALSE(logText.contains(secret)) << secret.toStdString();
  }
  // Not even the names of the secret entries may appear in the settings file.
  EXPECT_FALSE(settings.contains(VQServer::kMyToken));
  EXPECT_FALSE(settings.contains(VQServer::kMyUserPassword));
  EXPECT_TRUE(logText.contains("user/login成功:1")) << logText.toStdString();
}

// A refused password must leave the earlier user id in place, save nothing and start no XMPP
// login, now or later.
TEST_F(Session, FailedSignInLeavesTheSessionAsItWas) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, "10009");
  // The id was stored after SetUp had built the server, and the settings are read in the
  // constructor, so a new server is needed to pick it up.
  server = std::make_unique<VQServer>();
  signIn(typedUser("13800000001", "wrong"));
  ASSERT_EQ(chain.failures.size(), 1u);
  EXPECT_EQ(chain.failures[0].action, "user/login");
  EXPECT_EQ(alerts.alerts.size(), 1u);
  EXPECT_FALSE(server->isLogin());
  EXPECT_EQ(server->myself()->userId, "10009");
  EXPECT_TRUE(server->access_token().isEmpty());
  EXPECT_TRUE(credentials.items().empty());
  scheduler.advance(5000);
  EXPECT_EQ(session.logins, 0);
  // The session was not even asked for, which is stricter than no login having been made.
  EXPECT_EQ(sessionAsks, 0);
}

// A restarted client knows the account and the token but is not signed in: isLogin() needs a
// completed sign-in, not just a token. The last offline time is not saved, so 1690000000 from the
// first server comes back as 0.
TEST_F(Session, SavedSessionIsReadBackAtTheNextStartWhileSignedOut) {
  signIn(typedUser("13800000001", "s3cret-pass"));
  const QString token = server->access_token();
  VQServer restarted;
  EXPECT_FALSE(restarted.isLogin());
  EXPECT_EQ(restarted.access_token(), token);
  EXPECT_EQ(restarted.myself()->userId, "10001");
  EXPECT_EQ(restarted.myself()->userNickname, "Alice");
  EXPECT_EQ(restarted.myself()->telephone, "13800000001");
  EXPECT_EQ(restarted.myself()->password, "s3cret-pass");
  EXPECT_EQ(restarted.lastOfflineTime(), 0.0);
}

// Without a saved account the identity fields are empty, while description, level and counts get
// fixed starting values and the birthday is the current time of the test clock.
TEST_F(Session, FirstStartHasNothingSavedAndAPlaceholderProfile) {
  EXPECT_TRUE(server->access_token().isEmpty());
  EXPECT_TRUE(server->myself()->userId.isEmpty());
  EXPECT_TRUE(server->myself()->userNickname.isEmpty());
  EXPECT_TRUE(server->myself()->password.isEmpty());
  EXPECT_EQ(server->myself()->userDescription, VQConstant::L("VQ_GiftText"));
  EXPECT_EQ(server->myself()->level.value_or(0), 1);
  EXPECT_EQ(server->myself()->fansCount.value_or(0), 1000);
  EXPECT_EQ(server->myself()->attCount.value_or(0), 1000);
  EXPECT_EQ(server->myself()->birthday.value_or(0), clock.now());
  EXPECT_FALSE(server->isLogin());
  EXPECT_EQ(server->lastOfflineTime(), 0.0);
}

// Settings that still hold secrets are cleaned up by the constructor: it takes over the values,
// puts them into the credential store and removes them from the settings. The session must survive
// the move.
TEST_F(Session, SecretsLeftInTheSettingsMoveIntoTheCredentialStore) {
  auto& defaults = VQUserDefaults::standard();
  defaults.setObject(VQServer::kMyToken, "old-token");
  defaults.setObject(VQServer::kMyUserPassword, "old-pass");
  // Puts the old secrets into the file itself, so the check at the end proves that they were
  // removed from there.
  defaults.synchronize();
  VQServer restarted;
  EXPECT_EQ(restarted.access_token(), "old-token");
  EXPECT_EQ(restarted.myself()->password, "old-pass");
  EXPECT_EQ(credentials.items().at(VQServer::kMyToken), "old-token");
  EXPECT_EQ(credentials.items().at(VQServer::kMyUserPassword), "old-pass");
  EXPECT_FALSE(defaults.contains(VQServer::kMyToken));
  EXPECT_FALSE(settingsText().contains("old-pass"));
}

// A store that refuses every write does not block the sign-in. The secrets then live only in
// memory and must not fall back to the settings, so the next start knows the user id but neither
// password nor token.
TEST_F(Session, WithoutAWorkingCredentialStoreNothingSecretIsRemembered) {
  BrokenCredentialStore broken;
  VQCredentialStore::setCurrent(&broken);
  server = std::make_unique<VQServer>();
  signIn(typedUser("13800000001", "s3cret-pass"));
  ASSERT_TRUE(server->isLogin());
  const QString token = server->access_token();
  EXPECT_FALSE(settingsText().contains("s3cret-pass"));
  EXPECT_FALSE(settingsText().contains(token));
  VQServer restarted;
  EXPECT_TRUE(restarted.myself()->password.isEmpty());
  EXPECT_TRUE(restarted.access_token().isEmpty());
  EXPECT_EQ(restarted.myself()->userId, "10001");  // the plain entries are still kept
}

TEST_F(Session, FirstLaunchWithNoSavedAccountDoesNotAskTheCredentialStore) {
  // Asking would start the Secret Service client on every first launch for nothing.
  struct CountingStore : VQMemoryCredentialStore {
    int reads = 0;
    void read(const QString& name, ReadDone done) override {
      ++reads;
      // Counts and then passes the read on, so the second server still gets its password.
      VQMemoryCredentialStore::read(name, std::move(done));
    }
  } counting;
  VQCredentialStore::setCurrent(&counting);
  VQServer fresh;
  EXPECT_EQ(counting.reads, 0);
  EXPECT_TRUE(fresh.myself()->password.isEmpty());
  // The saved login name is what marks an existing account; with it in place the next server does
  // read the store.
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserLoginName, "13800000001");
  counting.writeItem(VQServer::kMyUserPassword, "s3cret-pass");
  VQServer returning;
  EXPECT_EQ(returning.myself()->password, "s3cret-pass");
  // The counting store is local to this test, so the fixture's store is made current again before
  // it goes out of scope.
  VQCredentialStore::setCurrent(&credentials);
}

// Empty values remove their entries instead of being stored as empty text, in the settings and in
// the credential store alike. The token was not emptied and must stay.
TEST_F(Session, SavingWithAnEmptyValueRemovesItsEntry) {
  signIn(typedUser("13800000001", "s3cret-pass"));
  server->myself()->userNickname = "";
  server->myself()->password = "";
  server->saveDefaultSetting();
  EXPECT_FALSE(VQUserDefaults::standard().contains(VQDefaultsKey::myUserNickname));
  EXPECT_EQ(credentials.items().count(VQServer::kMyUserPassword), 0u);
  EXPECT_EQ(credentials.items().count(VQServer::kMyToken), 1u);
}

// Both sign-ins run without a receiver, so the test waits for the requests to arrive at the fake
// instead of for an answer.
TEST_F(Session, AreaCodeDefaultsTo86AndIsSentAsGiven) {
  auto plain = typedUser("1", "p");
  server->login(plain, nullptr);
  auto hk = typedUser("2", "p");
  hk->areaCode = "852";
  server->login(hk, nullptr);
  ASSERT_TRUE(waitFor([&] { return api.requestCount("user/login") == 2; }));
  // login() writes the default into the user object it was given, so the caller sees "86"
  // afterwards as well.
  EXPECT_EQ(plain->areaCode, "86");
  EXPECT_EQ(api.requests("user/login")[0].field("areaCode"), "86");
  EXPECT_EQ(api.requests("user/login")[1].field("areaCode"), "852");
}

// Calls doLoginOK directly to check how each key is taken over. Numbers and digit strings are both
// accepted: provinceId "2" becomes 2, and a numeric userId 30003 becomes "30003". Missing keys are
// treated in different ways, as the checks below show.
TEST_F(Session, SignInAnswerToMyselfTable) {
  // Token and friend count are set beforehand because they are the values a missing key must leave
  // alone.
  server->setAccess_token("kept-token");
  server->myself()->friendCount = "3";
  auto user = typedUser("13800000001", "pw");
  const QJsonObject data = QJsonDocument::fromJson(R"({
      "userId": "20002", "nickname": "Bob", "companyId": 7, "telephone": "85291234567", "areaCode": "852",
      "countryId": 1, "provinceId": "2", "cityId": 3, "areaId": 4, "vip": 1, "userType": "2",
      "status": 1, "attCount": 5, "fansCount": 6, "sex": 1, "description": "hi", "isupdate": 1,
      "createTime": 1600000000})").object();
  server->doLoginOK(data, user);
  const VQUserObject& me = *server->myself();
  EXPECT_EQ(me.userId, "20002");
  EXPECT_EQ(me.userNickname, "Bob");
  EXPECT_EQ(me.companyId.value_or(-1), 7);
  EXPECT_EQ(me.telephone, "85291234567");
  EXPECT_EQ(me.areaCode, "852");
  EXPECT_EQ(me.provinceId.value_or(0), 2);
  EXPECT_EQ(me.userType, "2");
  EXPECT_EQ(me.userDescription, "hi");
  EXPECT_EQ(me.isupdate.value_or(0), 1);
  EXPECT_FALSE(me.level.has_value());  // absent: emptied
  EXPECT_EQ(me.birthday.value_or(-1), 0.0);  // absent: 1970
  EXPECT_EQ(me.timeCreate.value_or(0), 1600000000.0);
  EXPECT_EQ(me.friendCount, "3");  // absent: kept
  EXPECT_EQ(server->access_token(), "kept-token");  // absent: the previous one stays
  // Without a "login" object there is no offline time, and it reads as 0.
  EXPECT_EQ(server->lastOfflineTime(), 0.0);

  server->doLoginOK(QJsonDocument::fromJson(R"({"userId": 30003, "login": {"offlineTime": 1700000001}})").object(),
                    user);
  EXPECT_EQ(server->myself()->userId, "30003");
  EXPECT_EQ(server->lastOfflineTime(), 1700000001.0);
  // The first answer had set sex to 1; the second lacks the key, so the old value must be cleared
  // rather than carried over to another user.
  EXPECT_FALSE(server->myself()->sex.has_value());
}

// The folder is the id modulo 10000 without leading zeros: 1234567 gives 4567, 10100 gives 100 and
// 10000 gives 0. Small pictures are not fetched for 10000, 10005 and 10099 but are from 10100 on,
// while the large one is fetched even for 10000. An empty id fetches nothing.
TEST_F(Session, AvatarAddressesTable) {
  RecordingImageCache cache;
  VQImageCache::setCurrent(&cache);
  config.setDownloadAvatarUrl("https://avatar.example/");
  QLabel view;
  struct Case {
    // A QVariant, because ids arrive as text, int or 64-bit integer, and the same id must give the
    // same address in each form.
    QVariant id;
    bool large;
    QString url;  // empty: no download
  } cases[] = {
      {"1234567", false, "https://avatar.example/avatar/t/4567/1234567.jpg"},
      {"1234567", true, "https://avatar.example/avatar/o/4567/1234567.jpg"},
      {10100, false, "https://avatar.example/avatar/t/100/10100.jpg"},
      {qint64(10100), false, "https://avatar.example/avatar/t/100/10100.jpg"},
      {"10000", true, "https://avatar.example/avatar/o/0/10000.jpg"},
      {"10000", false, QString()},
      {10099, false, QString()},
      {"10005", false, QString()},
      {"", false, QString()},
  };
  for (const auto& c : cases) {
    cache.shown.clear();
    if (c.large)
      server->getHeadImageLarge(c.id, &view);
    else
      server->getHeadImageSmall(c.id, &view);
    if (c.url.isEmpty()) {
      EXPECT_TRUE(cache.shown.empty()) << c.id.toString().toStdString();
    } else {
      ASSERT_EQ(cache.shown.size(), 1u) << c.id.toString().toStdString();
      EXPECT_EQ(cache.shown[0].first, &view);
      EXPECT_EQ(cache.shown[0].second, QUrl(c.url));
    }
  }
  // Removing an avatar drops both sizes, because each is cached under its own address.
  server->delHeadImage("1234567");
  EXPECT_EQ(cache.removed, QList<QUrl>({QUrl("https://avatar.example/avatar/t/4567/1234567.jpg"),
                                        QUrl("https://avatar.example/avatar/o/4567/1234567.jpg")}));
}

// A friend changed their avatar under the same address: reading their profile again drops the
// copies this client holds, so the next showing fetches it anew.
TEST_F(Session, ReadingAProfileAgainFetchesItsAvatarAnew) {
  // The profile request needs the token of a completed sign-in; the fake refuses requests without
  // one.
  signIn(typedUser("13800000001", "s3cret-pass"));
  FakeUser bob;
  bob.userId = 1234567;
  bob.telephone = "13800000002";
  bob.nickname = "Bob";
  api.model().addUser(bob);
  RecordingImageCache cache;
  // Set only after the sign-in, so the removals recorded here come from reading the profile.
  VQImageCache::setCurrent(&cache);
  RecordingReceiver receiver;
  server->getUser("1234567", &receiver);
  ASSERT_TRUE(waitFor([&] { return !receiver.successes.empty() || !receiver.failures.empty(); }));
  ASSERT_EQ(receiver.successes.size(), 1u);
  EXPECT_TRUE(cache.removed.contains(QUrl(server->smallAvatarAddress("1234567"))));
  EXPECT_TRUE(cache.removed.contains(QUrl(server->largeAvatarAddress("1234567"))));
  // The cache is local to this test, so it must not stay current after the test ends.
  VQImageCache::setCurrent(nullptr);
}

// The own nickname the service accepted is what everything sent afterwards carries.
TEST_F(Session, ANewNicknameIsKeptForWhatIsSentAfterwards) {
  signIn(typedUser("13800000001", "s3cret-pass"));
  ASSERT_EQ(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserNickname), QStringLiteral("Alice"));
  // The new name has to reach the profile in memory, the settings and, without a further save
  // call, the file.
  server->setMyNickname(QStringLiteral("Alice 2"));
  EXPECT_EQ(server->myself()->userNickname, QStringLiteral("Alice 2"));
  EXPECT_EQ(VQUserDefaults::standard().stringForKey(VQDefaultsKey::myUserNickname), QStringLiteral("Alice 2"));
  EXPECT_TRUE(settingsText().contains(QStringLiteral("Alice 2")));
}

// Reads started by a constructor may be answered much later. The first half shows that late
// secrets are still taken over, the second that they are ignored once a sign-in has set newer
// ones.
TEST_F(Session, SavedSecretsArriveWhenTheStoreAnswersAndNeverOverwriteANewerSignIn) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserLoginName, "13800000001");  // an account is saved
  SlowCredentialStore slow;
  slow.backing.writeItem(VQServer::kMyUserPassword, "old-pass");
  slow.backing.writeItem(VQServer::kMyToken, "old-token");
  VQCredentialStore::setCurrent(&slow);

  // Nobody waits: the server is made at once, the secrets follow.
  auto restarted = std::make_unique<VQServer>();
  int told = 0;
  // The callback must not run while the reads are still held; it runs once when they have been
  // answered.
  restarted->whenSavedSessionRead(nullptr, [&] { ++told; });
  EXPECT_FALSE(restarted->savedSessionRead());
  EXPECT_TRUE(restarted->myself()->password.isEmpty());
  // A single answer() completes the whole read, so password and token must both have been asked
  // for before it.
  slow.answer();
  EXPECT_TRUE(restarted->savedSessionRead());
  EXPECT_EQ(told, 1);
  EXPECT_EQ(restarted->myself()->password, "old-pass");
  EXPECT_EQ(restarted->access_token(), "old-token");

  // A sign-in that completes before the store answered keeps what it saved.
  server = std::make_unique<VQServer>();
  signIn(typedUser("13800000001", "s3cret-pass"));
  ASSERT_TRUE(server->isLogin());
  const QString token = server->access_token();
  // Releases the old reads first and then the writes of the sign-in. The reads deliver "old-pass"
  // and "old-token", which the server must drop; the writes then replace the old password in the
  // store.
  slow.answer();
  EXPECT_EQ(server->myself()->password, "s3cret-pass");
  EXPECT_EQ(server->access_token(), token);
  EXPECT_EQ(slow.backing.readItem(VQServer::kMyUserPassword).value_or(""), "s3cret-pass");
  // The slow store is local, so the fixture's store is put back before it is destroyed.
  VQCredentialStore::setCurrent(&credentials);
}
