// Module lifecycle: the reference count and the task arena that parallel loops run in.
#include "gridlux/KiGridlux.h"

#include <memory>
#include <mutex>

#include "framework/KxTaskArena.h"

namespace {

std::mutex s_moduleMutex;
int s_initRefCount = 0;
std::unique_ptr<tbb::task_arena> s_arena;
std::size_t s_arenaCreations = 0;
std::size_t s_arenaDestructions = 0;

}  // namespace

void KiGridlux::init(const char*) {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  if (s_initRefCount == 0) {
    // Built before the count is raised: an allocation failure leaves the module stopped.
    // Passed by value: the constant has no definition in the TBB library to bind a reference to.
    auto arena = std::make_unique<tbb::task_arena>(static_cast<int>(tbb::task_arena::automatic));
    arena->initialize();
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

std::size_t KxTaskArena::getDestructionCount() {
  std::lock_guard<std::mutex> lock(s_moduleMutex);
  return s_arenaDestructions;
}
