/*
 * Tracks one failing/working state for the user database and announces only its changes. A failed
 * statement with a file-level code turns the state on, with an alert and a notification; the next
 * committed write turns it off and notifies again.
 */
#include "VQStoreHealth.h"

#include <QDebug>

#include <sqlite3.h>

#include "VQAlertService.h"
#include "VQConstant.h"
#include "VQNotificationCenter.h"
#include "VQNotificationNames.h"
#include "VQResetHooks.h"

VQStoreHealth& VQStoreHealth::sharedInstance() {
  static VQStoreHealth* instance = [] {
    auto* health = new VQStoreHealth;
    VQResetHooks::add([health] {
      health->failing_ = false;
      health->code_ = 0;
    });
    return health;
  }();
  return *instance;
}

void VQStoreHealth::statementFailed(int sqliteCode) {
  // Extended codes keep the primary code in the low byte: SQLITE_IOERR_WRITE is 778, and 778 &
  // 0xff gives 10, SQLITE_IOERR.
  const int code = sqliteCode & 0xff;
  switch (code) {
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
      break;
    default:
      return;
  }
  if (failing_) return;
  // Set before the alert is built, since problem() returns a null text while failing_ is false.
  failing_ = true;
  code_ = code;
  qWarning().noquote() << QStringLiteral("the user database takes no writes (SQLite code %1): new messages are not stored")
                              .arg(sqliteCode);
  VQAlertService::current().showAlert(problem());
  VQNotificationCenter::defaultCenter().post(VQNote::kStoreWriteStateNotification);
}

void VQStoreHealth::writeCommitted() {
  // Called after ordinary commits too, so without this test each one would post a notification.
  if (!failing_) return;
  failing_ = false;
  code_ = 0;
  qInfo().noquote() << "the user database takes writes again";
  VQNotificationCenter::defaultCenter().post(VQNote::kStoreWriteStateNotification);
}

QString VQStoreHealth::problem() const {
  if (!failing_) return QString();
  switch (code_) {
    case SQLITE_FULL:
      return VQConstant::L(QStringLiteral("VQStore_DiskFull"));
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return VQConstant::L(QStringLiteral("VQStore_ReadOnly"));
    default:
      return VQConstant::L(QStringLiteral("VQStore_CannotWrite"));
  }
}
