#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/PoPreferences.h"

namespace {

const char* const kName = "GRIDLUX_TEST_PREFERENCE";

TEST(PoPreferences, ParsesValidValuesAndFallsBackOnAnythingElse) {
  struct Case {
    const char* value;  // null: nothing set
    int asInt;          // with default 7
    bool asBoolTrue;    // with default true
    bool asBoolFalse;   // with default false
  };
  const Case cases[] = {
      {nullptr, 7, true, false},
      {"12", 12, true, true},
      {" -3 ", -3, true, true},
      {"0", 0, false, false},
      {"+5", 5, true, true},
      {"", 7, true, false},
      {"abc", 7, true, false},
      {"12abc", 7, true, false},
      {"1.5", 7, true, false},
      {"99999999999", 7, true, false},
      {"-99999999999", 7, true, false},
      {"TRUE", 7, true, true},
      {"off", 7, false, false},
      {"Yes", 7, true, true},
      {"no", 7, false, false},
      {"2147483647", 2147483647, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "(none)");
    if (c.value != nullptr) PoPreferences::setForTest(kName, c.value);
    EXPECT_EQ(PoPreferences::getInt(kName, 7), c.asInt);
    EXPECT_EQ(PoPreferences::getBool(kName, true), c.asBoolTrue);
    EXPECT_EQ(PoPreferences::getBool(kName, false), c.asBoolFalse);
    PoPreferences::clearForTest(kName);
  }
}

TEST(PoPreferences, EnvironmentAppliesUnlessATestOverridesIt) {
  ASSERT_EQ(setenv(kName, "3", 1), 0);
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 3);
  PoPreferences::setForTest(kName, "5");
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 5);
  PoPreferences::clearForTest(kName);
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 3);
  PoPreferences::setForTest(kName, "5");
  PoPreferences::clearAllForTest();
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 3);
  ASSERT_EQ(unsetenv(kName), 0);
  EXPECT_EQ(PoPreferences::getInt(kName, 7), 7);
  EXPECT_EQ(PoPreferences::getInt(nullptr, 7), 7);
}

TEST(PoPreferences, ReadersAndWritersMayRunOnSeveralThreads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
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
