// The study's statistics on values made by hand: the concentration ladder's
// levels and counts, percentiles from the ladder against the exact ones,
// the linear percentile's corner cases, the Wilson interval, and the
// settings' text read back.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "uncertainty/study-setup.h"
#include "uncertainty/study-statistics.h"

namespace kolvex::uncertainty {
namespace {

TEST(Ladder, EachLevelStartsItsCountAndTheLevelsStepByATenthOfADecadeInFour) {
  const Ladder ladder = Ladder::withTop(250.0);
  ASSERT_EQ(ladder.levels.size(), Ladder::kCounts - 1);
  EXPECT_EQ(ladder.level(239), 250.0);
  for (std::size_t k = 1; k < Ladder::kCounts; ++k) {
    const double level = ladder.level(k);
    EXPECT_EQ(ladder.countOf(level), k) << k;
    EXPECT_EQ(ladder.countOf(std::nextafter(level, 0.0)), k - 1) << k;
    if (k + 40 < Ladder::kCounts) {
      EXPECT_NEAR(ladder.level(k + 40) / level, 10.0, 1e-13) << k;
    }
  }
  EXPECT_NEAR(ladder.level(1), 250.0 * std::pow(10.0, -238.0 / 40), 1e-18);
  EXPECT_EQ(ladder.countOf(0.0), 0u);
  EXPECT_EQ(ladder.countOf(-1.0), 0u);
  EXPECT_EQ(ladder.countOf(1e300), Ladder::kCounts - 1);
  EXPECT_EQ(ladder.countOf(std::numeric_limits<double>::infinity()), Ladder::kCounts - 1);
  // A value's representative lies in its own step.
  for (std::size_t k = 1; k + 1 < Ladder::kCounts; ++k) EXPECT_EQ(ladder.countOf(ladder.valueOf(k)), k);
  EXPECT_EQ(ladder.valueOf(0), 0.0);
  EXPECT_EQ(ladder.valueOf(Ladder::kCounts - 1), 250.0);
}

TEST(Ladder, PercentilesFromTheCountsAreWithinHalfAStepOfTheExactOnes) {
  const Ladder ladder = Ladder::withTop(100.0);
  // 999 values spread log-uniformly over five decades below the top, in a
  // scrambled order.
  std::vector<double> values;
  for (int k = 0; k < 999; ++k) values.push_back(100.0 * std::pow(10.0, -5.0 * ((k * 617) % 999) / 999.0));
  std::vector<std::uint32_t> counts(Ladder::kCounts);
  for (double v : values) ++counts[ladder.countOf(v)];
  std::vector<double> sorted = values;
  sortValues(sorted);
  const double halfStep = std::pow(10.0, 1.0 / 80);
  for (double q : {1.0, 5.0, 25.0, 50.0, 75.0, 95.0, 99.0}) {
    const double exact = percentileOfSorted(sorted, q);
    const double fromCounts = ladderPercentile(ladder, counts.data(), values.size(), q);
    EXPECT_LE(fromCounts, exact * halfStep * (1 + 1e-12)) << q;
    EXPECT_GE(fromCounts, exact / halfStep * (1 - 1e-12)) << q;
  }
  // Below the ladder is 0, at or above its top is the top.
  std::vector<std::uint32_t> ends(Ladder::kCounts);
  ends[0] = 3;
  ends[Ladder::kCounts - 1] = 1;
  EXPECT_EQ(ladderPercentile(ladder, ends.data(), 4, 50), 0.0);
  EXPECT_EQ(ladderPercentile(ladder, ends.data(), 4, 100), 100.0);
  EXPECT_NEAR(ladderPercentile(ladder, ends.data(), 4, 95), 85.0, 1e-12);
}

TEST(Percentile, FollowsTheLinearMethodAtItsCorners) {
  const std::vector<double> one{7.5};
  EXPECT_EQ(percentileOfSorted(one, 5), 7.5);
  EXPECT_EQ(percentileOfSorted(one, 95), 7.5);
  const std::vector<double> four{1, 2, 3, 4};
  EXPECT_EQ(percentileOfSorted(four, 50), 2.5);
  EXPECT_EQ(percentileOfSorted(four, 0), 1.0);
  EXPECT_EQ(percentileOfSorted(four, 100), 4.0);
  EXPECT_EQ(percentileOfSorted(four, 25), 1.75);
  std::vector<double> hundredOne;
  for (int k = 100; k >= 0; --k) hundredOne.push_back(k);
  sortValues(hundredOne);
  EXPECT_EQ(percentileOfSorted(hundredOne, 95), 95.0);
  EXPECT_EQ(percentileOfSorted(hundredOne, 5), 5.0);
  // NaN sorts last, as numpy sorts it.
  std::vector<double> withNaN{3, std::nan(""), 1, 2};
  sortValues(withNaN);
  EXPECT_EQ(withNaN[0], 1.0);
  EXPECT_EQ(withNaN[2], 3.0);
  EXPECT_TRUE(std::isnan(withNaN[3]));
}

TEST(Wilson, GivesTheScoreIntervalAndStaysWithinZeroAndOne) {
  // 5 of 20: the score interval is 0.1119 to 0.4687.
  const Proportion p = wilsonProportion(5, 20);
  EXPECT_EQ(p.fraction, 0.25);
  EXPECT_NEAR(p.low, 0.1119, 5e-5);
  EXPECT_NEAR(p.high, 0.4687, 5e-5);
  const Proportion none = wilsonProportion(0, 1000), all = wilsonProportion(1000, 1000);
  EXPECT_EQ(none.low, 0.0);
  EXPECT_GT(none.high, 0.0);
  EXPECT_NEAR(none.high, 1 - all.low, 1e-15);
  EXPECT_EQ(all.high, 1.0);
  // 0 of 1000: the upper end is z^2 / (n + z^2).
  const double z2 = 1.959963984540054 * 1.959963984540054;
  EXPECT_NEAR(none.high, z2 / (1000 + z2), 1e-15);
}

TEST(Settings, ReadBackToTheSameTextAndRefuseADamagedOne) {
  StudySettings s;
  s.parametersName = "my params, v2.txt";
  s.parametersText = "V lognormal 0.1 2\nsettings 5\n";
  s.sampling = Sampling::kSobol;
  s.seed = 18446744073709551615u;
  s.realizations = 12345;
  s.threshold = 0.1 + 0.2;
  s.accurate = false;
  s.domain.z = ZDomain::kFinite;
  s.domain.walls = true;
  s.domain.YLOW = -20.5;
  s.domain.YHIGH = 1e-300;
  s.values = true;
  s.deckHash = fingerprint("deck");
  const std::string text = settingsText(s);
  const StudySettings back = settingsFromText(text, "shard");
  EXPECT_EQ(settingsText(back), text);
  EXPECT_EQ(*back.threshold, 0.1 + 0.2);
  EXPECT_EQ(back.domain.YHIGH, 1e-300);
  EXPECT_EQ(back.seed, s.seed);
  EXPECT_EQ(back.parametersText, s.parametersText);
  std::string damaged = text;
  damaged[text.find("lognormal")] = 'L';
  EXPECT_THROW(settingsFromText(damaged, "shard"), StudyError);
  EXPECT_THROW(settingsFromText(text.substr(0, text.size() - 3), "shard"), StudyError);
}

// A shard's settings are the program's own text: a word that settingsText
// does not write is damage, never read as some default or as part of a
// number.
TEST(Settings, RefuseEveryWordSettingsTextDoesNotWrite) {
  StudySettings s;
  s.parametersName = "p.txt";
  s.parametersText = "V uniform 1 2\n";
  s.threshold = 0.5;
  s.domain.walls = true;
  s.domain.YLOW = -20;
  s.domain.YHIGH = 20;
  const std::string text = settingsText(s);
  ASSERT_NO_THROW(settingsFromText(text, "shard"));
  // Each line that starts with the key replaced by another.
  const struct {
    const char *key, *line;
  } kCases[]{
      {"sampling ", "sampling Sobol"},      {"sampling ", "sampling "},
      {"evaluation ", "evaluation exact"},  {"values ", "values maybe"},
      {"z-domain ", "z-domain 3"},          {"z-domain ", "z-domain 18446744073709551616"},
      {"threshold ", "threshold 3fe0x"},    {"threshold ", "threshold "},
      {"y-domain ", "y-domain c034000000000000"},
      {"y-domain ", "y-domain c034000000000000,"},
      {"y-domain ", "y-domain ,4034000000000000"},
      {"y-domain ", "y-domain c034000000000000;4034000000000000"},
      {"seed ", "seed -1"},                 {"realizations ", "realizations 1e3"},
  };
  for (const auto &c : kCases) {
    const std::size_t at = text.find(std::string{"\n"} + c.key) + 1;
    std::string damaged = text;
    damaged.replace(at, text.find('\n', at) - at, c.line);
    EXPECT_THROW(settingsFromText(damaged, "shard"), StudyError) << c.line;
  }
  // Cut within a sized value's length, before its colon.
  EXPECT_THROW(settingsFromText(text.substr(0, text.find("p.txt") - 2), "shard"), StudyError);
  EXPECT_THROW(settingsFromText(text.substr(0, text.find("\nparameters ") + 13), "shard"), StudyError);
}

}  // namespace
}  // namespace kolvex::uncertainty
