// The test programs' main: GoogleTest's, and every skipped test seen. Each
// skip writes one line "kolvex-skip: Suite.Name: reason", which CTest counts
// as a skip (SKIP_REGULAR_EXPRESSION, tests/CMakeLists.txt) and
// scripts/test-all lists after each pass. With CI=true a skip of a test that
// tests/allowed-skips.txt does not name fails the program instead
// ("kolvex-skip-refused: ..."): a test that stops running on the CI machine
// is a fault there, not a quiet pass. The file is read where the sources
// are, so the 32-bit programs under qemu-i386 read the same one.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The patterns of tests/allowed-skips.txt, one a line before its reason
// ("Suite.Name  reason", * and ? as in a shell); # starts a comment.
std::vector<std::string> allowedSkips() {
  std::vector<std::string> patterns;
  std::ifstream in(KOLVEX_ALLOWED_SKIPS);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string pattern;
    if (fields >> pattern && pattern[0] != '#') patterns.push_back(pattern);
  }
  return patterns;
}

class SkipsSeen : public ::testing::EmptyTestEventListener {
 public:
  explicit SkipsSeen(bool refuseUnlisted) : refuseUnlisted_(refuseUnlisted), allowed_(allowedSkips()) {}

  bool refused() const { return refused_; }

 private:
  void OnTestStart(const ::testing::TestInfo &) override { reason_.clear(); }

  void OnTestPartResult(const ::testing::TestPartResult &result) override {
    if (result.skipped() && result.message() != nullptr) reason_ = result.message();
  }

  void OnTestEnd(const ::testing::TestInfo &info) override {
    if (!info.result()->Skipped()) return;
    const std::string name = std::string{info.test_suite_name()} + "." + info.name();
    std::string reason = reason_.empty() ? "no reason given" : reason_;
    for (char &c : reason)
      if (c == '\n') c = ' ';
    bool listed = false;
    for (const std::string &pattern : allowed_) listed = listed || ::fnmatch(pattern.c_str(), name.c_str(), 0) == 0;
    if (refuseUnlisted_ && !listed) {
      std::printf("kolvex-skip-refused: %s: %s (CI=true, and tests/allowed-skips.txt does not name it)\n",
                  name.c_str(), reason.c_str());
      refused_ = true;
    } else {
      std::printf("kolvex-skip: %s: %s\n", name.c_str(), reason.c_str());
    }
    std::fflush(stdout);
  }

  bool refuseUnlisted_;
  std::vector<std::string> allowed_;
  std::string reason_;
  bool refused_ = false;
};

}  // namespace

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const char *ci = std::getenv("CI");
  auto *skips = new SkipsSeen(ci != nullptr && std::strcmp(ci, "true") == 0);
  ::testing::UnitTest::GetInstance()->listeners().Append(skips);  // GoogleTest owns it
  const int status = RUN_ALL_TESTS();
  return status != 0 ? status : skips->refused() ? 1 : 0;
}
