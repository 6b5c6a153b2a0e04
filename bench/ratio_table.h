// A console reporter that also pairs benchmarks named "<op>/<size>/<side>" and
// prints, after the usual output, one table row per <op>/<size> with the time
// of each side and the ratio of the first side to the second. The table is
// Markdown, so that a run's figures can be pasted as they stand. With
// repetitions, each side's fastest repetition is taken.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

class RatioTable : public benchmark::ConsoleReporter {
 public:
  // `ours` and `theirs` are the side names; the ratio is ours / theirs.
  // `unit` scales seconds for the table (1e6 for microseconds).
  RatioTable(std::string ours, std::string theirs, std::string ratio_title, double unit,
             std::string unit_name)
      : ours_(std::move(ours)),
        theirs_(std::move(theirs)),
        ratio_title_(std::move(ratio_title)),
        unit_(unit),
        unit_name_(std::move(unit_name)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      std::string name = run.benchmark_name();
      // Options that Google Benchmark appends to the name are no side.
      for (const char* suffix : {"/real_time", "/manual_time"}) {
        const std::string s(suffix);
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0)
          name.resize(name.size() - s.size());
      }
      const auto slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const std::string key = name.substr(0, slash);
      const std::string side = name.substr(slash + 1);
      // Seconds per iteration, whatever time unit the benchmark displays in.
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      if (!order_.count(key)) {
        order_[key] = static_cast<int>(keys_.size());
        keys_.push_back(key);
      }
      // Of several repetitions the fastest counts: a slower one was held up
      // by something else on the machine.
      auto keep_least = [](std::map<std::string, double>& m, const std::string& k, double v) {
        const auto it = m.find(k);
        if (it == m.end() || v < it->second) m[k] = v;
      };
      if (side == ours_) keep_least(ours_time_, key, seconds);
      if (side == theirs_) keep_least(theirs_time_, key, seconds);
      // A benchmark may report further times as counters in milliseconds
      // per iteration (the wall clock beside processor time, say); each
      // gets a table of its own.
      for (Extra& extra : extras_) {
        const auto it = run.counters.find(extra.counter);
        if (it == run.counters.end()) continue;
        if (side == ours_) keep_least(extra.ours, key, it->second.value / 1e3);
        if (side == theirs_) keep_least(extra.theirs, key, it->second.value / 1e3);
      }
    }
  }

  // One more table, after the main one, for the counter `counter` (in
  // milliseconds per iteration), headed by `title`.
  void counter_table(std::string counter, std::string title) {
    extras_.push_back(Extra{std::move(counter), std::move(title), {}, {}});
  }

  // Rows in this order of operations, each by size, whatever order the
  // benchmarks ran in.
  void order(std::vector<std::string> ops) { op_order_ = std::move(ops); }
  // The heading of the size column.
  void size_title(std::string title) { size_title_ = std::move(title); }

  void Finalize() override {
    ConsoleReporter::Finalize();
    auto rank = [this](const std::string& key) {
      const auto slash = key.rfind('/');
      const std::string op = key.substr(0, slash);
      const std::string size = slash == std::string::npos ? "" : key.substr(slash + 1);
      long op_rank = static_cast<long>(op_order_.size());
      for (std::size_t i = 0; i < op_order_.size(); ++i)
        if (op_order_[i] == op) op_rank = static_cast<long>(i);
      return std::make_pair(op_rank, std::atol(size.c_str()));
    };
    std::stable_sort(keys_.begin(), keys_.end(),
                     [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
    std::printf("\n| operation | %s | %s | %s (%s) | %s (%s) |\n", size_title_.c_str(),
                ratio_title_.c_str(), ours_.c_str(), unit_name_.c_str(), theirs_.c_str(),
                unit_name_.c_str());
    std::printf("|---|---:|---:|---:|---:|\n");
    for (const std::string& key : keys_) {
      if (!ours_time_.count(key) || !theirs_time_.count(key)) continue;
      const double a = ours_time_[key];
      const double b = theirs_time_[key];
      const auto slash = key.rfind('/');
      const std::string op = slash == std::string::npos ? key : key.substr(0, slash);
      const std::string size = slash == std::string::npos ? "" : key.substr(slash + 1);
      std::printf("| %s | %s | %.2f | %.3f | %.3f |\n", op.c_str(), size.c_str(), a / b,
                  a * unit_, b * unit_);
    }
    for (Extra& extra : extras_) {
      if (extra.ours.empty()) continue;
      std::printf("\n%s\n\n| operation | %s | %s | %s (%s) | %s (%s) |\n", extra.title.c_str(),
                  size_title_.c_str(), ratio_title_.c_str(), ours_.c_str(), unit_name_.c_str(),
                  theirs_.c_str(), unit_name_.c_str());
      std::printf("|---|---:|---:|---:|---:|\n");
      for (const std::string& key : keys_) {
        if (!extra.ours.count(key) || !extra.theirs.count(key)) continue;
        const double a = extra.ours[key];
        const double b = extra.theirs[key];
        const auto slash = key.rfind('/');
        const std::string op = slash == std::string::npos ? key : key.substr(0, slash);
        const std::string size = slash == std::string::npos ? "" : key.substr(slash + 1);
        std::printf("| %s | %s | %.2f | %.3f | %.3f |\n", op.c_str(), size.c_str(), a / b,
                    a * unit_, b * unit_);
      }
    }
    std::fflush(stdout);
  }

 private:
  std::string ours_;
  std::string theirs_;
  std::string ratio_title_;
  double unit_;
  std::string unit_name_;
  std::vector<std::string> op_order_;
  std::string size_title_ = "limbs";
  std::map<std::string, int> order_;
  std::vector<std::string> keys_;
  std::map<std::string, double> ours_time_;
  std::map<std::string, double> theirs_time_;
  struct Extra {
    std::string counter;
    std::string title;
    std::map<std::string, double> ours;
    std::map<std::string, double> theirs;
  };
  std::vector<Extra> extras_ = {Extra{"wall_ms", "Wall clock:", {}, {}}};
};

}  // namespace bench
