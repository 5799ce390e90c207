// Result files of whole runs: the shapes of the curve blocks, the order of
// layers and rows in the binary file, times in deck order, values too small
// for a 4-byte float, and a curve count below 1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "driver/deck-fixture.h"
#include "support/test-support.h"

namespace kolvex::test {
namespace {

std::vector<std::string> records(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, at - start));
    start = at + 2;
  }
  EXPECT_EQ(start, text.size()) << "text after the last CR LF";
  return lines;
}

struct BinaryRecord {
  std::string data;
  std::int32_t integer(std::size_t at) const {
    std::int32_t v;
    std::memcpy(&v, data.data() + at, 4);
    return v;
  }
  float real(std::size_t at) const {
    float v;
    std::memcpy(&v, data.data() + at, 4);
    return v;
  }
};

std::vector<BinaryRecord> binaryRecords(const std::string &bytes) {
  std::vector<BinaryRecord> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::uint32_t head, tail;
    std::memcpy(&head, bytes.data() + at, 4);
    EXPECT_LE(at + 8 + head, bytes.size());
    std::memcpy(&tail, bytes.data() + at + 4 + head, 4);
    EXPECT_EQ(head, tail);
    out.push_back({bytes.substr(at + 4, head)});
    at += 8 + head;
  }
  return out;
}

ProgramRun runDeck(const TempDir &dir, const Deck &deck) {
  writeFile(dir / "case.INP", deck.text());
  return runProgram(dir.path(), "case\n");
}

TEST(ResultFiles, CurveBlockShapes) {
  const struct {
    int NOBS;
    std::vector<std::size_t> lengths;
  } cases[] = {
      {1, {33}}, {4, {72}}, {5, {72, 13}}, {9, {72, 65}}, {10, {72, 65, 13}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.NOBS);
    TempDir dir;
    Deck deck;
    deck.observations = std::to_string(c.NOBS) + "\n";
    for (int i = 0; i < c.NOBS; ++i) deck.observations += std::to_string(10 * (i + 1)) + " 0 2.5\n";
    deck.observations += "0 200 100\n";  // three times
    deck.distributions = "0\n";
    ASSERT_EQ(runDeck(dir, deck).status, 0);
    std::vector<std::string> lines = records(readFile(dir / "case.OBS"));
    ASSERT_EQ(lines.size(), 3 * c.lengths.size());
    for (std::size_t n = 0; n < lines.size(); ++n)
      EXPECT_EQ(lines[n].size(), c.lengths[n % c.lengths.size()]) << "line " << n;
    EXPECT_EQ(lines[c.lengths.size()].substr(0, 20), "           1.000E+02");  // second time
  }
}

// A window whose count does not fit the curve loop's counter ends the run at
// the checks: no curve banner, no progress record, .OBS empty.
TEST(ResultFiles, CurveCountBeyondTheCounterWritesNoCurve) {
  TempDir dir;
  Deck deck;
  deck.observations = "1\n50 0 2.5\n0 1.0E300 1.0E-300\n";
  deck.distributions = "0\n";
  ProgramRun run = runDeck(dir, deck);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Too many curve times requested\r\n");
  EXPECT_EQ(readFile(dir / "case.OBS"), "");
  EXPECT_EQ(run.out.find("CALCULATING CONCENTRATIONS FOR BTC"), std::string::npos);
  EXPECT_EQ(run.out.find('+', 1), std::string::npos);
}

// NZ = 3 and NY = 2: layer 1 is the top plane, rows run from the largest y.
// On the source plane (x = 0) the concentration is CO inside the patch and 0
// outside, so every value tells where it came from.
TEST(ResultFiles, LayerAndRowOrder) {
  TempDir dir;
  Deck deck;
  deck.value["W"] = "2.0";   // |y| <= 1
  deck.value["Z1"] = "0.0";  // 0 <= z <= 1
  deck.value["Z2"] = "1.0";
  deck.value["CO"] = "7.0";
  deck.observations = "0\n";
  // Times out of order and repeated; x = 0 and 10 (a second column).
  deck.distributions = "3\n20.0 10.0 20.0\n0 10 10\n0 5 5\n0 2 1\n";
  ASSERT_EQ(runDeck(dir, deck).status, 0);

  std::vector<std::string> asc = records(readFile(dir / "case.ASC"));
  ASSERT_EQ(asc.size(), 3u * (1 + 2 * 2 * 3));
  EXPECT_EQ(asc[0], "           2.000E+01");
  EXPECT_EQ(asc[13], "           1.000E+01");
  EXPECT_EQ(asc[26], "           2.000E+01");
  // x outermost, z innermost; y = 0 before y = 5.
  EXPECT_EQ(asc[1], "           0.000E+00    0.000E+00    0.000E+00    7.000E+00");
  EXPECT_EQ(asc[3], "           0.000E+00    0.000E+00    2.000E+00    0.000E+00");
  EXPECT_EQ(asc[4], "           0.000E+00    5.000E+00    0.000E+00    0.000E+00");

  std::vector<BinaryRecord> ucn = binaryRecords(readFile(dir / "case.UCN"));
  ASSERT_EQ(ucn.size(), 2u * 3 * 3);
  for (int L = 1; L <= 3; ++L) {
    const BinaryRecord &header = ucn[static_cast<std::size_t>(2 * (L - 1))];
    ASSERT_EQ(header.data.size(), 44u);
    EXPECT_EQ(header.integer(0), 1);
    EXPECT_EQ(header.real(12), 20.0f);
    EXPECT_EQ(header.data.substr(16, 16), "CONCENTRATION   ");
    EXPECT_EQ(header.integer(32), 2);  // NX
    EXPECT_EQ(header.integer(36), 2);  // NY
    EXPECT_EQ(header.integer(40), L);
    const BinaryRecord &data = ucn[static_cast<std::size_t>(2 * (L - 1) + 1)];
    ASSERT_EQ(data.data.size(), 16u);
    // Rows: y = 5 first, then y = 0; columns x = 0, 10. Only layer 3
    // (z = 0) at y = 0 and layer 2 (z = 1) at y = 0 lie in the patch.
    bool inPatch = L >= 2;
    EXPECT_EQ(data.real(0), 0.0f) << "y = 5, x = 0";
    EXPECT_EQ(data.real(8), inPatch ? 7.0f : 0.0f) << "y = 0, x = 0, layer " << L;
  }
}

TEST(ResultFiles, ValueBelowTheSmallestNormalFloat) {
  TempDir dir;
  Deck deck;
  deck.value["CO"] = "1.0E-39";
  deck.observations = "0\n";
  deck.distributions = "1\n10.0\n0 0 1\n0 0 1\n0 0 1\n";  // one node on the source plane
  ASSERT_EQ(runDeck(dir, deck).status, 0);
  std::vector<std::string> asc = records(readFile(dir / "case.ASC"));
  ASSERT_EQ(asc.size(), 2u);
  EXPECT_EQ(asc[1].substr(46), "    1.000E-39");
  std::vector<BinaryRecord> ucn = binaryRecords(readFile(dir / "case.UCN"));
  ASSERT_EQ(ucn.size(), 2u);
  ASSERT_EQ(ucn[1].data.size(), 4u);
  EXPECT_EQ(ucn[1].data, std::string(4, '\0'));  // 0.0, not a subnormal float
}

// Arithmetic that overflows makes NaN: .ASC shows it as "NaN", and every NaN
// in .UCN is the one quiet NaN 0x7FC00000 whatever sign or payload the
// arithmetic gave it, so that both builds write the same bits. The run still
// writes every file, then fails with the count and the first place.
TEST(ResultFiles, EveryNaNInTheLayersIsTheOneQuietNaN) {
  TempDir dir;
  Deck deck;
  deck.value["V"] = "1E300";
  deck.value["ALPHAL"] = "1E300";
  deck.observations = "0\n";
  deck.distributions = "1\n500.0\n0.0 20.0 10.0\n-10.0 10.0 10.0\n0.0 5.0 5.0\n";
  const ProgramRun run = runDeck(dir, deck);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "kolvex5i: 12 concentrations written were not finite numbers (NaN or infinity); the "
            "first: case.ASC, node (x 10, y -10, z 0) at time 500\r\n");
  const std::vector<std::string> lines = records(readFile(dir / "case.ASC"));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_EQ(lines[7], "           1.000E+01   -1.000E+01    0.000E+00          NaN");
  int nans = 0;
  for (const BinaryRecord &r : binaryRecords(readFile(dir / "case.UCN"))) {
    if (r.data.size() != 3 * 3 * 4) continue;  // the layer headers
    for (std::size_t at = 0; at < r.data.size(); at += 4) {
      const std::uint32_t bits = static_cast<std::uint32_t>(r.integer(at));
      if (std::isnan(r.real(at))) {
        ++nans;
        EXPECT_EQ(bits, 0x7FC00000u);
      }
    }
  }
  EXPECT_EQ(nans, 12);
}

}  // namespace
}  // namespace kolvex::test
