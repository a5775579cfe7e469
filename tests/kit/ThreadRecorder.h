// The threads that called into an application object, for tests of which thread reads what.
#pragma once

#include <mutex>
#include <set>
#include <thread>

namespace app {

/// Records the calling thread on record(); an application object derives from it and records in
/// the calls it wants to watch. Safe to call from several threads at once.
class ThreadRecorder {
 public:
  void record() const {
    std::lock_guard<std::mutex> guard(m_lock);
    m_threads.insert(std::this_thread::get_id());
  }
  /// The threads recorded since the last call.
  std::set<std::thread::id> takeThreads() const {
    std::lock_guard<std::mutex> guard(m_lock);
    std::set<std::thread::id> threads;
    threads.swap(m_threads);
    return threads;
  }

 private:
  mutable std::mutex m_lock;
  mutable std::set<std::thread::id> m_threads;
};

}  // namespace app
