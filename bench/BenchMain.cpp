// Benchmark driver: runs the registered benchmarks, then prints each Gridlux time beside its
// peer's time measured in the same run, with their ratio.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchRatios.h"

namespace bench {

std::vector<Ratio>& ratios() {
  static std::vector<Ratio> list;
  return list;
}

void addRatio(const std::string& label, const std::string& ours, const std::string& peer) {
  ratios().push_back({label, ours, peer, false});
}

void addRatioPerItem(const std::string& label, const std::string& ours, const std::string& peer) {
  ratios().push_back({label, ours, peer, true});
}

}  // namespace bench

namespace {

// Console output as usual, plus the real time of every run by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  std::map<std::string, double> items;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds[run.run_name.function_name] =
            run.real_accumulated_time / static_cast<double>(run.iterations);
        const auto counter = run.counters.find("items");
        if (counter != run.counters.end()) items[run.run_name.function_name] = counter->second;
      }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  bool header = false;
  for (const bench::Ratio& r : bench::ratios()) {
    auto ours = reporter.seconds.find(r.ours);
    auto peer = reporter.seconds.find(r.peer);
    if (ours == reporter.seconds.end() || peer == reporter.seconds.end()) continue;
    if (!header) {
      std::printf("\n%-44s %12s %12s %8s\n", "comparison", "gridlux ms", "peer ms", "ratio");
      header = true;
    }
    double a = ours->second, b = peer->second;
    if (r.perItem) {
      const auto na = reporter.items.find(r.ours), nb = reporter.items.find(r.peer);
      if (na == reporter.items.end() || nb == reporter.items.end()) continue;
      a /= na->second;
      b /= nb->second;
      std::printf("%-44s %10.1fns %10.1fns %8.3f  (per item)\n", r.label.c_str(), a * 1e9, b * 1e9,
                  a / b);
      continue;
    }
    std::printf("%-44s %12.2f %12.2f %8.3f\n", r.label.c_str(), a * 1e3, b * 1e3, a / b);
  }
  return 0;
}
