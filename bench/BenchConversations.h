#pragma once
// Signed-in users with many conversations, for the benchmarks of the list and of the store: each
// conversation a summary row in "friend" as a stored conversation leaves it.

#include <QString>

#include "VQSql.h"
#include "VQUserDb.h"
#include "VQUserDefaults.h"
#include "VQUserObject.h"

inline void signInAs(const QString& user) {
  VQUserDefaults::standard().setObject(VQDefaultsKey::myUserId, user);
  VQUserDb::currentDb();  // opened outside the timing
}

// The peer of conversation i of seedConversations.
inline QString seededPeer(int i) { return QString::number(2000000 + i); }

// Signs in as user and writes count summary rows, one in 50 pinned.
inline void seedConversations(const QString& user, int count) {
  signInAs(user);
  SQLite::Database* db = VQUserDb::currentDb();
  VQSql::exec(db, QStringLiteral("BEGIN"));
  for (int i = 0; i < count; ++i) {
    VQUserObject row;
    row.userId = seededPeer(i);
    row.userNickname = QStringLiteral("联系人%1").arg(i);
    row.status = 2;
    row.content = QStringLiteral("最后一句话，长度平常 %1").arg(i);
    row.type = 1;
    row.timeSend = 1600000000.0 + i;
    row.msgsNew = i % 4;
    if (i % 50 == 0) row.topTime = 1700000000.0 + i;
    row.insert();
  }
  VQSql::exec(db, QStringLiteral("COMMIT"));
}
