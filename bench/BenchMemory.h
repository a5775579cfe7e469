// Peak heap use of one run, for the benchmarks' "peak MB" counters.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace bench {

/// Runs f and returns the peak of the bytes allocated through malloc and its siblings during the
/// run, above the bytes in use before it, in MB.
double peakHeapMegabytes(const std::function<void()>& f);

/// Peak resident memory of the process from construction to megabytes(), above the resident
/// memory at construction, in MB (Linux: the constructor returns the free heap to the system and
/// resets the kernel's peak, VmHWM; elsewhere megabytes() is negative). Counts every page that
/// the run touched beyond those already resident, whichever allocator or thread took it.
class PeakResident {
 public:
  PeakResident();
  double megabytes() const;

 private:
  long long m_startKb = -1;
};

/// Peaks of a case's first run in a process of its own, in MB (negative when not measured).
struct FirstRun {
  double residentMb = -1.0;
  double heapMb = -1.0;
};

/// A case's first run: called outside the measure, it prepares what the case has before its loop
/// (meshes, inputs, the peer's grid) and returns the run that is measured.
using FirstRunSetup = std::function<std::function<void()>()>;

/// The option that makes the program measure one first run (firstRunMain) instead of benchmarking.
constexpr const char* kFirstRunOption = "--gridlux_first_run";

/// Registers the first run of the case name.
void addFirstRun(const std::string& name, FirstRunSetup setup);

/// The peaks of the case's first run: this program is run again (/proc/self/exe kFirstRunOption
/// name), so that the setup and one run happen in a fresh process, with no pages, heap or kept
/// arrays left by other cases and no thread pool inherited. Measured once per case and process.
FirstRun measureFirstRun(const std::string& name);

/// Every first run measured so far, by case name.
const std::map<std::string, FirstRun>& firstRuns();

/// The measuring process: sets up the case name, measures its run (PeakResident and
/// peakHeapMegabytes), writes both peaks to stdout and exits; returns 2 when no case has that
/// name.
int firstRunMain(const char* name);

}  // namespace bench
