// Preferences read from the environment, with the caller's defaults.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/PoPreferences.h"

namespace test_po_preferences {

namespace {

// Drives the int and bool readers through one environment variable, first unset, then set to each
// row of a table, expecting the caller's default whenever the text doesn't parse as the requested
// type.
const char* const kName = "GRIDLUX_TEST_PREFERENCE";

TEST(PoPreferences, EnvironmentOverridesParsedValuesOnly) {
  unsetenv(kName);
  EXPECT_EQ(PoPreferences::getInt(kName, 10), 10);
  EXPECT_TRUE(PoPreferences::getBool(kName, true));
  EXPECT_FALSE(PoPreferences::getBool(kName, false));

  const struct {
    const char* value;
    int asInt;   // with default 7
    int asBool;  // -1: the default
  } cases[] = {
      {"12", 12, -1}, {" -3 ", -3, -1}, {"0", 0, 0},      {"1", 1, 1},
      {"2.5", 7, -1}, {"12abc", 7, -1}, {"", 7, -1},      {"99999999999", 7, -1},
      {"TRUE", 7, 1}, {"off", 7, 0},    {" Yes\n", 7, 1}, {"maybe", 7, -1},
  };
  for (const auto& c : cases) {
    // The final 1 overwrites; with 0 the first row's "12" would stay for all later rows.
    setenv(kName, c.value, 1);
    EXPECT_EQ(PoPreferences::getInt(kName, 7), c.asInt) << '"' << c.value << '"';
    // Both defaults are tried so a parsed value can't pass for the default: "off" gives false
    // twice, "maybe" gives false, then true.
    for (const bool fallback : {false, true}) {
      EXPECT_EQ(PoPreferences::getBool(kName, fallback), c.asBool < 0 ? fallback : c.asBool == 1)
          << '"' << c.value << '"';
    }
  }
  unsetenv(kName);
}

}  // namespace

}  // namespace test_po_preferences
