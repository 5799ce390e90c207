// The conformance cases' meta.json as the runners read it: texts as bytes
// (\u00XX is the byte XX), counts as whole numbers, and a reason for each
// way a file can be wrong.
#include <gtest/gtest.h>

#include "conformance/case-run.h"
#include "support/test-support.h"

namespace kolvex::test::conformance {
namespace {

// Tests readMeta on meta.json files written to a temporary directory. One test reads a file that
// uses many of the keys and compares the resulting fields; the other feeds a table of wrong files
// and checks that each is refused with a message naming the file and the reason.
TEST(CaseMeta, ReadsTextsAsBytesAndCounts) {
  TempDir dir;
  writeFile(dir / "meta.json", R"({
    "name": "n", "stdin": "caf\u00e9\n\u0000x", "deck": "case.INP",
    "expect": {"exit": 1, "stdout": null,
               "stderr": {"kind": "exact", "text": "tMIN must be >= 0\r\n"},
               "files": {"case.OBS": {"empty": true}, "case.LST": {"lines": 48, "content": "hand/LST"}}}})");
  const CaseMeta meta = readMeta(dir.path());
  // The length is given because the text holds a zero byte: c, a, f, E9, line feed, 0 and x make 7
  // bytes, while a plain literal would end after the fifth.
  EXPECT_EQ(meta.stdinText, std::string("caf\xe9\n\0x", 7));
  EXPECT_EQ(meta.deck, "case.INP");
  EXPECT_EQ(meta.exit, 1);
  // A null "stdout" reads like a missing one: no expectation.
  EXPECT_FALSE(meta.stdoutFile);
  ASSERT_TRUE(meta.stderrExpectation);
  EXPECT_EQ(meta.stderrExpectation->kind, "exact");
  EXPECT_EQ(meta.stderrExpectation->text, "tMIN must be >= 0\r\n");
  ASSERT_EQ(meta.files.size(), 2u);
  EXPECT_EQ(meta.files[0].name, "case.LST");  // sorted by name
  EXPECT_EQ(meta.files[0].lines, 48);
  EXPECT_EQ(meta.files[0].content, "hand/LST");
  EXPECT_EQ(meta.files[1].name, "case.OBS");
  EXPECT_TRUE(meta.files[1].empty);
  EXPECT_FALSE(meta.files[1].absent);
}

TEST(CaseMeta, RefusesWithAReason) {
  // Offset 14 in the third row counts from the opening brace: 11 bytes up to and including the
  // quote before the text, then c, a and f at 11 to 13, then the byte C3.
  const struct {
    const char *json;
    const char *reason;  // part of the message
  } kCases[]{
      {R"({"name": "n"})", "no \"stdin\""},
      {R"({"stdin": "\u0100"})", "beyond \\u00FF"},
      {"{\"stdin\": \"caf\xc3\xa9\"}", "a byte above 0x7F at offset 14"},
      {R"({"stdin": "", "expect": {"exit": 4.5}})", "\"exit\" is no whole number"},
      {R"({"stdin": "", "expect": {"stderr": {"kind": "loud"}}})", "unknown stderr kind \"loud\""},
      {R"({"stdin": "", "expect": {"files": {"a": 1}}})", "\"a\" is no object"},
      {R"({"stdin": "", "expect": [1,]})", "parse error"},
      {R"([1])", "the file is no object"},
  };
  for (const auto &row : kCases) {
    TempDir dir;
    writeFile(dir / "meta.json", row.json);
    try {
      readMeta(dir.path());
      ADD_FAILURE() << row.json << ": read without complaint";
    } catch (const std::runtime_error &e) {
      const std::string message = e.what();
      // rfind from position 0 can match only at the start, so this holds the message to begin with
      // the file's path.
      EXPECT_EQ(message.rfind((dir / "meta.json").string() + ": ", 0), 0u) << message;
      EXPECT_NE(message.find(row.reason), std::string::npos) << row.json << ": " << message;
    }
  }
}

}  // namespace
}  // namespace kolvex::test::conformance
