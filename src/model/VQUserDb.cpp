#include "VQUserDb.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include "VQAlertService.h"
#include "VQPaths.h"
#include "VQResetHooks.h"
#include "VQSql.h"
#include "VQStoreBurst.h"
#include "VQStoreHealth.h"
#include "VQUserDbRecovery.h"
#include "VQUserDefaults.h"

VQUserDb& VQUserDb::sharedInstance() {
  static VQUserDb* instance = [] {
    auto* db = new VQUserDb;
    VQResetHooks::add([db] {
      db->close();
      db->userIdOld_.clear();
    });
    return db;
  }();
  return *instance;
}

QString VQUserDb::databasePath(const QString& userId) {
  return QStringLiteral("%1/%2.db").arg(VQPaths::documents(), userId.toUpper());
}

// No statement is run to test the connection: every store operation asks for it, and a query per
// operation would cost as much as the operation. A failed statement leaves the connection usable.
bool VQUserDb::isGood() const { return db_ && dbOpen_ && !(readOnly_ && writableAgain()); }

// A connection SQLite could open only for reading (a read-only disk or file) keeps the history
// readable; once the file can be written again the next request opens it anew, for writing.
bool VQUserDb::writableAgain() const {
  const QFileInfo file(databasePath(userIdOld_));
  return file.isWritable() && QFileInfo(file.absolutePath()).isWritable();
}

SQLite::Database* VQUserDb::openUserDb(const QString& userId) {
  // Every store operation asks: the id of the open connection, as it was asked for, answers at once.
  if (isGood() && !userId.isEmpty() && userId == askedId_) return db_.get();
  const QString upper = userId.toUpper();
  if (!VQPaths::isSafeComponent(upper)) return nullptr;
  if (userIdOld_ == upper && isGood()) return db_.get();

  // The id is recorded before the open, so a failed open is tried again on the next request.
  userIdOld_ = upper;
  close();
  const QString path = databasePath(upper);
  QDir().mkpath(VQPaths::documents());
  const VQUserDbRecovery::Outcome recovery = VQUserDbRecovery::checkAndRecover(path);
  try {
    db_ = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // WAL with synchronous=NORMAL: each statement still commits on its own and survives a crash
    // of the client; only a power loss may take the last commits.
    // Another connection's transaction (a checkpoint, a tool reading the file) is waited for up
    // to 5 s instead of failing the statement with "database is locked".
    db_->setBusyTimeout(5000);
    db_->exec("PRAGMA journal_mode=WAL");
    db_->exec("PRAGMA synchronous=NORMAL");
    // The log is copied into the database (and both synced) once it holds this many pages, not
    // SQLite's 1,000: a catch-up over many conversations writes the same few pages of each
    // conversation again and again, and a checkpoint copies each page once however often it was
    // written since the last one. Up to 16 MB of log; a setting of the connection, not the file.
    db_->exec("PRAGMA wal_autocheckpoint=4000");
    // Up to 16 MB of pages kept between statements, not SQLite's 2 MB: every conversation is a
    // table with two indexes, and a catch-up over a few hundred conversations touches more pages
    // than 2 MB hold, reading each again from the file on its next message. Taken only as pages
    // are read.
    db_->exec("PRAGMA cache_size=-16384");
    dbOpen_ = true;
  } catch (const std::exception& e) {
    qWarning().noquote() << "open user database failed:" << e.what();
    // SQLite names a read-only disk only as a file it cannot open.
    if (!QFileInfo(VQPaths::documents()).isWritable())
      VQStoreHealth::sharedInstance().statementFailed(SQLITE_READONLY);
    else if (const auto* error = dynamic_cast<const SQLite::Exception*>(&e))
      VQStoreHealth::sharedInstance().statementFailed(error->getExtendedErrorCode());
    db_.reset();
    dbOpen_ = false;
    return nullptr;
  }
  ++openCount_;
  askedId_ = userId;
  readOnly_ = sqlite3_db_readonly(db_->getHandle(), "main") == 1;
  if (readOnly_) VQStoreHealth::sharedInstance().statementFailed(SQLITE_READONLY);
  qInfo().noquote() << QStringLiteral("dataPath:%1").arg(path);
  if (recovery.damaged) VQAlertService::current().showAlert(VQUserDbRecovery::userNotice(recovery));
  if (openedHook_) openedHook_();
  return db_.get();
}

SQLite::Database* VQUserDb::currentDb() {
  return sharedInstance().openUserDb(VQUserDefaults::myUserId());
}

void VQUserDb::setOpenedHook(std::function<void()> hook) { openedHook_ = std::move(hook); }

void VQUserDb::close() {
  // A burst still open is committed (and its receipts go out) before the connection goes.
  if (db_) VQStoreBurst::sharedInstance().commit();
  ++generation_;
  askedId_.clear();
  if (db_) {
    // The log is folded into the file and emptied: the file alone is the whole database, as a
    // copy or a later check of it expects.
    VQSql::exec(db_.get(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    VQSql::forget(db_.get());
  }
  db_.reset();
  dbOpen_ = false;
  readOnly_ = false;
}
