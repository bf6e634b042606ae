/*
 * Groups writes into one SQLite transaction and holds back the work that depends on them. begin()
 * opens the transaction and queues a commit on the event loop, afterCommit() collects actions
 * while it is open, and commit() runs them in order or drops them after a rollback.
 */
#include "VQStoreBurst.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaObject>

#include <SQLiteCpp/Database.h>
#include <sqlite3.h>

#include "VQMessageStore.h"
#include "VQResetHooks.h"
#include "VQSql.h"
#include "VQStoreHealth.h"

VQStoreBurst& VQStoreBurst::sharedInstance() {
  static VQStoreBurst* instance = [] {
    auto* burst = new VQStoreBurst;
    VQResetHooks::add([burst] { burst->commit(); });
    return burst;
  }();
  return *instance;
}

void VQStoreBurst::begin(SQLite::Database* db) {
  if (!db || db_ == db) return;
  commit();
  if (!VQSql::exec(db, QStringLiteral("BEGIN"))) return;  // then every statement commits on its own
  db_ = db;
  changesAtBegin_ = sqlite3_total_changes(db->getHandle());
  // Ties the queued commit to this burst: if commit() runs earlier, the number moves on and the
  // late call does nothing to a newer burst.
  const int generation = ++generation_;
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    commit();
    return;
  }
  QMetaObject::invokeMethod(
      app,
      [this, generation] {
        if (generation == generation_) commit();
      },
      Qt::QueuedConnection);
}

void VQStoreBurst::afterCommit(std::function<void()> action) {
  if (!action) return;
  if (db_) {
    waiting_.push_back(std::move(action));
  } else {
    action();
  }
}

bool VQStoreBurst::commit() {
  if (!db_) return true;
  SQLite::Database* db = db_;
  // State is cleared before any action runs, so an action may itself call begin() or
  // afterCommit().
  db_ = nullptr;
  ++generation_;
  std::vector<std::function<void()>> waiting;
  waiting.swap(waiting_);
  // Only a commit that brings changes shows that the file takes writes again.
  const bool changed = sqlite3_total_changes(db->getHandle()) != changesAtBegin_;
  if (!VQSql::exec(db, QStringLiteral("COMMIT"))) {
    VQSql::exec(db, QStringLiteral("ROLLBACK"));
    VQMessageStore::rolledBack();
    qWarning().noquote() << QStringLiteral("a burst of %1 stored messages was not committed").arg(waiting.size());
    return false;
  }
  ++commits_;
  // COMMIT changes no rows itself, so execBound() does not report it; the burst must.
  if (changed) VQStoreHealth::sharedInstance().writeCommitted();
  for (auto& action : waiting) action();
  return true;
}
