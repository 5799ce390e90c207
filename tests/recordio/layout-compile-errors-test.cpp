// What the compiler says to a malformed layout or a statement whose values do
// not suit its layout: each case of layout-misuse.cpp is compiled on its own
// (syntax and constant evaluation only) and must fail with its reason.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "support/test-support.h"

namespace kolvex {
namespace {

using namespace std::chrono_literals;

// Builds a g++ command line for one KOLVEX_MISUSE number and runs it as a child process, so that
// code which must not compile can be tested from a program that does. Both tests go through
// compileMisuse and judge the exit status and the text on stderr. Number 0 must succeed in
// silence, which shows that the flags and include path work; numbers 1 to 11 must fail with given
// fragments in the messages.
test::TimedRun compileMisuse(int number) {
  test::Program compiler;
  compiler.launcher = {"env", "LC_ALL=C"};  // plain quotes in the messages
  compiler.path = KOLVEX_CXX_COMPILER;
  // Split at white space, so a flag that itself holds a blank would arrive as two arguments.
  std::istringstream flags{KOLVEX_CXX_FLAGS};
  for (std::string flag; flags >> flag;) compiler.arguments.push_back(flag);
  // These follow the build's own flags because g++ takes the last -std it is given. With -Werror a
  // mere warning fails the run, so number 0 has to be free of warnings too.
  for (const char *argument : {"-std=c++20", "-fsyntax-only", "-Wall", "-Wextra", "-Wpedantic", "-Werror"})
    compiler.arguments.push_back(argument);
  compiler.arguments.push_back("-I" KOLVEX_SOURCE_ROOT "/src");
  compiler.arguments.push_back("-DKOLVEX_MISUSE=" + std::to_string(number));
  compiler.arguments.push_back(KOLVEX_SOURCE_ROOT "/tests/recordio/layout-misuse.cpp");
  test::TempDir dir;
  return test::runProgramWithin(compiler, dir.path(), "", 300s);
}

TEST(LayoutCompileErrors, CorrectStatementsCompile) {
  test::TimedRun compiled = compileMisuse(0);
  ASSERT_EQ(compiled.startError, "");
  EXPECT_EQ(compiled.run.status, 0) << compiled.run.err;
  EXPECT_EQ(compiled.run.err, "");
}

TEST(LayoutCompileErrors, EachMisuseFailsWithItsReason) {
  struct Case {
    int number;
    const char *what;
    // The fragments are searched for one by one, so their order in the messages does not matter,
    // but each must be there.
    std::vector<std::string> said;  // each somewhere in g++'s messages
  };
  // Constant evaluation cannot call a function that is not constexpr, and g++ prints the refused
  // call with its argument; that is how the reason reaches the messages.
  const std::string kStopped =
      "error: call to non-'constexpr' function 'void kolvex::layoutCheckFailed(const char*)'";
  const Case cases[] = {
      {1, "a group not closed", {kStopped, "\"group not closed\"", "7X, 5(1X, 1P, E12.3"}},
      {2, "an unknown descriptor", {kStopped, "\"unknown edit descriptor\""}},
      {3, "groups nine deep", {kStopped, "\"groups nested deeper than 8\""}},
      {4, "an integer for E12.3",
       {kStopped, "StatementLayout<int>(kolvex::kProgress)", "\"a value of the wrong type for its edit"}},
      {5, "an integer that reversion gives to A1",
       {kStopped, "StatementLayout<int, char [2], int>(kolvex::kEntries)",
        "\"a value of the wrong type for its edit"}},
      {6, "a value for a layout of literals", {kStopped, "\"values for a layout without data edits\""}},
      {7, "a float", {"a formatted write takes std::int32_t, double and text values only"}},
      {8, "a loop statement on integer edits",
       {kStopped, "RealLayout(kolvex::kSizes)", "\"a data edit that does not take a real value\""}},
      {9, "an integer put into a loop statement",
       {"use of deleted function 'void kolvex::RealWrite::put(T) [with T = int]'"}},
      {10, "a record pattern of integer edits",
       {kStopped, "RealLayout(kolvex::kSizes)", "\"a data edit that does not take a real value\""}},
      {11, "a layout that is not constexpr", {"the value of 'kNotConstexpr' is not usable"}},
  };
  for (const Case &c : cases) {
    test::TimedRun compiled = compileMisuse(c.number);
    // A compiler that cannot start ends the test here, since its empty output would say nothing
    // about the remaining cases.
    ASSERT_EQ(compiled.startError, "");
    EXPECT_NE(compiled.run.status, 0) << c.what << " compiled";
    for (const std::string &said : c.said)
      EXPECT_NE(compiled.run.err.find(said), std::string::npos)
          << c.what << ": g++ did not say " << said << "\n" << compiled.run.err;
  }
}

}  // namespace
}  // namespace kolvex
