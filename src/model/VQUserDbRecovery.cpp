#include "VQUserDbRecovery.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <sqlite3.h>

#include <cstring>
#include <limits>
#include <vector>

#include "VQConstant.h"

namespace {

const QByteArray kSignature("SQLite format 3\0", 16);
constexpr int kHeaderSize = 100;
constexpr int kWalHeaderSize = 32;
constexpr int kFrameHeaderSize = 24;
// How far the copy jumps over unreadable rows at most before it gives a table up.
constexpr qint64 kLongestJump = qint64(1) << 40;

QString wal(const QString& path) { return path + QStringLiteral("-wal"); }
QString shm(const QString& path) { return path + QStringLiteral("-shm"); }

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

quint32 be32(const char* p) { return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(p)); }
void putBe32(char* p, quint32 v) { qToBigEndian(v, reinterpret_cast<uchar*>(p)); }

bool validPageSize(quint32 size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

// One connection, closed with its scope.
struct Connection {
  sqlite3* db = nullptr;
  Connection(const QString& path, int flags) {
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr) != SQLITE_OK) {
      sqlite3_close(db);
      db = nullptr;
    }
  }
  ~Connection() { sqlite3_close(db); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  QString error() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot open"); }
  bool exec(const QString& sql) const { return db && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
};

struct Statement {
  sqlite3_stmt* st = nullptr;
  Statement(sqlite3* db, const QString& sql) {
    if (db) sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr);
  }
  ~Statement() { sqlite3_finalize(st); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  QString text(int i) const { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))); }
};

// ---- the write-ahead log ----

struct WalFrame {
  quint32 page = 0;
  quint32 commitSize = 0;  // non-zero on the last frame of a transaction
  bool whole = false;      // its own checksum holds
  qint64 offset = 0;       // of its page data
};

struct Wal {
  bool present = false;
  bool headerGood = false;
  quint32 pageSize = 0;
  std::vector<WalFrame> frames;  // those of the log's current generation (its salts)
};

void walChecksum(bool bigEndian, const char* data, int size, quint32& s0, quint32& s1) {
  for (int i = 0; i + 8 <= size; i += 8) {
    const quint32 x0 = bigEndian ? qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data + i))
                                 : qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(data + i));
    const quint32 x1 = bigEndian ? qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(data + i + 4))
                                 : qFromLittleEndian<quint32>(reinterpret_cast<const uchar*>(data + i + 4));
    s0 += x0 + s1;
    s1 += x1 + s0;
  }
}

// Each frame is checked on its own, seeded with the checksum its predecessor carries, so one
// damaged frame does not hide the whole ones after it (SQLite's running check stops at it).
Wal readWal(const QByteArray& bytes) {
  Wal w;
  w.present = !bytes.isEmpty();
  if (bytes.size() < kWalHeaderSize) return w;
  const char* h = bytes.constData();
  const quint32 magic = be32(h);
  if (magic != 0x377f0682 && magic != 0x377f0683) return w;
  const bool bigEndian = (magic & 1) != 0;
  quint32 s0 = 0, s1 = 0;
  walChecksum(bigEndian, h, 24, s0, s1);
  w.pageSize = be32(h + 8);
  w.headerGood = s0 == be32(h + 24) && s1 == be32(h + 28) && validPageSize(w.pageSize);
  if (!w.headerGood) return w;
  const quint32 salt1 = be32(h + 16), salt2 = be32(h + 20);
  const qint64 frameSize = kFrameHeaderSize + qint64(w.pageSize);
  for (qint64 at = kWalHeaderSize; at + frameSize <= bytes.size(); at += frameSize) {
    const char* f = h + at;
    if (be32(f + 8) != salt1 || be32(f + 12) != salt2) continue;  // left from an earlier generation
    quint32 c0 = s0, c1 = s1;
    walChecksum(bigEndian, f, 8, c0, c1);
    walChecksum(bigEndian, f + kFrameHeaderSize, int(w.pageSize), c0, c1);
    WalFrame frame;
    frame.page = be32(f);
    frame.commitSize = be32(f + 4);
    frame.whole = c0 == be32(f + 16) && c1 == be32(f + 20) && frame.page > 0;
    frame.offset = at + kFrameHeaderSize;
    w.frames.push_back(frame);
    s0 = be32(f + 16);
    s1 = be32(f + 20);
  }
  return w;
}

// Committed work that SQLite would drop: a whole commit frame after a damaged frame.
QString walProblem(const Wal& w, qint64 walSize) {
  if (!w.present) return QString();
  if (!w.headerGood) return walSize > kWalHeaderSize ? QStringLiteral("the write-ahead log's header is damaged") : QString();
  bool broken = false;
  for (const WalFrame& f : w.frames) {
    if (!f.whole) broken = true;
    else if (broken && f.commitSize != 0) return QStringLiteral("the write-ahead log is damaged");
  }
  return QString();
}

// Lays the whole frames of every transaction up to the last whole commit onto the database
// file's bytes, as a checkpoint would; the damaged frames are left out.
void applyWal(QByteArray& database, const QByteArray& walBytes, const Wal& w) {
  int last = -1;
  for (int i = 0; i < int(w.frames.size()); ++i)
    if (w.frames[i].whole && w.frames[i].commitSize != 0) last = i;
  for (int i = 0; i <= last; ++i) {
    const WalFrame& f = w.frames[i];
    if (!f.whole) continue;
    const qint64 at = qint64(f.page - 1) * w.pageSize;
    if (database.size() < at + w.pageSize) database.resize(int(at + w.pageSize));
    std::memcpy(database.data() + at, walBytes.constData() + f.offset, w.pageSize);
  }
}

// ---- the database header ----

// A header that says what SQLite needs to read the pages: the page size, no free list (its
// pages become unused ones), the database size taken from the file's.
void writeHeader(QByteArray& database, quint32 pageSize) {
  if (database.size() < kHeaderSize) database.resize(kHeaderSize);
  char* h = database.data();
  std::memset(h, 0, kHeaderSize);
  std::memcpy(h, kSignature.constData(), 16);
  h[16] = char(pageSize == 65536 ? 0 : (pageSize >> 8) & 0xff);
  h[17] = char(pageSize == 65536 ? 1 : pageSize & 0xff);
  h[18] = 1;
  h[19] = 1;
  h[21] = 64;
  h[22] = 32;
  h[23] = 32;
  putBe32(h + 24, 1);  // change counter
  putBe32(h + 40, 1);  // schema cookie
  putBe32(h + 44, 4);  // schema format
  putBe32(h + 56, 1);  // UTF-8
  putBe32(h + 96, SQLITE_VERSION_NUMBER);
}

// A file cut short still says how long it was: SQLite then takes it for malformed before reading
// a page. The header is made to say what is there (the last page filled up with zeros).
void fitHeaderToFile(QByteArray& database) {
  const quint32 field = (quint32(uchar(database[16])) << 8) | uchar(database[17]);
  const quint32 pageSize = field == 1 ? 65536 : field;
  if (!validPageSize(pageSize)) return;
  const quint32 pages = quint32((database.size() + pageSize - 1) / pageSize);
  database.resize(int(qint64(pages) * pageSize));
  if (be32(database.constData() + 28) > pages) putBe32(database.data() + 28, pages);
}

int schemaRows(const QString& path) {
  Connection c(path, SQLITE_OPEN_READONLY);
  Statement st(c.db, QStringLiteral("SELECT count(*) FROM sqlite_master"));
  return st.st && sqlite3_step(st.st) == SQLITE_ROW ? sqlite3_column_int(st.st, 0) : -1;
}

// Writes the scratch copy: the database's bytes, the log laid on, and a new header where the
// signature is gone (the page size that lets the schema be read wins).
bool prepareScratch(const QString& scratch, const QString& damaged) {
  QByteArray database = readAll(damaged);
  const QByteArray walBytes = readAll(wal(damaged));
  const Wal w = readWal(walBytes);
  if (w.headerGood) applyWal(database, walBytes, w);
  if (database.size() >= kHeaderSize && database.left(16) == kSignature) {
    fitHeaderToFile(database);
    return writeAll(scratch, database);
  }
  std::vector<quint32> sizes;
  if (w.headerGood) sizes.push_back(w.pageSize);
  for (quint32 s : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) sizes.push_back(s);
  for (quint32 size : sizes) {
    writeHeader(database, size);
    if (!writeAll(scratch, database)) return false;
    if (schemaRows(scratch) > 0) return true;
  }
  return true;
}

// ---- the copy ----

QString quotedName(QString name) { return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

qint64 copyRows(sqlite3* from, sqlite3* to, const QString& table) {
  const QString name = quotedName(table);
  bool byRowid = true;
  auto select = std::make_unique<Statement>(from, QStringLiteral("SELECT rowid, * FROM %1 WHERE rowid > ?1 ORDER BY rowid").arg(name));
  if (!select->st) {  // a table without rowid: one pass, as far as it reads
    byRowid = false;
    select = std::make_unique<Statement>(from, QStringLiteral("SELECT * FROM %1").arg(name));
  }
  if (!select->st) return 0;
  const int first = byRowid ? 1 : 0;
  const int columns = sqlite3_column_count(select->st) - first;
  if (columns <= 0) return 0;
  QStringList marks;
  for (int i = 0; i < columns; ++i) marks << QStringLiteral("?");
  Statement insert(to, QStringLiteral("INSERT OR IGNORE INTO %1 VALUES (%2)").arg(name, marks.join(QLatin1Char(','))));
  if (!insert.st) return 0;

  qint64 kept = 0;
  qint64 after = std::numeric_limits<qint64>::min();
  qint64 jump = 1;
  while (true) {
    if (byRowid) sqlite3_bind_int64(select->st, 1, after);
    int rc;
    while ((rc = sqlite3_step(select->st)) == SQLITE_ROW) {
      for (int i = 0; i < columns; ++i) sqlite3_bind_value(insert.st, i + 1, sqlite3_column_value(select->st, i + first));
      // A damaged tree can hand a row out twice, or out of order: each row counts once, and the
      // scan only ever moves forward.
      if (sqlite3_step(insert.st) == SQLITE_DONE && sqlite3_changes(to) == 1) ++kept;
      sqlite3_reset(insert.st);
      if (byRowid && sqlite3_column_int64(select->st, 0) > after) {
        after = sqlite3_column_int64(select->st, 0);
        jump = 1;
      }
    }
    sqlite3_reset(select->st);
    if (rc == SQLITE_DONE || !byRowid || jump > kLongestJump) break;
    // An unreadable stretch: look past it, further each time.
    if (after == std::numeric_limits<qint64>::min()) after = 0;
    after = after > std::numeric_limits<qint64>::max() - jump ? std::numeric_limits<qint64>::max() : after + jump;
    jump *= 2;
  }
  return kept;
}

struct SchemaEntry {
  QString type, name, sql;
};

std::vector<SchemaEntry> schemaOf(sqlite3* db) {
  std::vector<SchemaEntry> entries;
  Statement st(db, QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%'"));
  if (!st.st) return entries;
  while (sqlite3_step(st.st) == SQLITE_ROW) entries.push_back({st.text(0), st.text(1), st.text(2)});
  return entries;
}

void rebuild(const QString& scratch, const QString& path, VQUserDbRecovery::Outcome& outcome) {
  Connection from(scratch, SQLITE_OPEN_READONLY);
  Connection to(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!to.db) return;
  to.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
  to.exec(QStringLiteral("BEGIN"));
  const std::vector<SchemaEntry> schema = schemaOf(from.db);
  for (const SchemaEntry& e : schema) {
    if (e.type != QLatin1String("table") || !to.exec(e.sql)) continue;
    ++outcome.tablesKept;
    outcome.rowsKept += copyRows(from.db, to.db, e.name);
  }
  // Indexes after the rows, so that each is built once; one that the kept rows break is left out.
  for (const SchemaEntry& e : schema)
    if (e.type != QLatin1String("table")) to.exec(e.sql);
  to.exec(QStringLiteral("COMMIT"));
}

}  // namespace

QString VQUserDbRecovery::problemOf(const QString& path) {
  const QFileInfo info(path);
  // Not there yet, or no file at all (the open reports that): nothing to check.
  if (!info.isFile()) return QString();
  const QFileInfo log(wal(path));
  if (info.size() == 0 && (!log.exists() || log.size() == 0)) return QStringLiteral("the file is empty");
  const QString walIssue = walProblem(readWal(readAll(wal(path))), log.size());
  if (!walIssue.isNull()) return walIssue;
  // Read only: a damaged file stays as it was found, and a closing connection writes no
  // checkpoint into it.
  // A file that cannot be read for another reason (a read-only or failing disk, no permission) is
  // not damaged: the open reports that, and nothing is moved.
  Connection c(path, SQLITE_OPEN_READONLY);
  const auto damage = [&c]() -> QString {
    const int code = c.db ? sqlite3_errcode(c.db) & 0xff : SQLITE_CANTOPEN;
    return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? c.error() : QString();
  };
  if (!c.db) return QString();
  Statement check(c.db, QStringLiteral("PRAGMA quick_check"));
  if (!check.st) return damage();
  if (sqlite3_step(check.st) != SQLITE_ROW) return damage();
  const QString verdict = check.text(0);
  return verdict == QLatin1String("ok") ? QString() : verdict;
}

VQUserDbRecovery::Outcome VQUserDbRecovery::checkAndRecover(const QString& path, const QDateTime& now) {
  Outcome outcome;
  outcome.problem = problemOf(path);
  if (outcome.problem.isNull()) return outcome;
  outcome.damaged = true;
  qWarning().noquote() << QStringLiteral("user database %1 is damaged: %2").arg(path, outcome.problem);

  const QFileInfo info(path);
  const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName();
  QString aside = QStringLiteral("%1-damaged-%2.db").arg(stem, now.toString(QStringLiteral("yyyyMMdd-HHmmss")));
  for (int n = 2; QFileInfo::exists(aside); ++n)
    aside = QStringLiteral("%1-damaged-%2-%3.db").arg(stem, now.toString(QStringLiteral("yyyyMMdd-HHmmss"))).arg(n);
  if (!QFile::rename(path, aside)) {
    qWarning().noquote() << QStringLiteral("the damaged user database cannot be moved to %1").arg(aside);
    return outcome;
  }
  outcome.keptAs = aside;
  for (const auto& part : {std::make_pair(wal(path), wal(aside)), std::make_pair(shm(path), shm(aside))})
    if (QFileInfo::exists(part.first)) QFile::rename(part.first, part.second);

  const QString scratch = stem + QStringLiteral("-recovering.db");
  for (const QString& f : {scratch, wal(scratch), shm(scratch)}) QFile::remove(f);
  if (prepareScratch(scratch, aside)) rebuild(scratch, path, outcome);
  for (const QString& f : {scratch, wal(scratch), shm(scratch)}) QFile::remove(f);
  qWarning().noquote() << QStringLiteral("user database rebuilt from %1: %2 rows of %3 tables kept")
                              .arg(aside)
                              .arg(outcome.rowsKept)
                              .arg(outcome.tablesKept);
  return outcome;
}

QString VQUserDbRecovery::userNotice(const Outcome& outcome) {
  if (!outcome.damaged) return QString();
  if (outcome.keptAs.isEmpty()) return VQConstant::L(QStringLiteral("VQUserDb_NotMoved"));
  return VQConstant::L(QStringLiteral("VQUserDb_Recovered")).arg(outcome.rowsKept).arg(outcome.keptAs);
}
