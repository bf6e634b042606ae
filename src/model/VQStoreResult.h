#pragma once
// What a store operation did with a message: wrote a new row, found the row already there, left a
// kind the store does not keep, or failed (not signed in, or an SQL error, which VQSql logged).
//
// Converts to bool as the operations' older form answered: true only for a new row.

class VQStoreResult {
 public:
  enum Status {
    Stored,     // a new row was written
    Duplicate,  // the message was stored before: nothing written
    Ignored,    // a kind that is never stored (typing, most call signals, ...): nothing written
    Failed,     // not signed in, or the statement failed: nothing written
  };

  constexpr VQStoreResult(Status status = Failed) : status_(status) {}  // NOLINT: implicit by design

  constexpr Status status() const { return status_; }
  constexpr bool stored() const { return status_ == Stored; }
  constexpr bool duplicate() const { return status_ == Duplicate; }
  constexpr bool ignored() const { return status_ == Ignored; }
  constexpr bool failed() const { return status_ == Failed; }
  // Kept, now or before: what a delivery receipt may be sent for.
  constexpr bool isKept() const { return status_ == Stored || status_ == Duplicate; }

  constexpr operator bool() const { return status_ == Stored; }  // NOLINT: the older bool answer

 private:
  Status status_;
};
