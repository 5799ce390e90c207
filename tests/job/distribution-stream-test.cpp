// Every node of a distribution time from the shared job reader: in one node
// order whichever file it comes from, the .UCN floats bit for bit, the .ASC
// values as printed, the times in deck order, and a damaged later time found
// only when the reader gets there.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "conformance/case-run.h"
#include "job/job-results.h"
#include "support/test-support.h"
#include "support/text-lines.h"

namespace kolvex::job {
namespace {

namespace fs = std::filesystem;
using test::linesOf;
using test::readFile;
using test::TempDir;
using test::writeFile;

void layOutCase(const fs::path &dir, const std::string &caseName) {
  fs::path from = test::conformance::casesDirectory() / caseName;
  fs::copy_file(from / "deck.INP", dir / "case.INP");
  for (const auto &entry : fs::directory_iterator(from / "expected" / "files"))
    fs::copy_file(entry.path(), dir / entry.path().filename());
}

std::vector<NodeValues> readAll(const OpenedJob &job) {
  DistributionStream stream{*job.distributions, job.grid, job.deck};
  std::vector<NodeValues> times;
  NodeValues time;
  while (stream.next(time)) times.push_back(time);
  EXPECT_FALSE(stream.next(time)) << "a stream past its end stays there";
  return times;
}

// Node (i, j, k) of time n as the files hold it, read with nothing of the
// reader: .UCN's layer record of z index k (layer NZ - k) and row of y index
// j (row NY - j); .ASC's line of the node, x outermost, z innermost.
std::size_t sz(int value) { return static_cast<std::size_t>(value); }

float ucnValue(const std::string &ucn, const Grid &g, int n, int i, int j, int k) {
  const std::size_t header = 4 + 44 + 4, layer = 4 + 4 * sz(g.NX) * sz(g.NY) + 4;
  const std::size_t record = sz(n) * sz(g.NZ) + sz(g.NZ - 1 - k);
  const std::size_t at = record * (header + layer) + header + 4 +
                         4 * (sz(g.NY - 1 - j) * sz(g.NX) + sz(i));
  float value;
  std::memcpy(&value, ucn.data() + at, 4);  // little-endian host
  return value;
}

double ascValue(const std::vector<std::string> &asc, const Grid &g, int n, int i, int j, int k) {
  const std::size_t block = 1 + sz(g.NX) * sz(g.NY) * sz(g.NZ);
  const std::size_t line = sz(n) * block + 1 + (sz(i) * sz(g.NY) + sz(j)) * sz(g.NZ) + sz(k);
  return *parseResultField(std::string_view{asc.at(line)}.substr(46, 13));
}

TEST(DistributionStream, EveryNodeInOneOrderFromEitherFile) {
  // v_mixed_06: ten times, not in increasing order, on 10 x 2 x 5 nodes.
  for (bool withUcn : {true, false}) {
    SCOPED_TRACE(withUcn ? "from .UCN" : "from .ASC");
    TempDir dir;
    layOutCase(dir.path(), "v_mixed_06");
    const std::string ucn = readFile(dir / "case.UCN");
    const std::vector<std::string> asc = linesOf(readFile(dir / "case.ASC"));
    if (!withUcn) fs::remove(dir / "case.UCN");
    OpenedJob job = openJob(dir / "case");
    ASSERT_TRUE(job.distributions.has_value());
    EXPECT_EQ(job.distributions->binary, withUcn);
    EXPECT_EQ(job.distributions->path.filename(), withUcn ? "case.UCN" : "case.ASC");
    const Grid &g = job.grid;
    ASSERT_EQ(g.NX * g.NY * g.NZ, 100);
    std::vector<NodeValues> times = readAll(job);
    ASSERT_EQ(times.size(), 10u);
    int nonzero = 0;
    for (int n = 0; n < 10; ++n) {
      EXPECT_EQ(times[sz(n)].n, n);
      EXPECT_EQ(times[sz(n)].T, job.deck.TIMES[sz(n)]);
      ASSERT_EQ(times[sz(n)].C.size(), 100u);
      for (int k = 0; k < g.NZ; ++k)
        for (int j = 0; j < g.NY; ++j)
          for (int i = 0; i < g.NX; ++i) {
            const double got = times[sz(n)].C[sz(i + g.NX * (j + g.NY * k))];
            const double want = withUcn ? ucnValue(ucn, g, n, i, j, k) : ascValue(asc, g, n, i, j, k);
            EXPECT_EQ(got, want) << "time " << n << ", node " << i << ", " << j << ", " << k;
            // The two files of one run agree to the four printed digits,
            // but for what .UCN flushed to zero: below the smallest normal
            // float.
            const double printed = ascValue(asc, g, n, i, j, k);
            if (withUcn && std::fabs(printed) < FLT_MIN) {
              EXPECT_EQ(got, 0.0);
            } else {
              EXPECT_NEAR(got, printed, 5e-4 * std::fabs(printed));
            }
            nonzero += got != 0;
          }
    }
    EXPECT_GT(nonzero, 100);  // the comparison saw plumes, not only zeros
  }
}

TEST(DistributionStream, ALaterTimeDamagedIsFoundWhenReached) {
  // v_mixed_06's .UCN: 5 layers of 2 records per time, 52 + 88 bytes each;
  // the second time starts at byte 700. A header's layer changed there is
  // not seen while the first time is read.
  TempDir dir;
  layOutCase(dir.path(), "v_mixed_06");
  std::string ucn = readFile(dir / "case.UCN");
  const std::uint32_t layer = 9;
  ucn.replace(700 + 4 + 40, 4, reinterpret_cast<const char *>(&layer), 4);
  writeFile(dir / "case.UCN", ucn);
  OpenedJob job = openJob(dir / "case");
  DistributionStream stream{*job.distributions, job.grid, job.deck};
  NodeValues time;
  ASSERT_TRUE(stream.next(time));
  EXPECT_EQ(time.n, 0);
  try {
    stream.next(time);
    FAIL() << "no error";
  } catch (const JobError &error) {
    EXPECT_STREQ(error.what(),
                 "case.UCN, record 11 (byte 700): a header of 10 columns, 2 rows, layer 9 where the "
                 "deck's grid gives 10 columns, 2 rows, layer 1");
  }
}

}  // namespace
}  // namespace kolvex::job
