#pragma once
// The one adapter between the store and SQLite: every value is bound, rows are read by column
// name, and SQLite's exceptions become the result values the store promises (false / nullopt).
//
// Binding: an invalid QVariant or a null QString binds NULL; an empty QString binds ''.
// Reading: NULL reads as an invalid QVariant, INTEGER as qint64, REAL as double, TEXT as QString.

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace SQLite {
class Database;
class Statement;
}  // namespace SQLite

namespace VQSql {
using Row = QVariantMap;
using Rows = std::vector<Row>;

// Runs one statement; true when it succeeded.
bool exec(SQLite::Database* db, const QString& sql, const QVariantList& binds = {});
// Runs a query; nullopt when it failed (or db is null), otherwise every row (possibly none).
std::optional<Rows> query(SQLite::Database* db, const QString& sql, const QVariantList& binds = {});
// The first column of the first row, or an invalid QVariant.
QVariant scalar(SQLite::Database* db, const QString& sql, const QVariantList& binds = {});
// Rows changed by the last INSERT/UPDATE/DELETE on db.
int changes(SQLite::Database* db);

// The values of one statement set straight on it by position (from 1), with no QVariant in
// between, bound as exec() binds them: a null QString or an absent value binds NULL.
class Binder {
 public:
  explicit Binder(SQLite::Statement& st) : st_(st) {}
  void text(int i, const QString& s);
  void int64(int i, std::optional<qint64> v);
  void real(int i, std::optional<double> v);
  void flag(int i, std::optional<bool> v);  // 1 or 0
  void null(int i);
  void all(const QVariantList& binds);  // from 1 on, as exec() binds them

 private:
  SQLite::Statement& st_;
};
// Runs one statement whose values bind sets; true when it succeeded. For the statements run for
// every stored message, where building a QVariantList per run costs more than the binding.
bool execBound(SQLite::Database* db, const QString& sql, const std::function<void(Binder&)>& bind);

// A LIKE pattern matching text anywhere, for "LIKE ? ESCAPE '\\'": the text's own wildcards
// (and the escape character) match only themselves.
QString likeContaining(const QString& text);

// The columns of the current row of a query, read by position without building a map.
class Columns {
 public:
  explicit Columns(SQLite::Statement& st) : st_(st) {}
  bool isNull(int i) const;
  QString text(int i) const;                 // NULL: a null QString
  std::optional<qint64> int64(int i) const;  // NULL: nullopt
  std::optional<double> real(int i) const;   // NULL: nullopt
  QVariant value(int i) const;               // as query() reads it
 private:
  SQLite::Statement& st_;
};
// Runs a query and hands each row to row as it is read; false when it failed (or db is null).
bool each(SQLite::Database* db, const QString& sql, const QVariantList& binds,
          const std::function<void(const Columns&)>& row);

// A table name as a quoted identifier: in double quotes, any double quote inside doubled.
QString quoted(const QString& name);

// Drops the prepared statements kept for db; called before db is closed.
void forget(SQLite::Database* db);

// Prepared statements are kept per connection, the least recently used going first when more
// than this many are kept: a catch-up over hundreds of conversations uses a duplicate test and an
// insert per conversation table.
constexpr int kStatementCacheSize = 1024;
int cachedStatements(SQLite::Database* db);
bool isCached(SQLite::Database* db, const QString& sql);
}  // namespace VQSql
