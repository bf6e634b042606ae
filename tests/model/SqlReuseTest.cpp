/*
 * Runs one INSERT text with 1, 1 and 2: the refused duplicate must not spoil the following run,
 * and the count of 2 shows it stored nothing.
 */
#include <gtest/gtest.h>

#include "VQSql.h"
#include "VQUserDb.h"

TEST(SqlReuse, AFailedStatementDoesNotFailItsNextUse) {
  SQLite::Database* db = VQUserDb::sharedInstance().openUserDb("reuse");
  ASSERT_TRUE(VQSql::exec(db, "CREATE TABLE t (k PRIMARY KEY)"));
  const QString insert = QStringLiteral("INSERT INTO t (k) VALUES (?)");
  ASSERT_TRUE(VQSql::exec(db, insert, {1}));
  EXPECT_FALSE(VQSql::exec(db, insert, {1}));  // the key refuses it
  EXPECT_TRUE(VQSql::exec(db, insert, {2}));
  EXPECT_EQ(VQSql::scalar(db, "SELECT count(*) FROM t").toInt(), 2);
}
