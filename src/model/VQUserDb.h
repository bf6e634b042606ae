#pragma once
// The signed-in user's database: one SQLite file per user, <Documents>/<USERID>.db, and one open
// connection for the whole process. Every store operation obtains the connection through
// currentDb(); the XMPP session's openUserDb() forwards to openUserDb() here.

#include <QString>

#include <functional>
#include <memory>

namespace SQLite {
class Database;
}

class VQUserDb {
 public:
  static VQUserDb& sharedInstance();

  // The open connection of that user's database, or null when it cannot be opened (or the id is
  // empty or not usable as a file name). A file that fails its check is first rescued into a
  // fresh one (VQUserDbRecovery), and the user is told once it is open. Asking again for the same id reuses the open connection;
  // another id closes it and opens the other user's file.
  SQLite::Database* openUserDb(const QString& userId);

  // The store access rule: the connection of the user named by the user default "myUserId".
  static SQLite::Database* currentDb();

  // Runs after every successful open, once per open (the session reloads its blacklist here).
  // The hook may itself use the store: the new connection is already in place.
  void setOpenedHook(std::function<void()> hook);

  static QString databasePath(const QString& userId);  // <Documents>/<USERID>.db
  QString openedUserId() const { return userIdOld_; }   // upper-cased id of the last open
  int openCount() const { return openCount_; }
  // Changes at every open and close: what is known of a connection (its tables) is known for one
  // generation.
  int generation() const { return generation_; }

  // Closes the connection, the write-ahead log folded into the file (tests, the end of the
  // session object's life, and the application's end).
  void close();

 private:
  VQUserDb() = default;
  bool isGood() const;
  bool writableAgain() const;
  std::unique_ptr<SQLite::Database> db_;  // _db
  QString userIdOld_;                     // _userIdOld
  QString askedId_;                       // the id as asked for, while its connection is open
  bool dbOpen_ = false;
  bool readOnly_ = false;  // SQLite could open the file only for reading
  std::function<void()> openedHook_;
  int openCount_ = 0;
  int generation_ = 0;
};
