// Two skips for skips-seen-test.sh: one that allowed-skips.txt names, one
// that it does not.
#include <gtest/gtest.h>

TEST(SkipProbe, AListedSkip) { GTEST_SKIP() << "named in allowed-skips.txt"; }

TEST(SkipProbe, AnUnlistedSkip) { GTEST_SKIP() << "named nowhere"; }

TEST(SkipProbe, Runs) { EXPECT_EQ(1 + 1, 2); }
