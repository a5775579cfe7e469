// Module start and stop (reference counted) and the library's identity.
#pragma once

#include "gridlux/Export.h"

/// Reference-counted start and stop of the library. The first init creates the task
/// scheduler on which parallel extractions run; the finish that brings the count back to 0
/// destroys it. Thread-safe.
class GRIDLUX_API KiGridlux {
 public:
  /// Counts one start; the first creates the scheduler. The argument has no effect (may be null).
  static void init(const char* unused = nullptr);
  /// Counts one stop; an unmatched finish does nothing.
  static void finish();
  /// True while more init calls than finish calls have been made.
  static bool isInitialized();

  /// "GridluxExtractor"; a static string, not to be freed.
  const char* getProductName();
  /// "8.3"; a static string, not to be freed.
  const char* getVersion();

  KiGridlux& operator=(const KiGridlux&) { return *this; }
};
