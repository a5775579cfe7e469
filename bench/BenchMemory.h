// Peak heap use of one run, for the benchmarks' "peak MB" counters.
#pragma once

#include <functional>

namespace bench {

/// Runs f and returns the peak of the bytes allocated through malloc and its siblings during the
/// run, above the bytes in use before it, in MB.
double peakHeapMegabytes(const std::function<void()>& f);

}  // namespace bench
