// JOBID-mc.nc read back by xarray (Debian python3-xarray, CF decoding as an
// analyst opens it): every dimension, coordinate, value and attribute of a
// small study made by hand, with and without a threshold.
#include "uncertainty/study-netcdf.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "netcdf/time-axis.h"

#include "job/replacing-file.h"
#include "support/test-support.h"

namespace kolvex::uncertainty {
namespace {

using test::TempDir;

// Prints the file as lines the test compares: doubles as float.hex() (exact),
// attribute values with their numpy type, so a double written as a float or
// an int written as a double shows.
constexpr const char *kDumpScript = R"(
import sys
import numpy as np
import xarray as xr

def typed(v):
    if isinstance(v, str):
        return "str " + v
    if isinstance(v, np.floating):
        return type(v).__name__ + " " + float(v).hex()
    return type(v).__name__ + " " + str(int(v))

ds = xr.open_dataset(sys.argv[1], decode_times=False)
for name, size in ds.sizes.items():
    print("dim", name, size)
for name, value in ds.attrs.items():
    print("global", name, typed(value))
for name, var in ds.variables.items():
    print("var", name, var.dtype, ",".join(var.dims))
    for a, value in var.attrs.items():
        print("attr", name, a, typed(value))
    # CF decoding takes the coordinates attribute into the encoding.
    if "coordinates" in var.encoding:
        print("attr", name, "coordinates", typed(var.encoding["coordinates"]))
    flat = var.values.ravel()
    if flat.dtype.kind == "f":
        print("values", name, " ".join(float(v).hex() for v in flat))
    else:
        print("values", name, " ".join(str(int(v)) for v in flat))
)";

// What kDumpScript printed, split by the first word of each line. The vectors keep the order of
// printing, which the maps lose, so a test of order needs globalNames and a test of one value
// needs globals.
struct Dump {
  std::vector<std::string> dims, globalNames, variables;
  std::map<std::string, std::string> globals, attributes, values;  // attributes: "var attr"
};

// Runs the script on the file as a separate process and sorts its lines into a Dump. The file must
// be closed and under its final name by then. Standard error joins the output, so a Python
// traceback lands in the failure message.
Dump dumpOf(const std::filesystem::path &file, const TempDir &dir) {
  test::writeFile(dir / "dump.py", kDumpScript);
  const std::string command =
      std::string{KOLVEX_PYTHON} + " " + (dir / "dump.py").string() + " " + file.string() + " 2>&1";
  std::FILE *pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  // fread gives no terminating zero, so each block is appended by its length; a count of 0 ends
  // the loop.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = pclose(pipe);
  // ASSERT_TRUE needs a function that returns void, so a failed script is recorded here and the
  // parsing goes on. The later lookups with at() then throw for names that were not printed.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  Dump dump;
  std::istringstream lines{out};
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words{line};
    std::string kind, name, rest;
    words >> kind >> name;
    // Attribute lines carry a second key word: "attr time units str days since 1970-01-01" is
    // stored under "time units" with the text "str days since 1970-01-01".
    if (kind == "attr") {
      std::string attribute;
      words >> attribute;
      name += " " + attribute;
    }
    // The rest of the line is taken whole because titles and comments hold blanks. std::ws drops
    // the blank after the name, which would otherwise start every value and break the comparisons.
    std::getline(words >> std::ws, rest);
    if (kind == "dim") dump.dims.push_back(name + " " + rest);
    if (kind == "global") dump.globalNames.push_back(name), dump.globals[name] = rest;
    if (kind == "var") dump.variables.push_back(name + " " + rest);
    if (kind == "attr") dump.attributes[name] = rest;
    if (kind == "values") dump.values[name] = rest;
  }
  return dump;
}

// A double in the script's notation, so that equal text means an equal value with no rounding in
// between: 10 is 1.25 times 2^3 and gives 0x1.4000000000000p+3.
std::string hexOf(double value) {
  char buffer[64];
  // Python's float.hex: all 13 hex digits of the fraction, but 0x0.0p+0
  // for zero.
  std::snprintf(buffer, sizeof buffer, "%.13a", value);
  return value == 0 ? "0x0.0p+0" : buffer;
}
// Joined by single blanks as the script joins its values, so a whole array is compared as one
// string, its length and order included.
std::string hexList(const std::vector<double> &values) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : " ") + hexOf(v);
  return text;
}
// The first word is the numpy type name that typed() prints. An attribute stored as a float would
// read "float32 ..." and fail even where its number is the same.
std::string doubleText(double value) { return "float64 " + hexOf(value); }
std::string intText(long value) { return "int32 " + std::to_string(value); }

// A 3 x 2 x 2 grid (x 0, 10, 20; y -5, 5; z 0, 2) from a deck of the
// example's kind.
RunInput smallDeck() {
  RunInput deck;
  // The 50 blanks stand for a padded title field: the test expects the title attribute without
  // them.
  deck.TITLE = "Monte Carlo test: a small grid" + std::string(50, ' ');
  // DE and LAMBDA are not set here and keep what RunInput gives them, which is why the test takes
  // their expected values from the deck and not from literals.
  deck.V = 0.5, deck.ALPHAL = 2, deck.ALPHATH = 0.2, deck.ALPHATV = 0.02, deck.THICK = 10;
  deck.R = 1.5, deck.NGAUSS = 48, deck.NTERMS = 10, deck.W = 6, deck.Z1 = 0, deck.Z2 = 2;
  deck.CO = 50, deck.GAMMA = 0.001, deck.tMIN = 0, deck.tMAX = 100, deck.DELt = 50;
  // Both ends count as nodes: (20 - 0) / 10 + 1 = 3 along x, then 2 along y and 2 along z, 12 in
  // all. A change here must go with the test's `nodes` and its expected coordinates.
  deck.XMIN = 0, deck.XMAX = 20, deck.DX = 10;
  deck.YMIN = -5, deck.YMAX = 5, deck.DY = 10;
  deck.ZMIN = 0, deck.ZMAX = 2, deck.DZ = 2;
  return deck;
}

// Values no float holds, different at every node and time.
GridTimeStatistics timeOf(std::size_t n, std::size_t nodes, std::size_t evaluated, double T) {
  GridTimeStatistics s;
  s.time = T;
  for (std::size_t i = 0; i < nodes; ++i) {
    // Node i at time n gets (i + 1)(n + 1) / 3: node 0 holds 1/3 at the first time and 2/3 at the
    // second, so values put at the wrong time or node show.
    s.median.push_back(static_cast<double>(i + 1) / 3.0 * static_cast<double>(n + 1));
    s.p95.push_back(s.median.back() * 1.7 + 1e-9);
    // The remainder keeps the count between 0 and evaluated, both included. With 9 evaluated the
    // first time runs 0, 7, 4, 1, 8, 5, 2, 9, 6, 3, 0, 7, so nodes that no realisation exceeds and
    // nodes that all of them exceed both occur.
    const auto count = static_cast<std::uint32_t>((7 * i + n) % (evaluated + 1));
    s.exceedCount.push_back(count);
    s.exceedFraction.push_back(static_cast<double>(count) / static_cast<double>(evaluated));
  }
  return s;
}

// One study to write and read back. The expected file follows from these fields: an unset
// threshold leaves out the exceedance variables and the threshold attribute, and the domain's
// walls decide the y_domain attributes.
struct Case {
  const char *name;
  std::optional<double> threshold;
  bool accurate;
  Domain domain;
  std::vector<double> times;
};

// Each case goes the whole way: fill a StudyResults, write it time by time, commit the file, dump
// it through xarray and compare with expectations built from the same inputs.
TEST(StudyNetcdf, XarrayReadsEveryValueAndAttribute) {
  Domain bounded;
  // The finite z and the walls are set together, since the test derives both the expected z_domain
  // and the y limits from walls alone.
  bounded.z = ZDomain::kFinite, bounded.THICK = 10, bounded.walls = true;
  bounded.YLOW = -20, bounded.YHIGH = 20;
  const Case kCases[]{
      // Increasing times: a time dimension; the exceedance variables.
      {"threshold", 0.05, true, bounded, {100, 365}},
      // A repeated time: the export's `record` dimension; no exceedance.
      {"no threshold", std::nullopt, false, Domain{}, {50, 50}},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    StudyResults study;
    study.JOBID = "run/case", study.jobName = "case";
    study.deck = smallDeck();
    study.domain = c.domain;
    study.accurate = c.accurate;
    study.threshold = c.threshold;
    study.names = {"V", "ALPHAL", "CO"};
    // The three counts differ (10 drawn, 9 evaluated, 1 refused), so attributes written from the
    // wrong one show. The exceedance fractions divide by the 9, not by the 10.
    study.realizations = 10, study.evaluated = 9;
    study.refused = {{4, "R below 1"}};
    study.grid = job::gridOf(study.deck);
    // Unlike the deck's CO of 50, so the ladder comment in the file must come from the study's
    // ladder and not from the deck.
    study.ladder.top = 137.5;
    study.distributionTimes = c.times;
    const std::size_t nodes = 12;
    // timeOf makes flat arrays of `nodes` values without looking at the grid, so a mismatch has to
    // stop the test before anything is written.
    ASSERT_EQ(study.grid->X.size() * study.grid->Y.size() * study.grid->Z.size(), nodes);

    // Declared before the outputs and the writer, hence destroyed after them: the directory
    // outlives whatever still refers to files in it.
    TempDir dir;
    job::ReplacingSet outputs;
    StudyNetcdf nc{outputs.reserve(dir / "case-mc.nc"), study};
    std::vector<GridTimeStatistics> times;
    for (std::size_t n = 0; n < c.times.size(); ++n) {
      // Kept as well as written, because the expected values further down are built from these
      // same statistics.
      times.push_back(timeOf(n, nodes, study.evaluated, c.times[n]));
      nc.putTime(n, times.back());
    }
    // The order matters: close the file, then commit the set, and only then let Python open it as
    // case-mc.nc.
    nc.close();
    outputs.commit();
    const Dump dump = dumpOf(dir / "case-mc.nc", dir);

    // The dimension's name really follows from the times, but is chosen here by the threshold.
    // That holds because the case with a threshold has increasing times and the other a repeated
    // one; a new case must keep this pairing or change the test.
    const std::string T = c.threshold ? "time" : "record";
    std::vector<std::string> dims = dump.dims;  // in xarray's order
    std::sort(dims.begin(), dims.end());
    EXPECT_EQ(dims, (std::vector<std::string>{T + " 2", "x 3", "y 2", "z 2"}));
    // x varies fastest, so node i of timeOf sits at i = ix + 3 iy + 6 iz: node 3 is the first x at
    // the second y.
    const std::string grid4 = T + ",z,y,x";
    std::vector<std::string> variables{"x float64 x",
                                       "y float64 y",
                                       "z float64 z",
                                       "time float64 " + T,
                                       "median_concentration float64 " + grid4,
                                       "p95_concentration float64 " + grid4};
    if (c.threshold) {
      variables.push_back("exceedance_probability float64 " + grid4);
      variables.push_back("exceedance_count int32 " + grid4);
    }
    // xarray lists coordinate variables first, then the data in file order.
    std::sort(variables.begin(), variables.end());
    std::vector<std::string> got = dump.variables;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, variables);

    // Coordinates as the export writes them.
    EXPECT_EQ(dump.values.at("x"), hexList({0, 10, 20}));
    EXPECT_EQ(dump.values.at("y"), hexList({-5, 5}));
    EXPECT_EQ(dump.values.at("z"), hexList({0, 2}));
    // The script opens the file with decode_times=False, so the numbers arrive as stored and not
    // as dates.
    EXPECT_EQ(dump.values.at("time"), hexList(c.times));
    const std::map<std::string, std::string> coordinates{
        {"x long_name", "str x, along the flow"}, {"x units", "str m"}, {"x axis", "str X"},
        {"y long_name", "str y, across the flow"}, {"y units", "str m"}, {"y axis", "str Y"},
        {"z long_name", "str z, upward"}, {"z units", "str m"}, {"z axis", "str Z"},
        {"z positive", "str up"},
        {"time long_name", "str time since the source began"}, {"time standard_name", "str time"},
        {"time units", "str days since 1970-01-01"}, {"time calendar", "str standard"},
        {"time axis", "str T"}, {"time comment", "str " + netcdf::timeAxisOf("d", "").comment}};
    for (const auto &[name, want] : coordinates) EXPECT_EQ(dump.attributes.at(name), want) << name;

    // The data, node for node and time after time.
    std::vector<double> median, p95, fraction;
    std::string counts;
    for (const GridTimeStatistics &s : times) {
      // One time after another, as the script flattens the array with time slowest: 2 times of 12
      // nodes make 24 values.
      median.insert(median.end(), s.median.begin(), s.median.end());
      p95.insert(p95.end(), s.p95.begin(), s.p95.end());
      fraction.insert(fraction.end(), s.exceedFraction.begin(), s.exceedFraction.end());
      for (std::uint32_t k : s.exceedCount) counts += (counts.empty() ? "" : " ") + std::to_string(k);
    }
    EXPECT_EQ(dump.values.at("median_concentration"), hexList(median));
    EXPECT_EQ(dump.values.at("p95_concentration"), hexList(p95));
    // The 2.9 % is half a step: a step spans a factor 10^(1/40), so its geometric middle is at
    // most 10^(1/80) = 1.029 from either end.
    const std::string ladder =
        "str Resolved on the concentration ladder: 40 steps per decade over 5.95 decades below the "
        "ladder's top, the largest CO of the sample, 137.5. A value below the ladder is shown as 0, "
        "one at or above its top as the top, any other as the geometric middle of its step, within "
        "a factor 10^(1/80) (2.9 %) of the value.";
    EXPECT_EQ(dump.attributes.at("median_concentration comment"), ladder);
    EXPECT_EQ(dump.attributes.at("p95_concentration comment"), ladder);
    EXPECT_EQ(dump.attributes.at("median_concentration units"), "str mg/L");
    EXPECT_EQ(dump.attributes.at("p95_concentration units"), "str mg/L");
    // Just the telling words are looked for, which leaves the rest of the long names free to
    // change.
    EXPECT_NE(dump.attributes.at("median_concentration long_name").find("median"), std::string::npos);
    EXPECT_NE(dump.attributes.at("p95_concentration long_name").find("95th percentile"), std::string::npos);
    // Over a `record` dimension the data name their time coordinate.
    EXPECT_EQ(dump.attributes.count("median_concentration coordinates"), c.threshold ? 0u : 1u);
    if (c.threshold) {
      EXPECT_EQ(dump.values.at("exceedance_probability"), hexList(fraction));
      EXPECT_EQ(dump.values.at("exceedance_count"), counts);
      EXPECT_EQ(dump.attributes.at("exceedance_probability units"), "str 1");
    } else {
      EXPECT_EQ(dump.attributes.at("median_concentration coordinates"), "str time");
    }

    // Every global attribute, in order.
    const RunInput &d = study.deck;
    // A vector of pairs and not a map, because the order of the entries is compared too.
    std::vector<std::pair<std::string, std::string>> globals{
        {"Conventions", "str CF-1.8"},
        {"title", "str Monte Carlo test: a small grid"},
        {"source", "str kolvex5i-uncertainty " KOLVEX_VERSION ", a Monte Carlo study on the deck case.INP"},
        {"evaluation", c.accurate ? "str accurate evaluation of the time integral (relative error < 1e-9)"
                                  : "str Gauss-Legendre quadrature with the deck's NGAUSS = 48 points"},
        {"comment",
         "str The deck holds numbers only; as given when exporting, lengths are in m, times in d, "
         "concentrations in mg/L (so V is in m/d, DE in m2/d, LAMBDA and GAMMA in 1/d). The deck's "
         "parameters are the attributes named as in the deck. The study varies V ALPHAL CO "
         "(varied_values); their attributes hold the deck's values, which the study replaces in "
         "every realisation."},
        {"V", doubleText(d.V)}, {"ALPHAL", doubleText(d.ALPHAL)}, {"ALPHATH", doubleText(d.ALPHATH)},
        {"ALPHATV", doubleText(d.ALPHATV)}, {"DE", doubleText(d.DE)}, {"THICK", doubleText(d.THICK)},
        {"LAMBDA", doubleText(d.LAMBDA)}, {"R", doubleText(d.R)}, {"NGAUSS", intText(48)},
        {"NTERMS", intText(10)}, {"W", doubleText(d.W)}, {"Z1", doubleText(d.Z1)},
        {"Z2", doubleText(d.Z2)}, {"CO", doubleText(d.CO)}, {"GAMMA", doubleText(d.GAMMA)},
        {"tMIN", doubleText(d.tMIN)}, {"tMAX", doubleText(d.tMAX)}, {"DELt", doubleText(d.DELt)},
        {"XMIN", doubleText(0)}, {"XMAX", doubleText(20)}, {"DX", doubleText(10)},
        {"YMIN", doubleText(-5)}, {"YMAX", doubleText(5)}, {"DY", doubleText(10)},
        {"ZMIN", doubleText(0)}, {"ZMAX", doubleText(2)}, {"DZ", doubleText(2)},
        {"z_domain", c.domain.walls ? "str finite" : "str infinite"}};
    // Pushed at this point, between z_domain and the counts, because that is their place in the
    // file; the same goes for the threshold below.
    if (c.domain.walls) {
      globals.push_back({"y_domain_low", doubleText(-20)});
      globals.push_back({"y_domain_high", doubleText(20)});
    }
    globals.push_back({"realizations", intText(10)});
    globals.push_back({"evaluated_realizations", intText(9)});
    globals.push_back({"refused_realizations", intText(1)});
    if (c.threshold) globals.push_back({"threshold", doubleText(0.05)});
    globals.push_back({"varied_values", "str V ALPHAL CO"});
    std::vector<std::string> names;
    for (const auto &[name, want] : globals) {
      names.push_back(name);
      // A missing attribute is shown as "(missing)" instead of throwing from at(), so the
      // remaining ones are still compared.
      EXPECT_EQ(dump.globals.count(name) ? dump.globals.at(name) : "(missing)", want) << name;
    }
    // The loop above cannot see an attribute too many or one out of place; comparing the whole
    // list of names does.
    EXPECT_EQ(dump.globalNames, names);
  }
}

}  // namespace
}  // namespace kolvex::uncertainty
