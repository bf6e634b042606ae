#pragma once
// One transaction for a burst of incoming messages. A catch-up brings hundreds of messages in one
// read of the stream; committing each on its own costs a file sync each, so the session opens a
// burst when a message arrives, everything stored until control returns to the event loop goes
// into one transaction, and that transaction commits then.
//
// What must wait for the commit (the delivery receipt of a stored message: the sender forgets a
// message once it is answered) is handed to afterCommit(). If the commit fails, the waiting work
// is dropped: no receipt goes out, and the sender's resend brings the message again.

#include <functional>
#include <vector>

namespace SQLite {
class Database;
}

class VQStoreBurst {
 public:
  static VQStoreBurst& sharedInstance();

  // Opens a transaction on db unless one is open (on db: another connection commits the open one
  // first), and queues its commit for when control returns to the event loop. Null db: nothing.
  void begin(SQLite::Database* db);
  // Runs action once every row stored so far is committed: at once when no burst is open.
  void afterCommit(std::function<void()> action);
  // Commits the open transaction now (the database's close does) and then runs the waiting work.
  // True when nothing was open or the commit succeeded.
  bool commit();
  bool isOpen() const { return db_ != nullptr; }
  int commits() const { return commits_; }

 private:
  VQStoreBurst() = default;
  SQLite::Database* db_ = nullptr;
  std::vector<std::function<void()>> waiting_;
  int generation_ = 0;
  int commits_ = 0;
  int changesAtBegin_ = 0;
};
