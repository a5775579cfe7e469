// The first stamps of a process are 0, 1, 2: run as its own program, linked against the shared
// library as an application is, so that nothing takes a stamp before the test does.
#include <gtest/gtest.h>

#include "gridlux/KxTimeStamp.h"

TEST(FirstStamps, StartAtZero) {
  EXPECT_EQ(KxTimeStamp::getTimeStamp(), 0u);
  EXPECT_EQ(KxTimeStamp::getTimeStamp(), 1u);
  EXPECT_EQ(KxTimeStamp::getTimeStamp(), 2u);
}
