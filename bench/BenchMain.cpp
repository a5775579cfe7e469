// Benchmark driver: runs the registered benchmarks, then prints for every case its wall time and
// the threads it kept busy (process CPU time over wall time), warns about parallel cases that
// kept fewer than half of the cores busy, and prints each Gridlux time beside the peer's time
// measured in the same run (the fastest of the peer's filters for the job), with their ratio.
// With --benchmark_out it adds to the JSON context the load average after the run and the
// comparisons, for bench/benchmarks_table.py.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchRatios.h"
#include "BenchSweep.h"
#include "Peer.h"
#include "gridlux/KiGridlux.h"

namespace bench {

std::vector<Ratio>& ratios() {
  static std::vector<Ratio> list;
  return list;
}

std::set<std::string>& parallelCases() {
  static std::set<std::string> names;
  return names;
}

void addRatio(const std::string& label, const std::string& ours, const std::string& peer) {
  ratios().push_back({label, ours, {peer}, false, false});
}

void addRatioFastest(const std::string& label, const std::string& ours,
                     const std::vector<std::string>& peers) {
  ratios().push_back({label, ours, peers, false, false});
}

void addRatioPerItem(const std::string& label, const std::string& ours, const std::string& peer) {
  ratios().push_back({label, ours, {peer}, true, false});
}

void addRatioMemory(const std::string& label, const std::string& ours, const std::string& peer) {
  ratios().push_back({label, ours, {peer}, false, true});
}

void addParallelCase(const std::string& name) { parallelCases().insert(name); }

}  // namespace bench

namespace {

struct Times {
  double wall = 0.0;  // seconds per iteration, the mean over repetitions
  double cpu = 0.0;   // process CPU seconds per iteration, the mean over repetitions
  int repetitions = 0;
  double threads() const { return wall > 0.0 ? cpu / wall : 0.0; }
};

// Console output as usual, plus the wall and CPU time of every run by benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  std::vector<std::string> order;
  std::map<std::string, Times> times;
  std::map<std::string, double> items;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred) continue;
      const std::string& name = run.run_name.function_name;
      if (times.count(name) == 0) order.push_back(name);
      const auto iterations = static_cast<double>(run.iterations);
      Times& t = times[name];
      const double n = t.repetitions;
      t.wall = (t.wall * n + run.real_accumulated_time / iterations) / (n + 1);
      t.cpu = (t.cpu * n + run.cpu_accumulated_time / iterations) / (n + 1);
      ++t.repetitions;
      const auto counter = run.counters.find("items");
      if (counter != run.counters.end()) items[name] = counter->second;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// The cores this process may run on (its affinity mask), which may be fewer than the machine's.
int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

// The first line of a file, or "" when it cannot be read.
std::string firstLine(const char* path, const char* prefix = "") {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(prefix, 0) == 0) return line;
  return std::string();
}

std::string cpuModel() {
  const std::string line = firstLine("/proc/cpuinfo", "model name");
  const std::size_t colon = line.find(':');
  return colon == std::string::npos ? line : line.substr(colon + 2);
}

// The value of a --name=value argument, or "".
std::string argument(int argc, char** argv, const std::string& name) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  return std::string();
}

// Context entries beside Google Benchmark's own: the cores, the peer, the CPU model and the load
// average before the run.
void addContext(int cores) {
  benchmark::AddCustomContext("usable cores", std::to_string(cores));
#ifdef GRIDLUX_BENCH_HAS_VTK
  benchmark::AddCustomContext("peer", peer::describe());
#endif
  benchmark::AddCustomContext("cpu model", cpuModel());
  benchmark::AddCustomContext("load before", firstLine("/proc/loadavg"));
}

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The comparisons of the cases that ran, as a JSON array of {"label", "gridlux", "peers"} (the
// peer cases, of which the fastest that ran is the reference).
std::string ratiosJson(const RecordingReporter& reporter) {
  std::string out = "[";
  for (const bench::Ratio& r : bench::ratios()) {
    if (r.memory || r.perItem || reporter.times.count(r.ours) == 0) continue;
    out += std::string(out.size() > 1 ? "," : "") + "\n      {\"label\": " + quoted(r.label) +
           ", \"gridlux\": " + quoted(r.ours) + ", \"peers\": [";
    for (std::size_t i = 0; i < r.peers.size(); ++i) out += (i ? ", " : "") + quoted(r.peers[i]);
    out += "]}";
  }
  return out + "]";
}

// Adds to the context of the JSON output at path the load average after the run ("load after")
// and the comparisons ("ratios"), for bench/benchmarks_table.py.
void completeJson(const std::string& path, const RecordingReporter& reporter) {
  std::ifstream in(path);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  std::string json = text.str();
  const std::string key = "\"context\": {";
  const std::size_t at = json.find(key);
  if (at == std::string::npos) return;
  json.insert(at + key.size(), "\n    \"load after\": " + quoted(firstLine("/proc/loadavg")) +
                                   ",\n    \"ratios\": " + ratiosJson(reporter) + ",");
  std::ofstream(path) << json;
}

void printThreads(const RecordingReporter& reporter, int cores) {
  std::printf("\n%-46s %10s %8s\n", "case", "wall ms", "threads");
  std::vector<std::string> idle;
  for (const std::string& name : reporter.order) {
    const Times& t = reporter.times.at(name);
    const bool parallel = bench::parallelCases().count(name) != 0;
    std::printf("%-46s %10.2f %8.1f%s\n", name.c_str(), t.wall * 1e3, t.threads(),
                parallel ? "  (parallel)" : "");
    if (parallel && cores > 1 && t.threads() < 0.5 * cores) idle.push_back(name);
  }
  for (const std::string& name : idle) {
    std::printf("warning: %s is parallel but kept %.1f of %d cores busy\n", name.c_str(),
                reporter.times.at(name).threads(), cores);
  }
}

// The fastest of a ratio's peer cases that ran, or null.
const std::string* fastestPeer(const RecordingReporter& reporter, const bench::Ratio& r) {
  const std::string* best = nullptr;
  for (const std::string& p : r.peers) {
    auto t = reporter.times.find(p);
    if (t != reporter.times.end() && (!best || t->second.wall < reporter.times.at(*best).wall))
      best = &p;
  }
  return best;
}

void printRatio(const RecordingReporter& reporter, const bench::Ratio& r, const Times& ours,
                const std::string& peerName) {
  const Times& peer = reporter.times.at(peerName);
  if (r.perItem) {
    const auto na = reporter.items.find(r.ours), nb = reporter.items.find(peerName);
    if (na == reporter.items.end() || nb == reporter.items.end()) return;
    const double a = ours.wall / na->second, b = peer.wall / nb->second;
    std::printf("%-56s %8.1fns %7.1f %8.1fns %7.1f %7.3f  (per item)\n", r.label.c_str(), a * 1e9,
                ours.threads(), b * 1e9, peer.threads(), a / b);
    return;
  }
  std::printf("%-56s %10.2f %7.1f %10.2f %7.1f %7.3f", r.label.c_str(), ours.wall * 1e3,
              ours.threads(), peer.wall * 1e3, peer.threads(), ours.wall / peer.wall);
  if (r.peers.size() > 1) std::printf("  (%s)", peerName.substr(peerName.rfind('/') + 1).c_str());
  std::printf("\n");
}

void printRatios(const RecordingReporter& reporter) {
  bool header = false;
  for (const bench::Ratio& r : bench::ratios()) {
    if (r.memory) continue;
    auto ours = reporter.times.find(r.ours);
    const std::string* peer = fastestPeer(reporter, r);
    if (ours == reporter.times.end() || peer == nullptr) continue;
    if (!header) {
      std::printf("\n%-56s %10s %7s %10s %7s %7s\n", "comparison", "gridlux ms", "threads",
                  "peer ms", "threads", "ratio");
      header = true;
    }
    printRatio(reporter, r, ours->second, *peer);
  }
}

// Peaks of first runs, each in a process of its own.
void printFirstRunPeaks() {
  bool header = false;
  const std::map<std::string, bench::FirstRun>& first = bench::firstRuns();
  for (const bench::Ratio& r : bench::ratios()) {
    if (!r.memory) continue;
    auto ours = first.find(r.ours);
    auto peer = first.find(r.peers.front());
    if (ours == first.end() || peer == first.end() || ours->second.residentMb < 0 ||
        peer->second.residentMb < 0)
      continue;
    if (!header) {
      std::printf("\n%-56s %12s %10s %7s %12s %10s\n", "first run, peak MB", "gridlux RSS",
                  "peer RSS", "ratio", "gridlux heap", "peer heap");
      header = true;
    }
    std::printf("%-56s %12.1f %10.1f %7.3f %12.1f %10.1f\n", r.label.c_str(),
                ours->second.residentMb, peer->second.residentMb,
                ours->second.residentMb / peer->second.residentMb, ours->second.heapMb,
                peer->second.heapMb);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A process of its own for one case's first run (BenchMemory.h), before any thread pool exists.
  if (argc == 3 && std::strcmp(argv[1], bench::kFirstRunOption) == 0)
    return bench::firstRunMain(argv[2]);
  // The size sweep is registered only when the filter names it, so a default run leaves it out.
  if (argument(argc, argv, "benchmark_filter").find("sweep") != std::string::npos)
    bench::registerSweep();
  const std::string out = argument(argc, argv, "benchmark_out");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const int cores = usableCores();
  addContext(cores);
  // Started once, as an application starts the module before its extractions: the first run of
  // the process's first case then times the extractor, not the start of the module's threads.
  KiGridlux::init();
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  KiGridlux::finish();
  if (!out.empty()) completeJson(out, reporter);
  if (reporter.order.empty()) return 0;
  printThreads(reporter, cores);
  printRatios(reporter);
  printFirstRunPeaks();
  return 0;
}
