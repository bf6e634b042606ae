#pragma once
// A console reporter that also keeps each benchmark's adjusted real time, and the check of one
// ratio between two of them, printed after the figures.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) ns[r.benchmark_name()] = r.GetAdjustedRealTime();
  }
  std::map<std::string, double> ns;
};

inline bool ratio(const RatioReporter& r, const char* label, const char* a, const char* b, double limit) {
  const auto ia = r.ns.find(a), ib = r.ns.find(b);
  if (ia == r.ns.end() || ib == r.ns.end() || ib->second <= 0) return true;  // filtered out
  const double value = ia->second / ib->second;
  const bool ok = value <= limit;
  std::printf("%-52s %6.2f  (limit %.1f)  %s\n", label, value, limit, ok ? "ok" : "TOO SLOW");
  return ok;
}

// A ratio printed as a figure, with no limit.
inline void ratioForTheRecord(const RatioReporter& r, const char* label, const char* a, const char* b) {
  const auto ia = r.ns.find(a), ib = r.ns.find(b);
  if (ia == r.ns.end() || ib == r.ns.end() || ib->second <= 0) return;
  std::printf("%-52s %6.2f  (for the record)\n", label, ia->second / ib->second);
}
