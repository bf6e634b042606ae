#pragma once
// A reachability monitor that reports only what the test says.

#include "VQReachability.h"

class ManualReachability : public VQReachability {
 public:
  void startMonitoring(Handler handler) override {
    handler_ = std::move(handler);
    ++starts;
  }
  void stopMonitoring() override { handler_ = nullptr; }
  Status status() const override { return status_; }
  void report(Status s) {
    status_ = s;
    if (handler_) handler_(s);
  }
  int starts = 0;

 private:
  Handler handler_;
  Status status_ = Status::Unknown;
};
