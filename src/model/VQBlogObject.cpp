/*
 * Stores, pages and deletes blog notices in the friend_blog table. Each operation gets its
 * connection from blogDb(), which asks for the current database and creates the table if needed,
 * so no set-up call has to come first. A record is filled by fromObject() or fromDataset(), and
 * its fields then become the bound values of the statements.
 */
#include "VQBlogObject.h"

#include "VQClock.h"
#include "VQMessageObject.h"
#include "VQRow.h"
#include "VQSql.h"
#include "VQUserDb.h"

namespace {
SQLite::Database* blogDb() {
  SQLite::Database* db = VQUserDb::currentDb();
  VQSql::exec(db, QStringLiteral("CREATE TABLE IF NOT EXISTS friend_blog (msgId VARCHAR, userId VARCHAR, time DATETIME)"));
  return db;
}
}  // namespace

VQBlogPtr VQBlogObject::sharedInstance() {
  static const VQBlogPtr instance = std::make_shared<VQBlogObject>();
  return instance;
}

void VQBlogObject::fromObject(const VQMessageObject& m) {
  userId = m.fromUserId();
  msgId = m.objectId();
  time = m.timeSend();
}

bool VQBlogObject::insert() {
  // Replaces the send time that fromObject() copied, so getBlogIds() orders notices by when they
  // were stored.
  time = VQClock::nowSeconds();
  const bool ok = VQSql::exec(blogDb(), QStringLiteral("INSERT INTO friend_blog (userId, msgId, time) VALUES (?,?,?)"),
                              {userId, msgId, *time});
  if (!ok) update();
  return ok;
}

bool VQBlogObject::deleteBlog() {
  return VQSql::exec(blogDb(), QStringLiteral("DELETE FROM friend_blog WHERE userId=? AND msgId=?"), {userId, msgId});
}

bool VQBlogObject::deleteAllMsg(const QString&) {
  return VQSql::exec(blogDb(), QStringLiteral("DELETE FROM friend_blog WHERE userId=?"), {userId});
}

std::vector<VQBlogPtr> VQBlogObject::getBlogIds(int page) const {
  std::vector<VQBlogPtr> list;
  // Pages count from 0: page 2 skips 40 rows. A failed query gives the same empty list as a page
  // past the end.
  const auto rows =
      VQSql::query(blogDb(), QStringLiteral("SELECT * FROM friend_blog ORDER BY time DESC LIMIT 20 OFFSET ?*20"), {page});
  if (!rows) return list;
  for (const auto& row : *rows) {
    auto b = std::make_shared<VQBlogObject>();
    fromDataset(*b, row);
    list.push_back(std::move(b));
  }
  return list;
}

void VQBlogObject::fromDataset(VQBlogObject& t, const QVariantMap& row) {
  t.userId = VQRow::text(row, QStringLiteral("userId"));
  t.msgId = VQRow::text(row, QStringLiteral("msgId"));
  t.time = VQRow::real(row, QStringLiteral("time"));
}

QVariantMap VQBlogObject::toDictionary() const {
  QVariantMap d;
  VQRow::insertPresent(d, QStringLiteral("userId"), userId);
  VQRow::insertPresent(d, QStringLiteral("msgId"), msgId);
  VQRow::insertPresent(d, QStringLiteral("time"), time);
  return d;
}
