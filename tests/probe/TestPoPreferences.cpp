// Test overrides of the preferences, and their use from several threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/PoPreferences.h"

namespace test_po_preferences {

namespace {

// Sets overrides by name and reads them back as int and bool, with an environment variable of the
// same name underneath to show which source answers. An override stays in force until it is
// cleared, so both tests end by clearing.
const char* const kName = "GRIDLUX_TEST_PREFERENCE_OVERRIDE";

TEST(PoPreferencesForTest, OverrideIsParsedLikeTheEnvironmentAndTakesItsPlace) {
  const struct {
    const char* value;
    int asInt;   // with default 7
    int asBool;  // -1: the default
  } cases[] = {
      {"12", 12, -1}, {" -3 ", -3, -1}, {"0", 0, 0},  {"1", 1, 1},
      {"abc", 7, -1}, {"", 7, -1},      {"on", 7, 1}, {"NO", 7, 0},
  };
  ASSERT_EQ(setenv(kName, "3", 1), 0);
  for (const auto& c : cases) {
    // A set override hides the variable even when it cannot be parsed: "abc" gives the default 7,
    // not the 3 from the environment.
    PoPreferences::setForTest(kName, c.value);
    EXPECT_EQ(PoPreferences::getInt(kName, 7), c.asInt) << '"' << c.value << '"';
    for (const bool fallback : {false, true}) {
      // Trying both fallbacks tells a parsed bool from a default: "12" follows the fallback, "on"
      // does not.
      EXPECT_EQ(PoPreferences::getBool(kName, fallback), c.asBool < 0 ? fallback : c.asBool == 1)
          << '"' << c.value << '"';
    }
  }
  PoPreferences::clearForTest(kName);
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 3);
  PoPreferences::setForTest(kName, "5");
  PoPreferences::clearAllForTest();
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 3);
  ASSERT_EQ(unsetenv(kName), 0);
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 7);
}

TEST(PoPreferencesForTest, ReadersAndWritersMayRunOnSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      // Four threads share two names, so another thread may overwrite the value before it is read;
      // just its range is certain.
      const std::string name = std::string(kName) + std::to_string(t % 2);
      for (int i = 0; i < 200; ++i) {
        PoPreferences::setForTest(name.c_str(), std::to_string(i).c_str());
        const int value = PoPreferences::getInt(name.c_str(), -1);
        EXPECT_TRUE(value >= 0 && value < 200);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  PoPreferences::clearAllForTest();
}

}  // namespace

}  // namespace test_po_preferences
