#pragma once
// The check of a user's database before it is opened, and the rescue of a damaged one: the
// damaged files are moved aside (never deleted), whatever rows can still be read are copied into
// a fresh database at the old place, and the user is told what happened and where the old
// files are.
//
// Damaged means: an empty file (the client never leaves one), a file SQLite cannot open as a
// database, a failed PRAGMA quick_check, or a write-ahead log whose committed frames stop
// matching their checksums part way (SQLite would silently drop every frame from there on).
//
// The copy reads a scratch copy of the damaged files, so what was moved aside stays exactly as
// it was found: table by table, row by row in rowid order, jumping over the rows that cannot
// be read. A header that lost SQLite's signature is written anew on the scratch copy first, and
// the log's frames that are still whole are laid onto it, so that neither alone hides the rest.

#include <QDateTime>
#include <QString>

class VQUserDbRecovery {
 public:
  struct Outcome {
    bool damaged = false;  // the check failed: the files were moved aside when keptAs is set
    QString problem;       // what the check found, for the log
    QString keptAs;        // the damaged database's new path; its -wal and -shm lie beside it
    int tablesKept = 0;
    qint64 rowsKept = 0;
  };

  // Runs before the database at path is opened. Nothing is changed when it passes the check
  // (or is not there yet).
  static Outcome checkAndRecover(const QString& path, const QDateTime& now = QDateTime::currentDateTime());

  // What the user is told after a rescue ("VQUserDb_Recovered", or "VQUserDb_NotMoved" when the
  // files could not be moved aside).
  static QString userNotice(const Outcome& outcome);

  // The problem of the file at path, or null when it passes the check. Reads only.
  static QString problemOf(const QString& path);
};
