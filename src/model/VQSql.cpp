#include "VQSql.h"

#include <QDebug>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <QHash>

#include <cstring>
#include <list>
#include <memory>
#include <unordered_map>

#include "VQStoreHealth.h"

namespace VQSql {
namespace {

// Statements are prepared once and reused: the store runs the same few statements for every
// message, and preparing them again each time would dominate the cost of a store. The cache keeps
// the most recently used ones (a list, newest first, and an index by text).
struct Cache {
  struct Entry {
    QString text;
    std::unique_ptr<SQLite::Statement> statement;
  };
  std::list<Entry> order;
  QHash<QString, std::list<Entry>::iterator> byText;
  // The same text object asked again (the store keeps its statements' texts) is found by the
  // address of its characters, without hashing the text: a kept entry holds that text, so the
  // address cannot be taken by another text while the entry lives.
  QHash<const QChar*, std::list<Entry>::iterator> byAddress;
};
std::unordered_map<SQLite::Database*, Cache>& caches() {
  static std::unordered_map<SQLite::Database*, Cache> c;
  return c;
}

SQLite::Statement& prepared(SQLite::Database* db, const QString& sql) {
  Cache& cache = caches()[db];
  std::list<Cache::Entry>::iterator entry;
  bool hit = false;
  const auto byAddress = cache.byAddress.constFind(sql.constData());
  if (byAddress != cache.byAddress.constEnd() && byAddress.value()->text.constData() == sql.constData() &&
      byAddress.value()->text.size() == sql.size()) {
    entry = byAddress.value();
    hit = true;
  } else {
    const auto byText = cache.byText.constFind(sql);
    if (byText != cache.byText.constEnd()) {
      entry = byText.value();
      hit = true;
      // Remembered for this text object too, if it lives on with its own characters.
      if (sql.constData() != entry->text.constData()) {
        cache.byAddress.remove(entry->text.constData());
        entry->text = sql;
        cache.byAddress.insert(sql.constData(), entry);
      }
    }
  }
  if (hit) {
    cache.order.splice(cache.order.begin(), cache.order, entry);
    SQLite::Statement& st = *entry->statement;
    // tryReset: after a failed step, reset() would throw that step's error again and fail this use.
    st.tryReset();
    st.clearBindings();
    return st;
  }
  auto stmt = std::make_unique<SQLite::Statement>(*db, sql.toStdString());
  while (int(cache.order.size()) >= kStatementCacheSize) {
    cache.byText.remove(cache.order.back().text);
    cache.byAddress.remove(cache.order.back().text.constData());
    cache.order.pop_back();
  }
  cache.order.push_front({sql, std::move(stmt)});
  cache.byText.insert(sql, cache.order.begin());
  cache.byAddress.insert(sql.constData(), cache.order.begin());
  return *cache.order.front().statement;
}

void bindText(SQLite::Statement& st, int i, const QString& s) {
  if (s.isNull()) {
    st.bind(i);
    return;
  }
  const QByteArray utf8 = s.toUtf8();
  // The C-string form copies without a std::string in between; a text with a NUL inside needs
  // the sized form.
  if (std::memchr(utf8.constData(), 0, size_t(utf8.size())))
    st.bind(i, std::string(utf8.constData(), size_t(utf8.size())));
  else
    st.bind(i, utf8.constData());
}

void bindAll(SQLite::Statement& st, const QVariantList& binds) {
  int i = 1;
  for (const QVariant& v : binds) {
    if (!v.isValid() || v.isNull()) {
      st.bind(i);
    } else {
      switch (v.userType()) {
        case QMetaType::Bool:
          st.bind(i, v.toBool() ? 1 : 0);
          break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
          st.bind(i, static_cast<int64_t>(v.toLongLong()));
          break;
        case QMetaType::ULong:
        case QMetaType::ULongLong:
          st.bind(i, static_cast<int64_t>(v.toULongLong()));
          break;
        case QMetaType::Double:
        case QMetaType::Float:
          st.bind(i, v.toDouble());
          break;
        case QMetaType::QByteArray: {
          const QByteArray b = v.toByteArray();
          st.bind(i, b.constData(), b.size());
          break;
        }
        case QMetaType::QString: {
          const QString& s = *static_cast<const QString*>(v.constData());
          bindText(st, i, s);
          break;
        }
        default:
          bindText(st, i, v.toString());
      }
    }
    ++i;
  }
}

QVariant columnValue(SQLite::Statement& st, int index) {
  const SQLite::Column col = st.getColumn(index);
  switch (col.getType()) {
    case SQLITE_INTEGER:
      return QVariant(qint64(col.getInt64()));
    case SQLITE_FLOAT:
      return QVariant(col.getDouble());
    case SQLITE_TEXT:
      return QVariant(QString::fromUtf8(col.getText(), col.getBytes()));
    case SQLITE_BLOB:
      return QVariant(QByteArray(static_cast<const char*>(col.getBlob()), col.getBytes()));
    default:
      return QVariant();
  }
}

// Values are bound, never part of the text, so the statement can be named in the log.
void failed(SQLite::Database* db, const QString& sql, const std::exception& e) {
  qWarning().noquote() << "sql failed:" << e.what() << "in:" << sql;
  // A statement whose step failed stays active until it is reset, and an active write keeps the
  // open transaction from committing anything stored before or after it.
  const auto cache = caches().find(db);
  if (cache == caches().end()) return;
  const auto entry = cache->second.byText.constFind(sql);
  if (entry != cache->second.byText.constEnd()) entry.value()->statement->tryReset();
  if (const auto* error = dynamic_cast<const SQLite::Exception*>(&e))
    VQStoreHealth::sharedInstance().statementFailed(error->getExtendedErrorCode());
}

}  // namespace

bool exec(SQLite::Database* db, const QString& sql, const QVariantList& binds) {
  return execBound(db, sql, [&binds](Binder& b) { b.all(binds); });
}

std::optional<Rows> query(SQLite::Database* db, const QString& sql, const QVariantList& binds) {
  if (!db) return std::nullopt;
  try {
    SQLite::Statement& st = prepared(db, sql);
    bindAll(st, binds);
    Rows rows;
    const int n = st.getColumnCount();
    std::vector<QString> names;
    names.reserve(n);
    for (int c = 0; c < n; ++c) names.push_back(QString::fromUtf8(st.getColumnName(c)));
    while (st.executeStep()) {
      Row row;
      for (int c = 0; c < n; ++c) row.insert(names[c], columnValue(st, c));
      rows.push_back(std::move(row));
    }
    st.reset();
    return rows;
  } catch (const std::exception& e) {
    failed(db, sql, e);
    return std::nullopt;
  }
}

QVariant scalar(SQLite::Database* db, const QString& sql, const QVariantList& binds) {
  if (!db) return QVariant();
  try {
    SQLite::Statement& st = prepared(db, sql);
    bindAll(st, binds);
    QVariant v;
    if (st.executeStep()) v = columnValue(st, 0);
    st.reset();
    return v;
  } catch (const std::exception& e) {
    failed(db, sql, e);
    return QVariant();
  }
}

void Binder::text(int i, const QString& s) { bindText(st_, i, s); }
void Binder::int64(int i, std::optional<qint64> v) {
  if (v)
    st_.bind(i, static_cast<int64_t>(*v));
  else
    st_.bind(i);
}
void Binder::real(int i, std::optional<double> v) {
  if (v)
    st_.bind(i, *v);
  else
    st_.bind(i);
}
void Binder::flag(int i, std::optional<bool> v) {
  if (v)
    st_.bind(i, *v ? 1 : 0);
  else
    st_.bind(i);
}
void Binder::null(int i) { st_.bind(i); }
void Binder::all(const QVariantList& binds) { bindAll(st_, binds); }

bool execBound(SQLite::Database* db, const QString& sql, const std::function<void(Binder&)>& bind) {
  if (!db) return false;
  try {
    SQLite::Statement& st = prepared(db, sql);
    Binder binder(st);
    bind(binder);
    sqlite3* handle = db->getHandle();
    const int changesBefore = sqlite3_total_changes(handle);
    while (st.executeStep()) {
    }
    st.reset();
    // A change outside a transaction is in the file now.
    if (sqlite3_get_autocommit(handle) && sqlite3_total_changes(handle) != changesBefore)
      VQStoreHealth::sharedInstance().writeCommitted();
    return true;
  } catch (const std::exception& e) {
    failed(db, sql, e);
    return false;
  }
}

int changes(SQLite::Database* db) { return db ? sqlite3_changes(db->getHandle()) : 0; }

QString likeContaining(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
  escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
  return QLatin1Char('%') + escaped + QLatin1Char('%');
}

bool Columns::isNull(int i) const { return st_.isColumnNull(i); }

QVariant Columns::value(int i) const { return columnValue(st_, i); }

QString Columns::text(int i) const {
  const SQLite::Column col = st_.getColumn(i);
  // NULL gives no characters at all (an empty text gives ""): one call fewer than asking first.
  const char* bytes = col.getText(nullptr);
  if (!bytes) return QString();
  return QString::fromUtf8(bytes, col.getBytes());
}

std::optional<qint64> Columns::int64(int i) const {
  const SQLite::Column col = st_.getColumn(i);
  if (col.isNull()) return std::nullopt;
  return qint64(col.getInt64());
}

std::optional<double> Columns::real(int i) const {
  const SQLite::Column col = st_.getColumn(i);
  if (col.isNull()) return std::nullopt;
  return col.getDouble();
}

bool each(SQLite::Database* db, const QString& sql, const QVariantList& binds,
          const std::function<void(const Columns&)>& row) {
  if (!db) return false;
  try {
    SQLite::Statement& st = prepared(db, sql);
    bindAll(st, binds);
    const Columns columns(st);
    while (st.executeStep()) row(columns);
    st.reset();
    return true;
  } catch (const std::exception& e) {
    failed(db, sql, e);
    return false;
  }
}

bool isCached(SQLite::Database* db, const QString& sql) {
  const auto it = caches().find(db);
  return it != caches().end() && it->second.byText.contains(sql);
}

int cachedStatements(SQLite::Database* db) {
  const auto it = caches().find(db);
  return it == caches().end() ? 0 : int(it->second.order.size());
}

QString quoted(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

void forget(SQLite::Database* db) { caches().erase(db); }

}  // namespace VQSql
