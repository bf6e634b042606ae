#pragma once
// The time of the client as seconds since 1970 (with fraction). Everything that stores or compares
// a time asks this clock, so tests can hold time still or move it by hand.

#include <QDateTime>

class VQClock {
 public:
  virtual ~VQClock() = default;
  virtual double now() const = 0;  // seconds since 1970-01-01 00:00 UTC

  static VQClock& current();
  // Replaces the clock (tests); nullptr restores the system clock. The caller keeps ownership.
  static void setCurrent(VQClock* clock);

  static double nowSeconds() { return current().now(); }
  static QDateTime nowDateTime();
};

class VQSystemClock : public VQClock {
 public:
  double now() const override;
};

class VQManualClock : public VQClock {
 public:
  explicit VQManualClock(double start = 1700000000.0) : now_(start) {}
  double now() const override { return now_; }
  void set(double seconds) { now_ = seconds; }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_;
};
