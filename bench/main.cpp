// Runs every registered benchmark, then prints for each case the ratio of its "/ours" run to
// its "/baseline" run, and of each counter both sides report, so figures compare within one run
// on a noisy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ratios.h"

namespace {

struct Side {
  double time = 0;
  bool counters_only = false;
  std::map<std::string, double> counters;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // The function name alone: the full name may go on with "/iterations:1/manual_time".
      const std::string& name = run.run_name.function_name;
      const auto slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      const std::string side_name = name.substr(slash + 1);
      if (side_name != "ours" && side_name != "baseline") continue;
      auto& pair = cases_[name.substr(0, slash)];
      Side& side = side_name == "ours" ? pair.first : pair.second;
      side.time = run.GetAdjustedRealTime();
      side.counters_only = run.report_label == kCountersOnly;
      // A rate (bytes per second) says what the time ratio says, the other way round.
      for (const auto& [counter, value] : run.counters) {
        if ((value.flags & benchmark::Counter::kIsRate) == 0) side.counters[counter] = value;
      }
    }
  }

  void PrintRatios() const {
    for (const auto& [name, pair] : cases_) {
      const auto& [ours, baseline] = pair;
      if (!ours.counters_only && !baseline.counters_only && ours.time > 0 && baseline.time > 0) {
        std::printf("ratio %s: ours/baseline = %.2f\n", name.c_str(), ours.time / baseline.time);
      }
      for (const auto& [counter, value] : ours.counters) {
        const auto other = baseline.counters.find(counter);
        if (other == baseline.counters.end() || value <= 0 || other->second <= 0) continue;
        std::printf("ratio %s %s: ours/baseline = %.2f\n", name.c_str(), counter.c_str(), value / other->second);
      }
    }
  }

 private:
  std::map<std::string, std::pair<Side, Side>> cases_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
