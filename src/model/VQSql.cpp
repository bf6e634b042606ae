#include "VQSql.h"

#include <QDebug>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <list>
#include <memory>
#include <unordered_map>

namespace VQSql {
namespace {

// Statements are prepared once and reused: the store runs the same few statements for every
// message, and preparing them again each time would dominate the cost of a store.
constexpr size_t kMaxCached = 256;
struct Cache {
  std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> byText;
};
std::unordered_map<SQLite::Database*, Cache>& caches() {
  static std::unordered_map<SQLite::Database*, Cache> c;
  return c;
}

SQLite::Statement& prepared(SQLite::Database* db, const QString& sql) {
  Cache& cache = caches()[db];
  const std::string key = sql.toStdString();
  auto it = cache.byText.find(key);
  if (it != cache.byText.end()) {
    // tryReset: after a failed step, reset() would throw that step's error again and fail this use.
    it->second->tryReset();
    it->second->clearBindings();
    return *it->second;
  }
  if (cache.byText.size() >= kMaxCached) cache.byText.clear();
  auto stmt = std::make_unique<SQLite::Statement>(*db, key);
  auto& ref = *stmt;
  cache.byText.emplace(key, std::move(stmt));
  return ref;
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
        default: {
          const QString s = v.toString();
          if (s.isNull()) {
            st.bind(i);
          } else {
            st.bind(i, s.toStdString());
          }
        }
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
void failed(const QString& sql, const std::exception& e) {
  qWarning().noquote() << "sql failed:" << e.what() << "in:" << sql;
}

}  // namespace

bool exec(SQLite::Database* db, const QString& sql, const QVariantList& binds) {
  if (!db) return false;
  try {
    SQLite::Statement& st = prepared(db, sql);
    bindAll(st, binds);
    while (st.executeStep()) {
    }
    st.reset();
    return true;
  } catch (const std::exception& e) {
    failed(sql, e);
    return false;
  }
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
    failed(sql, e);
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
    failed(sql, e);
    return QVariant();
  }
}

int changes(SQLite::Database* db) { return db ? sqlite3_changes(db->getHandle()) : 0; }

QString quoted(const QString& name) {
  QString q = name;
  q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + q + QLatin1Char('"');
}

void forget(SQLite::Database* db) { caches().erase(db); }

}  // namespace VQSql
