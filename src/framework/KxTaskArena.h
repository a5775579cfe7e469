// Access to the module's task arena and a thin wrapper that runs parallel loops in it.
#pragma once

#include <cstddef>
#include <utility>

#include <tbb/task_arena.h>

#include "gridlux/KiGridlux.h"

class KxTaskArena {
 public:
  /// The module's arena, or null while the module is stopped.
  static tbb::task_arena* get();
  /// Number of arenas created and destroyed since load (for tests).
  static std::size_t getCreationCount();
  static std::size_t getDestructionCount();
  /// Threads that the start of the module's last arena set running (its workers and the starting
  /// thread), so that a first parallel loop finds them started: 0 when loops were serial then.
  static std::size_t getStartedThreads();
  /// Threads the module's arena may use (the calling thread's arena while the module is stopped).
  static std::size_t getMaxConcurrency() {
    const tbb::task_arena* arena = get();
    return static_cast<std::size_t>(arena != nullptr ? arena->max_concurrency()
                                                     : tbb::this_task_arena::max_concurrency());
  }

  /// Runs f inside the module's arena, starting the module when it is stopped.
  template <typename F>
  static void execute(F&& f) {
    if (!KiGridlux::isInitialized()) KiGridlux::init(nullptr);
    tbb::task_arena* arena = get();
    if (arena) {
      arena->execute(std::forward<F>(f));
    } else {
      f();
    }
  }
};
