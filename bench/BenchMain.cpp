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
  ratios().push_back({label, ours, peer});
}

}  // namespace bench

namespace {

// Console output as usual, plus the real time of every run by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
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
    std::printf("%-44s %12.2f %12.2f %8.3f\n", r.label.c_str(), ours->second * 1e3,
                peer->second * 1e3, ours->second / peer->second);
  }
  return 0;
}
