// The advisory texts on their own: which read a text would fit (checked
// against the free-form reader itself), the question a failed read asks, the
// causes of a run of zeros by their thresholds, and the notes on a JOBID.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "driver/deck-read-hint.h"
#include "driver/run-notes.h"
#include "recordio/free-form-read.h"
#include "support/test-support.h"

namespace kolvex {
namespace {

namespace fs = std::filesystem;

// What the reader itself does with `text` alone on a line: read or not.
bool readerTakes(const std::string &text, ReadKind kind) {
  test::TempDir dir;
  const fs::path path = dir / "TEXT.INP";
  test::writeFile(path, text + "\n");
  InputFile input;
  EXPECT_EQ(input.tryOpen(55, path.string()), 0);
  FreeFormRead read{input};
  double real = 0;
  std::int32_t integer = 0;
  // The type of the variable given to next selects a real or an integer read, so each kind needs
  // its own variable.
  if (kind == kRealRead) {
    read.next(real);
  } else {
    read.next(integer);
  }
  // The outcome of next is not looked at here; a refused item shows up as the error that end
  // returns, so end has to be called before the verdict and before the file is closed.
  const bool taken = !read.end().has_value();
  input.close();
  return taken;
}

// Each text goes through both fitsRead and the reader, so that a hint cannot claim a fit the
// reader would refuse. The rows sit at the edges: 2147483647 is the last integer and 2147483648 is
// only a real, 1.5-3 is an exponent without its letter, a real above the largest double is
// refused, but 1E-999, which is too small, is taken.
TEST(DeckReadHint, FitsAsTheReaderReads) {
  constexpr struct {
    const char *text;
    bool real, integer;
  } kCases[]{
      {"10.0", true, false},       {"12", true, true},          {"-2147483648", true, true},
      {"2147483647", true, true},  {"2147483648", true, false}, {"1.5-3", true, false},
      {"2D0", true, false},        {".5", true, false},         {"5.", true, false},
      {"+7", true, true},          {"1E308", true, false},      {"1.7976931348623157E308", true, false},
      {"1.7976931348623159E308", false, false},                 {"1E999", false, false},
      {"1E-999", true, false},     {"abc", false, false},       {"1e", false, false},
      {"+", false, false},         {"E5", false, false},        {"1.0x", false, false},
      {"twenty", false, false},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(fitsRead(row.text, kRealRead), row.real);
    EXPECT_EQ(fitsRead(row.text, kIntegerRead), row.integer);
    EXPECT_EQ(readerTakes(row.text, kRealRead), row.real);
    EXPECT_EQ(readerTakes(row.text, kIntegerRead), row.integer);
    // Not even a number fits a text read, which keeps titles out of the hints.
    EXPECT_FALSE(fitsRead(row.text, kTextRead));
  }
}

// The text was refused by the current read; before and after are bit masks of the kinds its
// neighbours accept, 0 for no neighbour. A fit only with the read after suggests a missing line, a
// fit only with the one before a repeated line. If it fits both or neither, nothing can be
// concluded and the hint is empty.
TEST(DeckReadHint, QuestionByTheNeighbouringReads) {
  constexpr struct {
    const char *text;
    unsigned before, after;
    const char *want;
  } kCases[]{
      {"10.0", kIntegerRead, kRealRead, "is a line missing above?"},   // NTERMS finds W's value
      {"1.0", kRealRead, kIntegerRead, "is a line repeated above?"},   // NGAUSS finds R's again
      {"0.0", kRealRead, kRealRead | kIntegerRead, ""},                // NOBS: either
      {"twenty", kRealRead, kIntegerRead, ""},                         // fits nothing
      {"V", kTextRead, kRealRead, ""},                                 // a title proves nothing
      {"500.0", kIntegerRead, kRealRead, "is a line missing above?"},  // NTIMES after NOBS 0
      {"500.0", kIntegerRead, 0, ""},                                  // no read after it
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(readHint(row.text, row.before, row.after), row.want);
  }
}

// With V/R = 0.1 the front needs 10 x XOBS time units to reach the point. The decay constants stay
// 0, so a row has only the causes it sets up itself.
RunInput curvesAt(double XOBS, double tMIN, double tMAX, double DELt) {
  RunInput in;
  in.V = 0.1;
  in.R = 1;
  in.CO = 1;
  in.NOBS = 1;
  in.XOBS[0] = XOBS;
  in.tMIN = tMIN;
  in.tMAX = tMAX;
  in.DELt = DELt;
  return in;
}

// All thresholds are strict. Curve times 0, 10, 20 have 10 as first positive time, so GAMMA 5
// gives exactly 50 and no cause, while 5.5 gives 55 and one. The front at 100 needs 100 / 0.1 =
// 1000, just ten times the last time 100, and is no cause either. With no time but 0 nothing is
// reported, however large GAMMA or the distance.
TEST(RunNotes, CausesOfARunOfZeros) {
  const struct {
    const char *name;
    RunInput in;
    std::vector<std::string> want;
  } kCases[]{
      {"GAMMA x t1 just 50: no cause", [] { auto in = curvesAt(0, 0, 20, 10); in.GAMMA = 5; return in; }(), {}},
      {"GAMMA x t1 above 50",
       [] { auto in = curvesAt(0, 0, 20, 10); in.GAMMA = 5.5; return in; }(),
       {"the source has decayed to nothing (exp(-GAMMA t) < 2e-22) before the first time (GAMMA x 10 = 55 > 50)"}},
      {"the first positive time is a distribution time",
       [] {
         // The curves offer only the time 0, so the distribution times decide, and the smallest
         // one counts, not the first listed: 60, not 730.
         auto in = curvesAt(0, 0, 0, 1);
         in.GAMMA = 1;
         in.NTIMES = 2;
         in.TIMES = {730, 60};
         return in;
       }(),
       {"the source has decayed to nothing (exp(-GAMMA t) < 2e-22) before the first time (GAMMA x 60 = 60 > 50)"}},
      {"decay on the way and the front, from the grid's XMIN",
       [] {
         // Without observation points the nearest x is the grid's XMIN. 200 / 0.1 = 2000, so decay
         // gives 0.03 x 2000 = 60 and the front is compared with 10 x 10 = 100: two causes, decay
         // first.
         auto in = curvesAt(0, 0, 0, 1);
         in.NOBS = 0;
         in.NTIMES = 1;
         in.TIMES[0] = 10;
         in.XMIN = 200;
         in.LAMBDA = 0.03;
         return in;
       }(),
       {"decay removes the solute before it reaches any point (LAMBDA x 200/(V/R) = 60 > 50)",
        "the front has not reached any point by the last time (200/(V/R) = 2000 > 10 x 10)"}},
      {"front just at ten times the last time: no cause", curvesAt(100, 0, 100, 50), {}},
      {"only the time 0", [] { auto in = curvesAt(1000, 0, 0, 1); in.GAMMA = 100; return in; }(), {}},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(zeroRunCauses(row.in), row.want);
    const std::vector<std::string> lines = zeroRunLines(row.in);
    // Without a cause there is no warning at all, not even the opening line.
    if (row.want.empty()) {
      EXPECT_TRUE(lines.empty());
    } else {
      // The opening warning and the closing note frame the causes, hence the 2. The ASSERT also
      // protects the access to lines[1] below.
      ASSERT_EQ(lines.size(), row.want.size() + 2);
      EXPECT_EQ(lines.front(), "kolvex5i: warning: every concentration written is 0 or below 1e-30 CO");
      EXPECT_EQ(lines[1], "kolvex5i: warning: " + row.want[0]);
      EXPECT_EQ(lines.back(), "kolvex5i: note: are the decay constants and the times in the same unit?");
    }
  }
}

TEST(RunNotes, JobIdAndRuleTexts) {
  // Trailing blanks are mere padding and give no note, but a leading blank does, because the job's
  // name is then the empty text before it.
  const struct {
    const char *JOBID;
    const char *want;  // "" for none
  } kCases[]{
      {"site 1", "kolvex5i: note: the JOBID \"site 1\" holds a blank: the job is \"site\", the text before it "
                 "(site.INP, site.LST, ...)"},
      {" site", "kolvex5i: note: the JOBID \" site\" holds a blank: the job is \"\", the text before it "
                "(.INP, .LST, ...)"},
      {"site      ", ""},
      {"site", ""},
      {"", ""},
  };
  for (const auto &row : kCases) {
    SCOPED_TRACE(row.JOBID);
    EXPECT_EQ(jobIdBlankNote(row.JOBID).value_or(""), row.want);
  }
  EXPECT_EQ(deckExtensionNote("site.INP").value_or(""), "kolvex5i: note: give the JOBID without .INP");
  // The extension is matched in capitals only, and .INP alone gets no note, as no name would be
  // left without it.
  EXPECT_EQ(deckExtensionNote("site.inp").value_or(""), "");
  EXPECT_EQ(deckExtensionNote(".INP").value_or(""), "");
  EXPECT_EQ(jobIdWithoutExtension("runs/site.INP").value_or("-"), "runs/site");
  // The "-" stands for no result, which an empty string could not be told apart from.
  EXPECT_EQ(jobIdWithoutExtension("site").value_or("-"), "-");
  EXPECT_EQ(missingRuleText(7), "NGAUSS 7 has no Gauss rule: use 4, 5, 6, 10, 15, 20, 60, 104 or 256, or --accurate");
  RunInput in;
  in.NGAUSS = 104;
  in.GAMMA = 2;
  in.LAMBDA = 1;
  // GAMMA 2 above LAMBDA 1 brings notes for the tabulated evaluation only; with both equal to 2
  // there are none.
  EXPECT_EQ(nonFiniteNotes(in, Evaluation::kTabulated).size(), 2u);
  EXPECT_TRUE(nonFiniteNotes(in, Evaluation::kAccurate).empty());
  in.LAMBDA = 2;
  EXPECT_TRUE(nonFiniteNotes(in, Evaluation::kTabulated).empty());
}

}  // namespace
}  // namespace kolvex
