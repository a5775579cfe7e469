// Process-wide modification counter from which every changing object takes its stamps.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "gridlux/Export.h"

/// The one modification counter of the process. Larger stamps are later.
/// SIZE_MAX is never handed out in practice and stands for an absent or unrecorded stamp.
/// Thread-safe: two threads never receive the same stamp.
class GRIDLUX_API KxTimeStamp {
 public:
  /// Returns the next stamp; the first of a process is 0.
  static std::size_t getTimeStamp() { return s_timeStamp.fetch_add(1, std::memory_order_relaxed); }

  KxTimeStamp& operator=(const KxTimeStamp&) { return *this; }

 private:
  static std::atomic<std::size_t> s_timeStamp;
};

/// The stamp of an absent input or of a stamp never recorded.
constexpr std::size_t KX_NO_TIME_STAMP = SIZE_MAX;
