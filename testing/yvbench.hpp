// The main of a benchmark program that runs our code and a peer side by side:
// after Google Benchmark's usual table it prints, for each pair, the time of
// ours over the peer's and the goal that ratio must meet.
#ifndef YV_YVBENCH_HPP
#define YV_YVBENCH_HPP

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace yvbench {

// One comparison: the full names of two benchmarks (as Google Benchmark
// prints them) and the largest ratio time(ours) / time(peer) that meets the
// goal (0: no goal, shown for comparison). A floor stands in for the peer
// where the peer is the disk. With `peer` empty, `ours` is one benchmark
// that timed both sides in turn (so that both meet the same disk) and left
// the ratio in its counters "ours_us", "peer_us". Where the peer is a
// floor that ours also pays (the disk's sync), `units` is the count of
// commands or lines in one iteration, and the table adds what ours takes
// beyond the floor per unit: its own time, which does not depend on the disk.
struct Ratio {
  std::string what;
  std::string ours;
  std::string peer;
  double limit;
  double units = 0;
};

// A fresh folder for the files a benchmark writes, under the working
// directory (so that a floor and the code it bounds meet the same disk),
// removed at the end.
class Folder {
 public:
  Folder() {
    char name[] = "yvbench.XXXXXX";
    if (::mkdtemp(name) != nullptr) path_ = std::filesystem::absolute(name).string();
  }
  ~Folder() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Times two sides in turn, so that both meet the machine as it is at that
// moment (the disk, the heap the other side left), and leaves their means
// per iteration in the counters "ours_us" and "peer_us" that a Ratio with
// an empty `peer` reads.
class Turns {
 public:
  template <typename F>
  void ours(F&& f) {
    ours_ += time(f);
  }
  template <typename F>
  void peer(F&& f) {
    peer_ += time(f);
  }
  // Both sides once, the one that goes first changing every call, so that
  // neither always meets what the other left.
  template <typename F, typename G>
  void alternate(F&& o, G&& p) {
    if (ours_first_) {
      ours(o);
      peer(p);
    } else {
      peer(p);
      ours(o);
    }
    ours_first_ = !ours_first_;
  }
  void count(benchmark::State& st) const {
    const double n = static_cast<double>(st.iterations());
    st.counters["ours_us"] = ours_ * 1e6 / n;
    st.counters["peer_us"] = peer_ * 1e6 / n;
  }

 private:
  template <typename F>
  static double time(F&& f) {
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  double ours_ = 0, peer_ = 0;
  bool ours_first_ = true;
};

class Collector : public benchmark::ConsoleReporter {
 public:
  // With repetitions the median stands for the benchmark (disk timings on a
  // shared machine wander); without, its one run.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.iterations <= 0) continue;
      const double s = r.real_accumulated_time / static_cast<double>(r.iterations);
      const bool mediana = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const std::string nome = mediana ? r.run_name.str() : r.benchmark_name();
      if (!mediana && (r.run_type != Run::RT_Iteration || medians_.count(nome) != 0)) continue;
      if (mediana) medians_.insert(nome);
      seconds_[nome] = s;
      for (const char* c : {"ours_us", "peer_us"}) {
        auto it = r.counters.find(c);
        if (it != r.counters.end()) seconds_[nome + "|" + c] = it->second.value * 1e-6;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Seconds per iteration; negative when the benchmark did not run.
  double seconds(const std::string& name) const {
    auto it = seconds_.find(name);
    return it == seconds_.end() ? -1 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
  std::set<std::string> medians_;
};

// Runs the benchmarks named on the command line (all by default) and prints
// the ratios whose two sides ran. Answers 0; the goals are reported, not
// enforced, since one run on a shared machine is no verdict.
inline int run(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Collector c;
  benchmark::RunSpecifiedBenchmarks(&c);
  benchmark::Shutdown();
  std::printf("\n%-48s %12s %12s %8s %12s %8s\n", "ratio (time ours / time peer)", "ours", "peer", "ratio",
              "own/unit", "goal");
  for (const Ratio& r : ratios) {
    const bool par = r.peer.empty();
    const double a = c.seconds(par ? r.ours + "|ours_us" : r.ours), b = c.seconds(par ? r.ours + "|peer_us" : r.peer);
    if (a < 0 || b <= 0) continue;
    char proprio[32] = "-";
    if (r.units > 0) std::snprintf(proprio, sizeof proprio, "%.1fus", (a - b) * 1e6 / r.units);
    std::printf("%-48s %10.3fus %10.3fus %8.2f %12s", r.what.c_str(), a * 1e6, b * 1e6, a / b, proprio);
    if (r.limit <= 0)  // shown for comparison, no goal
      std::printf(" %8s\n", "-");
    else
      std::printf(" %6s%.2f %s\n", "<=", r.limit, a / b <= r.limit ? "met" : "MISSED");
  }
  return 0;
}

}  // namespace yvbench

#endif
