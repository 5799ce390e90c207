// The values --fit takes and their transforms, as the deck table sets them,
// and the refusals of a start the transforms cannot take.
#include "fit/fit-parameters.h"

#include <gtest/gtest.h>

#include <string>

#include "driver/deck-values.h"
#include "job/job-error.h"

namespace kolvex::fit {
namespace {

TEST(FitParameters, EveryFittedValueHasTheTransformOfItsSign) {
  RunInput deck;
  // The start must be above 0 for the logarithm, so each real value gets 2 before any request is
  // made. Entries whose member pointer is null are passed over.
  for (const DeckValue &value : kDeckValues) {
    if (value.real) deck.*(value.real) = 2;
  }
  // The loop runs over the deck table itself, so a value added there is tested without a change
  // here. Only the list of names in the refusal below is written out.
  for (const DeckValue &value : kDeckValues) {
    SCOPED_TRACE(std::string{value.name});
    std::string error;
    const std::optional<FitRequest> request = parseFitRequest(value.name, error);
    if (!value.fitted) {
      EXPECT_FALSE(request);
      EXPECT_EQ(error, "--fit takes a deck value (V, ALPHAL, ALPHATH, ALPHATV, DE, LAMBDA, R, W, Z1, Z2, CO, GAMMA), "
                       "not \"" + std::string{value.name} + "\"");
      continue;
    }
    // A value that may be 0 has no logarithm there, so a request without bounds is refused while
    // it is parsed.
    if (value.sign == DeckSign::kZeroOrMore) {
      EXPECT_FALSE(request);
      EXPECT_NE(error.find("needs bounds"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(request) << error;
    const std::vector<FitValue> values = fitValuesOf({*request}, deck);
    EXPECT_EQ(values[0].transform, value.sign == DeckSign::kPositive ? Transform::kLog : Transform::kIdentity);
    EXPECT_EQ(values[0].start, 2);
  }
}

TEST(FitParameters, StartsTheTransformsCannotTakeAreTheUsersErrors) {
  // ALPHAL is left unset on purpose: its 0 is the start that the second row expects to be refused.
  RunInput deck;
  deck.V = 0.1;
  deck.LAMBDA = 0.02;
  const struct {
    const char *request;
    const char *error;
  } kCases[]{
      {"LAMBDA=0:0.01", "the deck's LAMBDA = 0.02 lies outside --fit LAMBDA=0:0.01 (it must lie strictly inside)"},
      {"ALPHAL", "the deck's ALPHAL = 0 must be > 0 to be fitted without bounds"},
  };
  for (const auto &c : kCases) {
    std::string error;
    const std::optional<FitRequest> request = parseFitRequest(c.request, error);
    // Both requests are well formed. The refusal can only come from fitValuesOf, which sees the
    // deck's start.
    ASSERT_TRUE(request) << error;
    try {
      (void)fitValuesOf({*request}, deck);
      ADD_FAILURE() << c.request;
    } catch (const job::UserError &refused) {
      EXPECT_STREQ(refused.what(), c.error);
    }
  }
}

}  // namespace
}  // namespace kolvex::fit
