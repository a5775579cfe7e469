// One object per view and per thread, for views whose const calls hand out a pointer into it.
#pragma once

#include <tbb/enumerable_thread_specific.h>

#include <atomic>
#include <cstdint>

// local() returns the calling thread's T of this instance, default-constructed on the thread's
// first call. Each instance has its own objects, so two views used on one thread never share one.
// A small thread-local table of recent instances answers the common case without the TBB lookup;
// its keys are instance numbers that are never reused, so an entry left by a destroyed instance
// is never matched again. A copy starts with the calling thread's object copied.
template <typename T>
class KxPerThread {
 public:
  KxPerThread() : m_key(nextKey()) {}
  KxPerThread(const KxPerThread& other) : m_key(nextKey()) { local() = other.local(); }
  KxPerThread& operator=(const KxPerThread&) = delete;
  ~KxPerThread() = default;

  T& local() const {
    Slot& slot = t_slots[m_key % kSlots];
    if (slot.key == m_key) return *static_cast<T*>(slot.object);
    T& object = m_objects.local();
    slot.key = m_key;
    slot.object = &object;
    return object;
  }

 private:
  struct Slot {
    std::uint64_t key = 0;
    void* object = nullptr;
  };
  static constexpr std::uint64_t kSlots = 8;

  static std::uint64_t nextKey() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
  }

  static inline thread_local Slot t_slots[kSlots];

  mutable tbb::enumerable_thread_specific<T> m_objects;
  const std::uint64_t m_key;
};
