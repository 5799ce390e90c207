// The parameter file: a complete file read into distributions and
// correlations, and every bad input, with its line and what is wrong.
#include <gtest/gtest.h>

#include "uncertainty/parameter-file.h"

namespace kolvex::uncertainty {
namespace {

// The text mixes what the reader has to accept: a comment line, a blank line, a tab between
// fields, a CR before the line feed and comments after the values.
TEST(ParameterFile, ReadsEveryShapeAndCorrelation) {
  const ParameterFileResult result = readParameterFile(
      "# a study of the sandy site\n"
      "\n"
      "V        lognormal  0.1 2          # MEDIAN GSD\n"
      "ALPHAL\tuniform 5 20\r\n"
      "LAMBDA   loguniform 1e-5 1e-3\n"
      "R        normal     2 0.3 1 3\n"
      "CO       normal     100 +10\n"
      "Z2       triangular 4 5 8\n"
      "correlation V ALPHAL -0.5\n"
      "correlation ALPHAL LAMBDA 0.25   # weak\n",
      "study.txt");
  // An assertion, so that a refused text prints its message and stops here instead of having its
  // distributions indexed below.
  ASSERT_FALSE(result.error) << *result.error;
  const ParameterFile &f = result.file;
  // Names keep the file's order and run parallel to distributions; the correlation lines add none.
  EXPECT_EQ(f.names, (std::vector<std::string>{"V", "ALPHAL", "LAMBDA", "R", "CO", "Z2"}));
  ASSERT_EQ(f.distributions.size(), 6u);
  EXPECT_EQ(f.distributions[0].shape, Shape::kLogNormal);
  // The numbers fill a, b and c in the order written. Exact comparison requires the reader to
  // round a decimal such as 0.1 to the same double as the compiler does.
  EXPECT_EQ(f.distributions[0].a, 0.1);
  EXPECT_EQ(f.distributions[0].b, 2);
  EXPECT_EQ(f.distributions[1].shape, Shape::kUniform);
  EXPECT_EQ(f.distributions[2].shape, Shape::kLogUniform);
  EXPECT_EQ(f.distributions[2].a, 1e-5);
  // The optional third and fourth numbers of a normal set its limits; CO, with two numbers, stays
  // untruncated.
  EXPECT_TRUE(f.distributions[3].truncated);
  EXPECT_EQ(f.distributions[3].low, 1);
  EXPECT_EQ(f.distributions[3].high, 3);
  EXPECT_FALSE(f.distributions[4].truncated);
  // Written "+10" in the file: a leading plus sign is accepted.
  EXPECT_EQ(f.distributions[4].b, 10);
  EXPECT_EQ(f.distributions[5].shape, Shape::kTriangular);
  // A triangular line gives LOW MODE HIGH, so 4 5 8 leaves HIGH in c.
  EXPECT_EQ(f.distributions[5].c, 8);
  ASSERT_EQ(f.correlations.size(), 2u);
  // i and j are positions in names: V is 0, ALPHAL 1 and LAMBDA 2.
  EXPECT_EQ(f.correlations[0].i, 0u);
  EXPECT_EQ(f.correlations[0].j, 1u);
  EXPECT_EQ(f.correlations[0].rho, -0.5);
  EXPECT_EQ(f.correlations[1].i, 1u);
  EXPECT_EQ(f.correlations[1].j, 2u);
}

TEST(ParameterFile, BadInputs) {
  const struct {
    const char *text;
    const char *error;
  } kCases[]{
      {"V uniform 1\n", "p.txt:1: expected \"V uniform LOW HIGH\""},
      {"V uniform 1 2 3\n", "p.txt:1: expected \"V uniform LOW HIGH\""},
      {"V normal 1 2 3\n", "p.txt:1: expected \"V normal MEAN SD [LOW HIGH]\""},
      {"V triangular 1 2\n", "p.txt:1: expected \"V triangular LOW MODE HIGH\""},
      {"V\n", "p.txt:1: expected a distribution after V"},
      {"V uniform 1 x\n", "p.txt:1: \"x\" is not a number"},
      {"V uniform 1 inf\n", "p.txt:1: \"inf\" is not a number"},
      {"V uniform 1,5 2\n", "p.txt:1: \"1,5\" is not a number"},
      {"V gamma 1 2\n", "p.txt:1: unknown distribution \"gamma\": uniform, loguniform, normal, lognormal or triangular"},
      {"# c\nNGAUSS uniform 1 2\n",
       "p.txt:2: unknown name \"NGAUSS\": V, ALPHAL, ALPHATH, ALPHATV, DE, THICK, LAMBDA, R, W, Z1, Z2, CO, GAMMA"},
      {"v uniform 1 2\n", "p.txt:1: unknown name \"v\": V, ALPHAL, ALPHATH, ALPHATV, DE, THICK, LAMBDA, R, W, Z1, Z2, CO, GAMMA"},
      {"V uniform 1 2\nR uniform 1 2\nV normal 1 2\n", "p.txt:3: V is given twice"},
      {"V uniform 2 2\n", "p.txt:1: V: LOW must be below HIGH"},
      {"V uniform 3 2\n", "p.txt:1: V: LOW must be below HIGH"},
      {"V loguniform 0 2\n", "p.txt:1: V: loguniform needs LOW > 0"},
      {"V loguniform -1 2\n", "p.txt:1: V: loguniform needs LOW > 0"},
      {"V normal 1 0\n", "p.txt:1: V: SD must be above 0"},
      {"V normal 1 -1\n", "p.txt:1: V: SD must be above 0"},
      {"V normal 1 1 3 2\n", "p.txt:1: V: LOW must be below HIGH"},
      {"V lognormal 1 1\n", "p.txt:1: V: GSD must be above 1"},
      {"V lognormal 0 2\n", "p.txt:1: V: MEDIAN must be above 0"},
      {"V triangular 1 0.5 2\n", "p.txt:1: V: MODE must lie within [LOW, HIGH]"},
      {"V triangular 1 3 2\n", "p.txt:1: V: MODE must lie within [LOW, HIGH]"},
      {"V triangular 2 2 2\n", "p.txt:1: V: LOW must be below HIGH"},
      {"V uniform 1 2\nR uniform 1 2\ncorrelation V R 1\n", "p.txt:3: RHO must lie strictly between -1 and 1"},
      {"V uniform 1 2\nR uniform 1 2\ncorrelation V R -1.5\n", "p.txt:3: RHO must lie strictly between -1 and 1"},
      {"V uniform 1 2\nR uniform 1 2\ncorrelation V R x\n", "p.txt:3: RHO \"x\" is not a number"},
      {"V uniform 1 2\ncorrelation V R 0.5\nR uniform 1 2\n", "p.txt:2: \"R\" is not varied above this line"},
      {"V uniform 1 2\ncorrelation V V 0.5\n", "p.txt:2: a correlation of V with itself"},
      {"V uniform 1 2\nR uniform 1 2\ncorrelation V R\n", "p.txt:3: expected \"correlation NAME1 NAME2 RHO\""},
      {"V uniform 1 2\nR uniform 1 2\ncorrelation V R 0.5\ncorrelation R V 0.2\n",
       "p.txt:4: the correlation of R and V is given twice"},
      {"V uniform 1 2\nR uniform 1 2\nW uniform 1 2\ncorrelation V R 0.6\ncorrelation R W 0.6\n"
       "correlation V W -0.6\n",
       "p.txt:6: with this correlation the correlation matrix is not positive definite"},
      {"# nothing\n\n", "p.txt: no varied value"},
  };
  for (const auto &c : kCases) {
    const ParameterFileResult result = readParameterFile(c.text, "p.txt");
    // A text wrongly accepted ends the test here, since there would be no message to dereference;
    // a wrong message only fails its own case and the loop goes on.
    ASSERT_TRUE(result.error) << c.text;
    EXPECT_EQ(*result.error, c.error) << c.text;
  }
}

}  // namespace
}  // namespace kolvex::uncertainty
