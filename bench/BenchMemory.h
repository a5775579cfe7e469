// Peak heap use of one run, for the benchmarks' "peak MB" counters.
#pragma once

#include <functional>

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

}  // namespace bench
