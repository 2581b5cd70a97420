// Runs every registered benchmark, then prints for each case the ratio of its "/ours" run to
// its "/baseline" run, so figures compare within one run on a noisy machine.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      const std::string name = run.benchmark_name();
      const auto slash = name.rfind('/');
      if (slash == std::string::npos) continue;
      auto& pair = times_[name.substr(0, slash)];
      const std::string side = name.substr(slash + 1);
      if (side == "ours") pair.first = run.GetAdjustedRealTime();
      if (side == "baseline") pair.second = run.GetAdjustedRealTime();
    }
  }

  void PrintRatios() const {
    for (const auto& [name, pair] : times_) {
      if (pair.first > 0 && pair.second > 0) {
        std::printf("ratio %s: ours/baseline = %.2f\n", name.c_str(), pair.first / pair.second);
      }
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;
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
