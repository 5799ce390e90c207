// Decks no analyst means to write, through the real program: lines of
// megabytes, nothing but blank lines, binary bytes, numbers of thousands of
// digits, counts at the 32-bit limits, infinities and NaNs reached by the
// arithmetic, and words where numbers belong. Each run must end as a deck of
// its kind ends (a result, a stop message or a run-time error report), in
// time, without a signal, with its memory bounded, and with every file it
// wrote ending on a complete record.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kMiB = 1 << 20;

// The resident memory a run may use besides room for eight copies of its
// deck (a line of 8 MiB peaks near 54 MiB). The program itself needs about
// 3 MiB, under qemu-i386 about 18 MiB; the sanitizer build adds its shadow
// memory and the quarantine of freed blocks.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kBaseKiB = 512 * 1024;
#elif defined(__i386__)
constexpr long kBaseKiB = 64 * 1024;
#else
constexpr long kBaseKiB = 32 * 1024;
#endif

struct HostileCase {
  const char *name;
  std::function<std::string()> deck;
  int status;
  // Standard error: the exact stop message, or for a run-time error the
  // number; a report names unit 55 and the deck.
  std::string message;
};

// The fixture deck with one field replaced; no curves and no grid unless the
// case gives them.
std::string deckWith(const char *field, const std::string &value) {
  Deck deck;
  deck.observations = "0\n";
  deck.distributions = "0\n";
  if (std::strcmp(field, "TITLE") == 0) {
    deck.TITLE = value;
  } else {
    deck.value[field] = value;
  }
  return deck.text();
}

std::string deckWithParts(const std::string &observations, const std::string &distributions,
                          std::function<void(Deck &)> change = [](Deck &) {}) {
  Deck deck;
  deck.observations = observations;
  deck.distributions = distributions;
  change(deck);
  return deck.text();
}

std::string repeated(const std::string &text, std::size_t times) {
  std::string out;
  out.reserve(text.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::string errorReport(int number, const fs::path &deck) {
  const char *text = number == 24   ? "end-of-file during read"
                     : number == 59 ? "list-directed I/O syntax error"
                                    : "input conversion error";
  return "kolvex5i: severe (" + std::to_string(number) + "): " + text + ", unit 55, file " +
         deck.string() + "\r\n";
}

// Text files end on CR LF; the binary file is whole records, each framed by
// the same length before and after.
void expectCompleteRecords(const fs::path &dir) {
  for (const char *extension : {".LST", ".OBS", ".CNF", ".MSH", ".ASC"}) {
    const fs::path path = dir / (std::string("case") + extension);
    if (!fs::exists(path)) continue;
    const std::string text = readFile(path);
    if (text.empty()) continue;
    EXPECT_EQ(text.substr(text.size() - std::min<std::size_t>(2, text.size())), "\r\n") << extension;
  }
  const fs::path ucn = dir / "case.UCN";
  if (!fs::exists(ucn)) return;
  const std::string bytes = readFile(ucn);
  std::size_t at = 0;
  while (at < bytes.size()) {
    ASSERT_GE(bytes.size() - at, 8u) << "a record frame is cut";
    std::uint32_t head, tail;
    std::memcpy(&head, bytes.data() + at, 4);
    ASSERT_GE(bytes.size() - at - 8, head) << "a record is cut";
    std::memcpy(&tail, bytes.data() + at + 4 + head, 4);
    ASSERT_EQ(head, tail);
    at += 8 + std::size_t{head};
  }
}

const std::string kGridOf4 = "0 10 10\n0 10 10\n0 0 1\n";

const HostileCase kCases[] = {
    // Lines of megabytes.
    {"a title line of 8 MiB", [] { return deckWith("TITLE", std::string(8 * kMiB, 'x')); }, 0, ""},
    {"a value after 4 MiB of blanks, then a remark of 4 MiB",
     [] { return deckWith("V", std::string(4 * kMiB, ' ') + "0.1 " + std::string(4 * kMiB, 'r')); }, 0, ""},
    {"a token of 4 Mi digits scaled back to 1",
     [] { return deckWith("V", "1" + std::string(4 * kMiB, '0') + "E-" + std::to_string(4 * kMiB)); }, 0, ""},
    // Nothing to read.
    {"an empty deck", [] { return std::string(); }, 24, ""},
    {"only blank lines", [] { return std::string(100000, '\n'); }, 24, ""},
    {"only blanks, tabs and carriage returns", [] { return repeated(" \t \r\n", 20000); }, 24, ""},
    // Bytes that are no text.
    {"binary bytes where a value belongs", [] { return deckWith("V", "\x01\xff\x80\x7f"); }, 59, ""},
    {"a NUL right after a number", [] { return deckWith("V", std::string("0.1\0", 4)); }, 59, ""},
    {"a NUL before a number", [] { return deckWith("NGAUSS", std::string("\0" "20", 3)); }, 59, ""},
    {"NUL and binary bytes in the title", [] { return deckWith("TITLE", std::string("ab\0\xff\x01" "cd", 7)); }, 0, ""},
    // Numbers of thousands of digits.
    {"5000 nines: beyond the largest double", [] { return deckWith("V", std::string(5000, '9')); }, 64, ""},
    {"5000 digits below the smallest double reads as zero",
     [] { return deckWith("V", "0." + std::string(5000, '0') + "1"); }, 0, ""},
    {"a count of 5000 digits", [] { return deckWith("NGAUSS", "1" + std::string(4999, '0')); }, 64, ""},
    {"an exponent of 5000 digits", [] { return deckWith("V", "1.0E-" + std::string(5000, '9')); }, 0, ""},
    {"a repeat count of 5000 digits", [] { return deckWith("V", std::string(5000, '9') + "*0.1"); }, 0, ""},
    // Counts at the 32-bit limits.
    {"2147483647 observation points: the deck ends first",
     [] { return deckWithParts("2147483647\n50 0 2.5\n60 0 2.5\n", ""); }, 24, ""},
    {"NOBS -2147483648 is no point", [] { return deckWithParts("-2147483648\n", "0\n"); }, 0, ""},
    {"NOBS 2147483648 does not fit", [] { return deckWithParts("2147483648\n", "0\n"); }, 64, ""},
    {"NTIMES 2147483647 with one repeated time",
     [] { return deckWithParts("0\n", "2147483647\n2147483647*5.0\n" + kGridOf4); }, 1,
     "Too many times requested\r\n"},
    {"NTIMES 2147483647, all null values",
     [] { return deckWithParts("0\n", "2147483647\n2147483647*\n" + kGridOf4); }, 1,
     "Too many times requested\r\n"},
    {"NTIMES 2147483647: the deck ends first",
     [] { return deckWithParts("0\n", "2147483647\n1 2 3\n" + kGridOf4); }, 24, ""},
    {"NTIMES -2147483648 is no time", [] { return deckWithParts("0\n", "-2147483648\n"); }, 0, ""},
    {"NTIMES -2147483649 does not fit", [] { return deckWithParts("0\n", "-2147483649\n"); }, 64, ""},
    // Parameters without meaning stop before the first concentration.
    {"R = 0: infinite velocity and dispersion",
     [] { return deckWithParts("1\n50 0 2.5\n0 10 5\n", "1\n500\n" + kGridOf4, [](Deck &d) { d.value["R"] = "0"; }); },
     1, "R must be > 0\r\n"},
    {"R = 0 with V = 0 and DE = 0: not a number",
     [] {
       return deckWithParts("1\n50 0 2.5\n0 10 5\n", "1\n500\n" + kGridOf4, [](Deck &d) {
         d.value["R"] = "0";
         d.value["V"] = "0";
       });
     },
     1, "R must be > 0\r\n"},
    {"DXR = 0: no longitudinal dispersion",
     [] {
       return deckWithParts("2\n0 0 2.5\n50 0 2.5\n0 10 5\n", "1\n500\n" + kGridOf4, [](Deck &d) {
         d.value["ALPHAL"] = "0";
         d.value["DE"] = "0";
       });
     },
     1, "ALPHAL*V + DE must be > 0\r\n"},
    {"R = -1: a negative retardation",
     [] { return deckWithParts("1\n50 0 2.5\n0 10 5\n", "0\n", [](Deck &d) { d.value["R"] = "-1"; }); },
     1, "R must be > 0\r\n"},
    {"R = 0 without curves or grid: the listing alone, as before",
     [] { return deckWithParts("0\n", "0\n", [](Deck &d) { d.value["R"] = "0"; }); }, 0, ""},
    // Infinities and NaNs from the arithmetic: every file written, then a
    // failed run with the count and the first place.
    {"V and ALPHAL of 1E300: NaN at every curve time but the first",
     [] {
       return deckWithParts("1\n50 0 2.5\n0 10 5\n", "0\n", [](Deck &d) {
         d.value["V"] = "1E300";
         d.value["ALPHAL"] = "1E300";
       });
     },
     1,
     "kolvex5i: 2 concentrations written were not finite numbers (NaN or infinity); the first: "
     "case.OBS, observation point 1 (x 50, y 0, z 2.5) at time 5\r\n"},
    {"CO of 1E308: beyond the largest float in the binary layers",
     [] {
       return deckWithParts("0\n", "1\n500\n" + kGridOf4, [](Deck &d) { d.value["CO"] = "1E308"; });
     },
     1,
     "kolvex5i: 4 concentrations written were not finite numbers (NaN or infinity); the first: "
     "case.UCN, node (x 0, y 0, z 0) at time 500\r\n"},
    // Forms no deck uses.
    {"the word Inf", [] { return deckWith("V", "Inf"); }, 59, ""},
    {"the word Infinity with a sign", [] { return deckWith("V", "-Infinity"); }, 59, ""},
    {"the word NaN", [] { return deckWith("ALPHAL", "NaN"); }, 59, ""},
    {"nan in a count", [] { return deckWith("NGAUSS", "nan"); }, 59, ""},
    {"a quoted number", [] { return deckWith("V", "'0.1'"); }, 59, ""},
    {"a double-quoted number", [] { return deckWith("W", "\"20.0\""); }, 59, ""},
    {"a parenthesised pair", [] { return deckWith("V", "(0.1,0.2)"); }, 59, ""},
    {"a truth value", [] { return deckWith("NTERMS", "T"); }, 59, ""},
};

TEST(HostileDecks, EndAsSpecifiedInBoundedMemory) {
  for (const HostileCase &c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string deck = c.deck();
    writeFile(dir / "case.INP", deck);
    TimedRun run = runProgramWithin(builtProgram(), dir.path(), "case\n", 120s);
    ASSERT_EQ(run.startError, "");
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.run.status, c.status);
    if (c.status == 24 || c.status == 59 || c.status == 64) {
      // The report, then one short line that says where in the deck.
      const std::string report = errorReport(c.status, fs::canonical(dir.path()) / "case.INP");
      ASSERT_EQ(run.run.err.substr(0, report.size()), report);
      const std::string place = run.run.err.substr(report.size());
      EXPECT_EQ(place.rfind("kolvex5i: ", 0), 0u) << place;
      EXPECT_NE(place.find("line "), std::string::npos) << place;
      EXPECT_EQ(place.find('\n'), place.size() - 1) << place;
      EXPECT_LT(place.size(), 200u) << place;
    } else {
      EXPECT_EQ(run.run.err, c.message);
    }
    const long boundKiB = kBaseKiB + static_cast<long>(8 * (deck.size() / 1024));
    EXPECT_LT(run.maxResidentKiB, boundKiB) << "KiB resident";
    expectCompleteRecords(dir.path());
  }
}

}  // namespace
}  // namespace kolvex::test
