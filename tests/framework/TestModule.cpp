// Module start and stop, the module's task arena, identity and time stamps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "framework/KxParallel.h"
#include "framework/KxTaskArena.h"
#include "gridlux/KiGridlux.h"
#include "gridlux/KxTimeStamp.h"

namespace test_module {

namespace {

// Other tests of this program may have started the module implicitly; start from stopped.
void stopModule() {
  while (KiGridlux::isInitialized()) KiGridlux::finish();
}

}  // namespace

TEST(Module, InitFinishSequenceCreatesAndDestroysOneArena) {
  stopModule();
  const std::size_t created = KxTaskArena::getCreationCount();
  const std::size_t destroyed = KxTaskArena::getDestructionCount();
  EXPECT_EQ(created, destroyed);
  EXPECT_FALSE(KiGridlux::isInitialized());
  EXPECT_EQ(KxTaskArena::get(), nullptr);

  // An unmatched finish changes nothing.
  KiGridlux::finish();
  EXPECT_FALSE(KiGridlux::isInitialized());
  EXPECT_EQ(KxTaskArena::getDestructionCount(), destroyed);

  KiGridlux::init(nullptr);
  EXPECT_TRUE(KiGridlux::isInitialized());
  EXPECT_EQ(KxTaskArena::getCreationCount(), created + 1);
  ASSERT_NE(KxTaskArena::get(), nullptr);
  tbb::task_arena* first = KxTaskArena::get();

  KiGridlux::init("ignored");
  EXPECT_EQ(KxTaskArena::getCreationCount(), created + 1);
  EXPECT_EQ(KxTaskArena::get(), first);

  KiGridlux::finish();
  EXPECT_TRUE(KiGridlux::isInitialized());
  EXPECT_EQ(KxTaskArena::getDestructionCount(), destroyed);

  KiGridlux::finish();
  EXPECT_FALSE(KiGridlux::isInitialized());
  EXPECT_EQ(KxTaskArena::getDestructionCount(), destroyed + 1);
  EXPECT_EQ(KxTaskArena::get(), nullptr);

  // The cycle repeats with a new arena.
  KiGridlux::init();
  EXPECT_EQ(KxTaskArena::getCreationCount(), created + 2);
  KiGridlux::finish();
  EXPECT_EQ(KxTaskArena::getDestructionCount(), destroyed + 2);
  EXPECT_FALSE(KiGridlux::isInitialized());
}

TEST(Module, ExecuteStartsAStoppedModuleAndRunsInItsArena) {
  stopModule();
  const std::size_t created = KxTaskArena::getCreationCount();
  int sum = 0;
  KxTaskArena::execute([&] { sum = 42; });
  EXPECT_EQ(sum, 42);
  EXPECT_TRUE(KiGridlux::isInitialized());
  EXPECT_EQ(KxTaskArena::getCreationCount(), created + 1);
  // The implicit start counts as one init that the application ends.
  KiGridlux::finish();
  EXPECT_FALSE(KiGridlux::isInitialized());
}

// The start sets the arena's threads running before any extraction, unless loops are serial.
TEST(Module, InitStartsTheArenaThreadsUnlessSerial) {
  stopModule();
  KxParallel::setForceSerial(true);
  KiGridlux::init();
  EXPECT_EQ(KxTaskArena::getStartedThreads(), 0u);
  stopModule();
  KxParallel::setForceSerial(false);
  // The start waits a bounded time for the threads: on a loaded machine the first start may see
  // fewer, and a later start finds those already created.
  std::size_t started = 0;
  std::size_t wanted = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    KiGridlux::init();
    const std::size_t threads = KxTaskArena::getMaxConcurrency();
    wanted = std::min<std::size_t>(threads, 2);
    started = KxTaskArena::getStartedThreads();
    EXPECT_LE(started, threads);
    stopModule();
    if (started >= wanted) break;
  }
  EXPECT_GE(started, wanted);
  KxParallel::clearForceSerial();
}

TEST(Module, ConcurrentInitCreatesOneArena) {
  stopModule();
  const std::size_t created = KxTaskArena::getCreationCount();
  const std::size_t destroyed = KxTaskArena::getDestructionCount();
  constexpr int kThreads = 8;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([] { KiGridlux::init(nullptr); });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(KxTaskArena::getCreationCount(), created + 1);

  threads.clear();
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([] { KiGridlux::finish(); });
  for (std::thread& t : threads) t.join();
  EXPECT_FALSE(KiGridlux::isInitialized());
  EXPECT_EQ(KxTaskArena::getDestructionCount(), destroyed + 1);
}

TEST(Module, Identity) {
  KiGridlux module;
  EXPECT_STREQ(module.getProductName(), "GridluxExtractor");
  EXPECT_STREQ(module.getVersion(), "8.3");
  // Static strings: the same address on every call.
  EXPECT_EQ(module.getProductName(), KiGridlux().getProductName());
}

TEST(TimeStamp, ConsecutiveStampsOnOneThreadIncreaseByOne) {
  const std::size_t a = KxTimeStamp::getTimeStamp();
  const std::size_t b = KxTimeStamp::getTimeStamp();
  const std::size_t c = KxTimeStamp::getTimeStamp();
  EXPECT_EQ(b, a + 1);
  EXPECT_EQ(c, a + 2);
  EXPECT_NE(a, KX_NO_TIME_STAMP);
  EXPECT_EQ(KX_NO_TIME_STAMP, static_cast<std::size_t>(-1));
}

TEST(TimeStamp, ThreadsNeverShareAStamp) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 20000;
  std::vector<std::vector<std::size_t>> taken(kThreads);
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kPerThread; ++i) taken[t].push_back(KxTimeStamp::getTimeStamp());
    });
  }
  go = true;
  for (std::thread& t : threads) t.join();
  std::vector<std::size_t> all;
  for (const auto& v : taken) {
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
    all.insert(all.end(), v.begin(), v.end());
  }
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
}

}  // namespace test_module
