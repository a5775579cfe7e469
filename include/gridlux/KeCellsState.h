// Whether cells made on first read match the records they are made from.
#pragma once

#include <atomic>
#include <mutex>

// The flag readers test before using the cells, and the mutex under which the cells are made. A
// copy takes the flag and a mutex of its own.
struct KeCellsState {
  KeCellsState() = default;
  KeCellsState(const KeCellsState& other) : ready(other.ready.load(std::memory_order_acquire)) {}
  KeCellsState& operator=(const KeCellsState& other) {
    ready.store(other.ready.load(std::memory_order_acquire), std::memory_order_relaxed);
    return *this;
  }
  std::atomic<bool> ready{true};
  std::mutex mutex;
};
