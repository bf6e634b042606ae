// A store that cannot write, seen from the receipts: the signed-in session on a private Prosody,
// bob sending through it, and the user database made to fail for real while his message arrives: another program holding
// the database's write lock (every write of ours is refused), or a full disk (the rows go into the
// open transaction, and its COMMIT fails). Whatever the store did not keep gets no receipt, so bob
// sends it again, and once the store works it is kept and answered once.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "LogCapture.h"
#include "SessionTestBase.h"
#include "VQMessageDispatcher.h"
#include "VQMessageObject.h"
#include "VQNewMessageBurst.h"
#include "VQPaths.h"
#include "VQUserDb.h"
#include "VQXMPP.h"

namespace {
const QString kMeBare = QStringLiteral("10001@im.test");

QString json(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

// A small file system at one folder, seen by this process alone: the process moves to a mount
// namespace of its own, so the mount goes with it whatever happens to the test.
class SmallDisk {
 public:
  bool mount(const QString& dir) {
    if (::unshare(CLONE_NEWNS) != 0) return failed("unshare");
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("private mounts");
    QDir().mkpath(dir);
    if (::mount("tmpfs", dir.toLocal8Bit().constData(), "tmpfs", 0, "size=4m") != 0) return failed("mount tmpfs");
    dir_ = dir;
    return true;
  }
  // Takes every byte that is left.
  bool fill() {
    const QByteArray path = fillerPath().toLocal8Bit();
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return failed("create the filler");
    const QByteArray block(64 * 1024, 'x');
    qint64 written = 0;
    for (qint64 size = block.size(); size > 0; size /= 2) {
      ssize_t n;
      while ((n = ::write(fd, block.constData(), size_t(size))) > 0) written += n;
    }
    ::close(fd);
    return written > 0;
  }
  void free() { QFile::remove(fillerPath()); }
  void unmount() {
    if (!dir_.isEmpty()) ::umount2(dir_.toLocal8Bit().constData(), MNT_DETACH);
    dir_.clear();
  }
  const QString& error() const { return error_; }

 private:
  bool failed(const char* step) {
    error_ = QStringLiteral("%1: %2").arg(QLatin1String(step), QString::fromLocal8Bit(std::strerror(errno)));
    return false;
  }
  QString fillerPath() const { return dir_ + QStringLiteral("/filler"); }
  QString dir_, error_;
};

enum class Breakage { WriteLockTaken, DiskFull };
enum class Kind { Text, ReadNotice };
struct Case {
  const char* name;
  Breakage breakage;
  Kind kind;
};
const Case kCases[] = {
    {"TextWhileAnotherProgramHoldsTheWriteLock", Breakage::WriteLockTaken, Kind::Text},
    {"ReadNoticeWhileAnotherProgramHoldsTheWriteLock", Breakage::WriteLockTaken, Kind::ReadNotice},
    {"TextWhoseCommitFailsOnAFullDisk", Breakage::DiskFull, Kind::Text},
    {"ReadNoticeWhoseCommitFailsOnAFullDisk", Breakage::DiskFull, Kind::ReadNotice},
};
}  // namespace

class StoreFailure : public SessionTestBase, public ::testing::WithParamInterface<Case> {
 protected:
  void TearDown() override {
    lock_.reset();
    SessionTestBase::TearDown();
    disk_.unmount();
  }

  void breakStore() {
    if (GetParam().breakage == Breakage::WriteLockTaken) {
      lock_ = std::make_unique<SQLite::Database>(VQUserDb::databasePath(kMe).toStdString(), SQLite::OPEN_READWRITE);
      lock_->exec("BEGIN IMMEDIATE");
    } else {
      ASSERT_TRUE(disk_.fill());
    }
  }
  void repairStore() {
    if (lock_) lock_->exec("ROLLBACK");
    lock_.reset();
    disk_.free();
  }
  // What the log shows once the store refused the message: the refused write, or the COMMIT that
  // failed after the rows went into the transaction.
  QString refusal() const {
    return GetParam().breakage == Breakage::WriteLockTaken ? QStringLiteral("database is locked")
                                                           : QStringLiteral("was not committed");
  }

  // A typing notice from bob with a receipt request; true once its receipt is back, by which time
  // everything bob sent before it is handled and every receipt for it has reached bob.
  bool settled() {
    const QString id = bob->sendChat(kMeBare, json({{"type", 201}, {"fromUserId", kPeer}}));
    return !id.isEmpty() && bob->waitForReceipt(id).has_value();
  }
  int receiptsFor(const QString& id) const {
    int n = 0;
    for (const auto& m : bob->messages()) n += m.receiptId() == id ? 1 : 0;
    return n;
  }
  // Committed rows of bob's conversation with that id, read on a connection of its own.
  static int committedRows(const QString& id) {
    try {
      SQLite::Database other(VQUserDb::databasePath(kMe).toStdString(), SQLite::OPEN_READONLY);
      SQLite::Statement q(other, "SELECT COUNT(*) FROM \"msg_10002\" WHERE messageId=?");
      q.bind(1, id.toStdString());
      return q.executeStep() ? q.getColumn(0).getInt() : 0;
    } catch (const std::exception&) {
      return 0;  // not even the table is there
    }
  }
  // A delivered message of mine to bob, which his read notice marks read.
  VQMessagePtr myDeliveredMessage() {
    auto m = std::make_shared<VQMessageObject>();
    m->setMsgId();
    m->setType(VQMessageType::kText);
    m->setContent(QStringLiteral("did you read this?"));
    m->setFromUserId(kMe);
    m->setToUserId(kPeer);
    m->setTimeSend(clock.now());
    m->setIsSend(VQSendState::kDelivered);
    m->setIsRead(false);
    EXPECT_TRUE(m->insert());
    return m;
  }

  std::unique_ptr<XmppPeer> bob;
  SmallDisk disk_;
  std::unique_ptr<SQLite::Database> lock_;
};

TEST_P(StoreFailure, WhatTheStoreDidNotKeepIsNotAnsweredAndBobsResendIsKeptAndAnsweredOnce) {
  const Case& c = GetParam();
  if (c.breakage == Breakage::DiskFull && !disk_.mount(VQPaths::documents()))
    GTEST_SKIP() << "a small file system needs a mount namespace of our own: " << disk_.error().toStdString();
  start();
  loginAndWait();
  VQNewMessageBurst::sharedInstance().countAnnounced();
  bob = peer(kPeer);
  ASSERT_TRUE(bob);
  const VQMessagePtr mine = c.kind == Kind::ReadNotice ? myDeliveredMessage() : nullptr;
  const QJsonObject body =
      c.kind == Kind::Text
          ? QJsonObject{{"type", 1}, {"content", "kept?"}, {"fromUserId", kPeer}, {"fromUserName", "Bob"}}
          : QJsonObject{{"type", 26}, {"content", mine->messageId()}, {"fromUserId", kPeer}, {"timeSend", 1700000100.0}};
  const QString id = QUuid::createUuid().toString(QUuid::Id128);

  LogCapture log;
  breakStore();
  ASSERT_EQ(bob->sendChat(kMeBare, json(body), true, id), id);
  ASSERT_TRUE(waitFor([&] { return log.count(refusal()) > 0; })) << log.text().toStdString();
  ASSERT_TRUE(settled());
  EXPECT_EQ(receiptsFor(id), 0) << "answered though not stored";
  EXPECT_EQ(committedRows(id), 0);

  // The store works again; bob, unanswered, sends the same message again.
  repairStore();
  ASSERT_EQ(bob->sendChat(kMeBare, json(body), true, id), id);
  ASSERT_TRUE(bob->waitForReceipt(id));
  ASSERT_TRUE(settled());
  EXPECT_EQ(receiptsFor(id), 1);
  EXPECT_EQ(committedRows(id), 1);
  if (mine) {
    const VQMessagePtr read = VQMessageDispatcher::findMessageWithUserId(kPeer, mine->messageId());
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->isRead().value_or(false)) << "the notice kept at last marks my message read";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreFailure, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });
