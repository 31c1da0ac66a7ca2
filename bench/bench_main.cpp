// The benchmark program's entry: runs every benchmark as usual, then prints
// each one's time as a ratio to the frame baseline measured in the same run,
// to its nearest peer, and whether the speed goals are met.
//
// Times are CPU time per iteration: on a shared machine they are less skewed
// than wall time by other work. When a benchmark is repeated, the median of
// its repetitions is used.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kFrameBaseline = "BM_BaselineMemsetMemcpy";

// A benchmark and the one it is best compared with.
struct Peer {
  const char* name;
  const char* peer;
};
constexpr const char* kColdBaseline = "BM_BaselineMemsetMemcpyCold";
constexpr const char* kWholePresented = "BM_PresentedBoardFrame/whole";
constexpr std::array<Peer, 15> kPeers{{
    {"BM_Frame/board", "BM_BoardFrameSdlSoftwareRenderer"},
    {"BM_BaselineMemsetMemcpyCold", kFrameBaseline},
    {"BM_PresentedBoardFrame/nothing_changes", kWholePresented},
    {"BM_PresentedBoardFrame/one_die", kWholePresented},
    {"BM_PresentedBoardFrame/roll", kWholePresented},
    {"BM_PresentedBoardFrame/nothing_changes_cold", kColdBaseline},
    {"BM_PresentedBoardFrame/one_die_cold", kColdBaseline},
    {"BM_PresentedBoardFrame/roll_cold", kColdBaseline},
    {"BM_PresentedBoardFrame/whole_cold", kColdBaseline},
    {"BM_AutoRollLongestRun", "BM_RollDiceOnly"},
    {"BM_SkipAnHourOfDraws", "BM_DrawAnHourOneAtATime"},
    {"BM_ReadCommandList1MB/one_line", "BM_ReadFileWhole1MB"},
    {"BM_ReadCommandList1MB/ten_lines", "BM_ReadFileWhole1MB"},
    {"BM_ReadCommandList1MB/short_lines", "BM_ReadFileWhole1MB"},
    {"BM_Frame/title", kFrameBaseline},
}};

// A goal is met when the benchmark's time is below `limit` times the
// reference's time, or below `limit` seconds when there is no reference.
struct Goal {
  const char* name;
  const char* reference;
  double limit;
  const char* wording;
};
constexpr std::array<Goal, 5> kGoals{{
    {"BM_Frame/board", kFrameBaseline, 2.0, "board frame within 2x memset+memcpy of a frame"},
    {"BM_PresentedBoardFrame/nothing_changes", kFrameBaseline, 0.1,
     "a board frame that changes nothing within a tenth of memset+memcpy"},
    {"BM_Frame/board", "BM_BoardFrameSdlSoftwareRenderer", 1.0, "board frame faster than SDL2's software renderer"},
    {"BM_AutoRollLongestRun", nullptr, 0.5e-3, "longest automatic roll under 0.5 ms"},
    {"BM_SkipAnHourOfDraws", nullptr, 10e-6, "an hour of rested frames' draws in one jump under 10 us"},
}};

// The goals are the native program's. The WebAssembly build's own is its
// board frame beside the native one, which scripts/bench-web judges.
#if defined(__EMSCRIPTEN__)
constexpr bool kGoalsJudged = false;
#else
constexpr bool kGoalsJudged = true;
#endif

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) Record(run);
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    PrintRatios();
    PrintGoals();
  }

 private:
  // Seconds per iteration; a median replaces the single runs it sums up.
  void Record(const Run& run) {
    if (run.error_occurred) return;
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !median) return;
    // The name without a fixed iteration count, which some benchmarks set.
    const std::string name = run.run_name.args.empty() ? run.run_name.function_name
                                                       : run.run_name.function_name + "/" + run.run_name.args;
    if (!median && medians_.count(name) != 0) return;
    if (median) medians_[name] = true;
    seconds_[name] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
  }

  const double* Seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? nullptr : &found->second;
  }

  const char* PeerOf(const std::string& name) const {
    for (const Peer& p : kPeers) {
      if (name == p.name) return p.peer;
    }
    return nullptr;
  }

  void PrintRatios() const {
    const double* baseline = Seconds(kFrameBaseline);
    std::printf("\n%-40s %12s %12s   %s\n", "benchmark", "CPU us", "x baseline", "x peer (peer)");
    for (const auto& [name, seconds] : seconds_) {
      std::printf("%-40s %12.1f ", name.c_str(), seconds * 1e6);
      if (baseline != nullptr) {
        std::printf("%12.2f", seconds / *baseline);
      } else {
        std::printf("%12s", "-");
      }
      const char* peer = PeerOf(name);
      if (const double* peerSeconds = peer != nullptr ? Seconds(peer) : nullptr) {
        std::printf("   %.2f (%s)", seconds / *peerSeconds, peer);
      }
      std::printf("\n");
    }
  }

  void PrintGoals() const {
    std::printf("\n");
    if (!kGoalsJudged) {
      std::printf("the goals are the native program's: not judged in WebAssembly\n");
      return;
    }
    for (const Goal& goal : kGoals) PrintGoal(goal);
  }

  void PrintGoal(const Goal& goal) const {
    const double* seconds = Seconds(goal.name);
    const double* reference = goal.reference != nullptr ? Seconds(goal.reference) : nullptr;
    if (seconds == nullptr || (goal.reference != nullptr && reference == nullptr)) {
      std::printf("goal not measured in this run: %s\n", goal.wording);
      return;
    }
    const double measured = reference != nullptr ? *seconds / *reference : *seconds;
    const bool met = measured < goal.limit;
    if (reference != nullptr) {
      std::printf("%s: %s (%.2fx)\n", met ? "goal met" : "GOAL MISSED", goal.wording, measured);
    } else {
      std::printf("%s: %s (%.3f ms)\n", met ? "goal met" : "GOAL MISSED", goal.wording, measured * 1e3);
    }
  }

  std::map<std::string, double> seconds_;
  std::map<std::string, bool> medians_;
};

}  // namespace

// Other programs share the machine's caches and memory, so by default every
// benchmark runs five times, interleaved with the others in random order, and
// the medians are compared. Flags given on the command line come after these
// and win.
constexpr std::array<const char*, 3> kDefaultFlags = {
    "--benchmark_repetitions=5",
    "--benchmark_enable_random_interleaving=true",
    "--benchmark_report_aggregates_only=true",
};

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  for (const char* flag : kDefaultFlags) args.insert(args.begin() + 1, const_cast<char*>(flag));
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
