// Serial switch of the parallel-loop wrapper.
#include "framework/KxParallel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// -1: follow the environment; 0: parallel; 1: serial.
std::atomic<int> s_forced{-1};
std::atomic<std::size_t> s_minParallelItems{KxParallel::kMinParallelItems};
// Serial scopes alive on this thread.
thread_local int t_serialScopes = 0;

bool serialFromEnvironment() {
  // Evaluated at the first call and kept for the process, so later changes of the variable have no
  // effect. Unset, empty and exactly "0" give false; "00" gives true.
  static const bool serial = [] {
    const char* value = std::getenv("GRIDLUX_SERIAL");
    return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
  }();
  return serial;
}

}  // namespace

bool KxParallel::isSerial() {
  // A scope on this thread wins even over setForceSerial(false); the forced value comes next, and
  // the environment decides only when that is -1.
  if (t_serialScopes > 0) return true;
  const int forced = s_forced.load(std::memory_order_relaxed);
  return forced >= 0 ? forced == 1 : serialFromEnvironment();
}

void KxParallel::setForceSerial(bool serial) {
  s_forced.store(serial ? 1 : 0, std::memory_order_relaxed);
}

std::size_t KxParallel::getMinParallelItems() {
  return s_minParallelItems.load(std::memory_order_relaxed);
}

void KxParallel::setMinParallelItems(std::size_t numItems) {
  s_minParallelItems.store(numItems, std::memory_order_relaxed);
}

void KxParallel::clearForceSerial() { s_forced.store(-1, std::memory_order_relaxed); }

KxParallel::SerialScope::SerialScope(bool serial) : m_serial(serial) {
  // Counted rather than flagged, so that the end of an inner scope leaves the outer one in force.
  if (m_serial) ++t_serialScopes;
}

KxParallel::SerialScope::~SerialScope() {
  if (m_serial) --t_serialScopes;
}
