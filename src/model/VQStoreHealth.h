#pragma once
// Whether the user's database takes writes. A store that cannot write (the disk full, the file
// read-only, damaged or unreadable) loses every message that arrives; the log alone would say so.
// The first failure of that kind raises one alert and posts kStoreWriteStateNotification, and the
// main window keeps a mark up until a write is committed again, which posts it once more.
//
// VQSql reports every failed statement and every committed change here; VQStoreBurst its commits;
// VQUserDb a failed open.

#include <QString>

class VQStoreHealth {
 public:
  static VQStoreHealth& sharedInstance();

  // A statement failed with SQLite's result code. Only codes that mean the file takes no writes
  // count (full, read-only, I/O error, damaged, not a database, cannot open); a constraint or a
  // busy database does not.
  void statementFailed(int sqliteCode);
  // A change reached the file (an autocommit statement, or a transaction's COMMIT).
  void writeCommitted();

  bool isFailing() const { return failing_; }
  // What is wrong, for people: the alert's text and the mark's tooltip. Null while writes succeed.
  QString problem() const;

 private:
  VQStoreHealth() = default;
  bool failing_ = false;
  int code_ = 0;
};
