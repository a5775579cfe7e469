// Module lifecycle: the reference count and the task arena that parallel loops run in.
#include "gridlux/KiGridlux.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>

#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"

namespace {

std::mutex s_moduleMutex;
int s_initRefCount = 0;
std::unique_ptr<tbb::task_arena> s_arena;
std::size_t s_arenaCreations = 0;
std::size_t s_arenaDestructions = 0;
std::size_t s_startedThreads = 0;

// Starts the arena's worker threads: one task per thread of the arena, each waiting (a bounded
// time at most, in case the system gives fewer threads) until every thread holds one, so that the
// first parallel extraction does not pay for creating them; each also allocates once, so that the
// heap gives it the storage of its own it allocates from later. Returns the threads that took
// part: none when loops are serial.
std::size_t startWorkers(tbb::task_arena& arena) {
  if (KxParallel::isSerial()) return 0;
  const int threads = arena.max_concurrency();
  if (threads < 2) return 1;
  std::atomic<int> arrived{0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
  arena.execute([&] {
    tbb::parallel_for(
        0, threads,
        [&](int) {
          void* volatile block = std::malloc(64);
          std::free(block);
          arrived.fetch_add(1, std::memory_order_relaxed);
          while (arrived.load(std::memory_order_relaxed) < threads &&
                 std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        },
        tbb::simple_partitioner());
  });
  return static_cast<std::size_t>(arrived.load());
}

}  // namespace

void KiGridlux::init(const char*) {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  if (s_initRefCount == 0) {
    // Built before the count is raised: an allocation failure leaves the module stopped.
    // Passed by value: the constant has no definition in the TBB library to bind a reference to.
    auto arena = std::make_unique<tbb::task_arena>(static_cast<int>(tbb::task_arena::automatic));
    arena->initialize();
    s_startedThreads = startWorkers(*arena);
    s_arena = std::move(arena);
    ++s_arenaCreations;
  }
  ++s_initRefCount;
}

void KiGridlux::finish() {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  if (s_initRefCount == 0) return;
  --s_initRefCount;
  if (s_initRefCount == 0 && s_arena) {
    s_arena.reset();
    ++s_arenaDestructions;
  }
}

bool KiGridlux::isInitialized() {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  return s_initRefCount > 0;
}

const char* KiGridlux::getProductName() { return "GridluxExtractor"; }

const char* KiGridlux::getVersion() { return "8.3"; }

tbb::task_arena* KxTaskArena::get() {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  return s_arena.get();
}

std::size_t KxTaskArena::getCreationCount() {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  return s_arenaCreations;
}

std::size_t KxTaskArena::getStartedThreads() {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  return s_startedThreads;
}

std::size_t KxTaskArena::getDestructionCount() {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  return s_arenaDestructions;
}
