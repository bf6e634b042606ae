// A store that cannot write, met as a user meets it: the profile on a small disk of its own that
// fills up, or turns read-only, while a peer sends messages. Nothing is stored, answered or
// announced, one alert says why, and once the disk takes writes again the peer's resend brings
// every message exactly once.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <iostream>

#include "NotificationSpy.h"
#include "SentStanzas.h"
#include "SessionTestBase.h"
#include "VQConstant.h"
#include "VQMessageDispatcher.h"
#include "VQMessageObject.h"
#include "VQNewMessageBurst.h"
#include "VQNotificationNames.h"
#include "VQPaths.h"
#include "VQSql.h"
#include "VQStoreHealth.h"
#include "VQUserDb.h"
#include "VQXMPP.h"
#include "md5.h"

namespace {
const QString kMeBare = QStringLiteral("10001@im.test");

// Long enough that every message needs pages of its own: none fits in the room a page has left.
QString chatBody(const QString& content) {
  const QJsonObject o{{"type", 1}, {"content", content + QString(3000, '.')}, {"fromUserId", "10002"}, {"fromUserName", "Bob"},
                      {"timeSend", 1700000000.5}};
  return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The user's folder on a 4 MB file system of its own (we run as root). Where mounting is not
// permitted the database's own limits stand in: max_page_count for a full disk, query_only for a
// read-only one.
class SmallDisk {
 public:
  explicit SmallDisk(const QString& dir) : dir_(QFile::encodeName(dir)) {
    QDir().mkpath(dir);
    mounted_ = ::mount("tmpfs", dir_.constData(), "tmpfs", 0, "size=4m,mode=0755") == 0;
    if (!mounted_)
      std::cout << "[note] cannot mount a small disk here (" << std::strerror(errno)
                << "): SQLite's own limits stand in for it" << std::endl;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.constData(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

  void fill() {
    if (!mounted_) {
      const qint64 pages = VQSql::scalar(VQUserDb::currentDb(), "PRAGMA page_count").toLongLong();
      VQSql::exec(VQUserDb::currentDb(), QStringLiteral("PRAGMA max_page_count=%1").arg(pages));
      return;
    }
    const int fd = ::open((dir_ + "/filler").constData(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const QByteArray chunk(64 * 1024, 'f');
    for (int size = chunk.size(); size >= 512; size /= 2)
      while (::write(fd, chunk.constData(), size_t(size)) == size) {
      }
    ::close(fd);
  }
  void makeReadOnly() {
    if (!mounted_) {
      VQSql::exec(VQUserDb::currentDb(), "PRAGMA query_only=1");
      return;
    }
    // Nothing may hold a file open for writing while the disk turns read-only.
    VQUserDb::sharedInstance().close();
    ASSERT_EQ(::mount(nullptr, dir_.constData(), nullptr, MS_REMOUNT | MS_RDONLY, "size=4m"), 0) << std::strerror(errno);
  }
  void mend() {
    if (!mounted_) {
      VQSql::exec(VQUserDb::currentDb(), "PRAGMA max_page_count=1073741823");
      VQSql::exec(VQUserDb::currentDb(), "PRAGMA query_only=0");
      return;
    }
    ASSERT_EQ(::mount(nullptr, dir_.constData(), nullptr, MS_REMOUNT, "size=4m"), 0) << std::strerror(errno);
    ::unlink((dir_ + "/filler").constData());
  }

 private:
  QByteArray dir_;
  bool mounted_ = false;
};

class StoreFailureTest : public SessionTestBase {
 protected:
  static int stored(const QString& id) {
    int copies = 0;
    for (const auto& m : VQMessageObject::sharedInstance()->fetchAllMessageListWithUser(kPeer))
      if (m->messageId() == id) ++copies;
    return copies;
  }
  NotificationSpy spy{{VQNote::xmppNewMsgNotifaction, VQNote::kStoreWriteStateNotification}};
};
}  // namespace

TEST_F(StoreFailureTest, AStoreThatCannotWriteStoresAnswersAndAnnouncesNothingAlertsOnceAndTakesTheResendLater) {
  const struct {
    const char* name;
    std::function<void(SmallDisk&)> breakIt;
    QString alert;
  } cases[] = {
      {"disk full", [](SmallDisk& d) { d.fill(); }, VQConstant::L("VQStore_DiskFull")},
      {"read-only", [](SmallDisk& d) { d.makeReadOnly(); }, VQConstant::L("VQStore_ReadOnly")},
  };
  SmallDisk disk(VQPaths::documents());
  start();
  loginAndWait();
  VQNewMessageBurst::sharedInstance().countAnnounced();
  auto bob = peer(kPeer);
  ASSERT_TRUE(bob);
  SentStanzas sent(*session().stream());
  QStringList answered;
  sent.onSent = [&](const QDomElement& e) {
    const QDomElement receipt = SentStanzas::child(e, "received", "urn:xmpp:receipts");
    if (!receipt.isNull()) answered << receipt.attribute("id");
  };

  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.alerts.clear();
    spy.clear();
    answered.clear();
    // Stored while the disk takes writes.
    const QString before = bob->sendChat(kMeBare, chatBody("before"));
    ASSERT_TRUE(bob->waitForReceipt(before));
    ASSERT_EQ(stored(before), 1);

    c.breakIt(disk);
    QStringList lost;
    for (int i = 0; i < 10; ++i) lost << bob->sendChat(kMeBare, chatBody(QStringLiteral("%1 %2").arg(c.name).arg(i)));
    ASSERT_TRUE(roundTrip(*bob));
    ASSERT_TRUE(waitFor([&] { return !alerts.alerts.empty(); }));
    ASSERT_TRUE(roundTrip(*bob));
    EXPECT_TRUE(VQStoreHealth::sharedInstance().isFailing());
    EXPECT_EQ(alerts.texts(), QStringList{c.alert});
    EXPECT_EQ(spy.count(VQNote::kStoreWriteStateNotification), 1);
    // Nothing the disk did not take was shown or acknowledged.
    EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 1) << "only the message before";
    for (const QString& id : lost) EXPECT_FALSE(answered.contains(id)) << id.toStdString();

    // The disk takes writes again; bob resends what he was never answered for.
    disk.mend();
    for (int i = 0; i < lost.size(); ++i)
      ASSERT_EQ(bob->sendChat(kMeBare, chatBody(QStringLiteral("%1 %2").arg(c.name).arg(i)), true, lost[i]), lost[i]);
    for (const QString& id : lost) ASSERT_TRUE(bob->waitForReceipt(id)) << id.toStdString();
    for (const QString& id : lost) EXPECT_EQ(stored(id), 1) << id.toStdString();
    EXPECT_FALSE(VQStoreHealth::sharedInstance().isFailing());
    EXPECT_EQ(spy.count(VQNote::kStoreWriteStateNotification), 2);
    EXPECT_EQ(alerts.alerts.size(), 1u);
    EXPECT_EQ(spy.count(VQNote::xmppNewMsgNotifaction), 1 + lost.size());
  }
  session().disconnect();
  VQUserDb::sharedInstance().close();
}
