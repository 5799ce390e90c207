// The values are evaluated with the solution library's own entry points,
// in the run's floating-point mode, along the run's own path, so that they
// have the bits the run wrote; they are then rendered with the program's
// own field rendering and compared as text, or as .UCN's float bits.
#include "job/job-consistency.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "driver/deck-values.h"
#include "driver/run-notes.h"
#include "driver/run-parameters.h"
#include "job/result-file-reading.h"
#include "output/breakthrough-curves.h"
#include "output/grid-description.h"
#include "recordio/format-spec.h"
#include "recordio/formatted-write.h"
#include "recordio/record-pattern.h"
#include "solution/accurate-evaluation.h"
#include "solution/gauss-legendre-tables.h"
#include "solution/grid-evaluator.h"
#include "solution/patch-integrand.h"
#include "solution/point-concentration.h"

namespace kolvex::job {

namespace {

namespace fs = std::filesystem;

// The listing's and the result files' real fields and the listing's
// integers, as the program writes them.
constexpr FormatSpec kScaledField{R"(1P, E12.3)"};
constexpr FormatSpec kListedInteger{R"(I4)"};
constexpr std::size_t kListedColumn = 48;  // 10X and a 38-character label

std::string e123(double value) {
  static const RecordPattern pattern{kScaledField, 1};
  return pattern.fieldText(0, value);
}

std::string listedInteger(std::int32_t value) {
  InternalText text{4};
  writeStatement(text, kListedInteger, value);
  return text.text();
}

std::string repeatEntry(std::int32_t count, double value) {
  InternalText text{19};
  writeStatement(text, kRepeatEntry, count, std::string_view{"*"}, value);
  return text.text();
}

std::string trimmed(const std::string &text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

// The floating-point mode while alive, the caller's afterwards: the run's
// (flush to zero, denormals are zero) to evaluate as the run did, or IEEE
// arithmetic to show a subnormal float as what it is.
class FloatingPointMode {
 public:
  explicit FloatingPointMode(bool run) : saved_(_mm_getcsr()) {
    _mm_setcsr(run ? saved_ | kFlushBits : saved_ & ~kFlushBits);
  }
  ~FloatingPointMode() { _mm_setcsr(saved_); }
  FloatingPointMode(const FloatingPointMode &) = delete;
  FloatingPointMode &operator=(const FloatingPointMode &) = delete;

 private:
  static constexpr unsigned kFlushBits = 0x8040u;  // FTZ (bit 15) and DAZ (bit 6) of MXCSR
  unsigned saved_;
};

// The fewest digits that read back to the float: .UCN's values in messages,
// a subnormal one too (which the companions' own mode would read as 0).
std::string exactFloat(float value) {
  const FloatingPointMode ieee{false};
  return exact(value);
}

[[noreturn]] void notThisRun(const fs::path &path, std::size_t line, const std::string &what) {
  failAt(path, line, what + ": the file is not of this deck's run");
}

// The Gauss rule's value where the deck's NGAUSS has no rule: the run
// evaluated point by point and stopped at the first value that needed the
// rule, so a complete file has no such value.
double withoutRule(const RunValues &run, double x, double y, double z, double T, const fs::path &path,
                   std::size_t line, const std::string &where) {
  if (T > 0.0 && !integrand::onSourcePlane(x)) {
    failAt(path, line,
           where + " needs a Gauss rule, but the deck's NGAUSS " + std::to_string(run.parameters.NGAUSS) +
               " has none, so its run stopped there: the file is not of this deck's run");
  }
  QuadratureScratch scratch;
  double CN = 0;
  PTCONC(run.parameters, scratch, x, y, z, T, CN);
  return run.CO * CN;
}

}  // namespace

void checkListingEcho(const fs::path &listingPath, const fs::path &deckPath, const RunInput &deck) {
  LineReader file{listingPath};
  std::string line;
  for (const DeckValue &listed : kDeckValues) {
    if (listed.listingLine == 0) continue;
    while (file.number() < listed.listingLine) {
      if (!file.next(line)) {
        failAt(listingPath, file.number() + 1,
               std::string{"missing: the listing ends before "} + std::string{listed.name} +
                   ": it is of a run that its checks stopped, not of this deck");
      }
    }
    const std::string want = listed.real ? e123(deck.*listed.real) : listedInteger(deck.*listed.count);
    const std::string got = line.size() == kListedColumn + want.size() ? line.substr(kListedColumn) : line;
    if (got != want) {
      failAt(listingPath, listed.listingLine,
             std::string{listed.name} + " is listed as " + trimmed(got) + ", but " + fileLabel(deckPath) +
                 " gives " + trimmed(want) + ": the results are of another deck");
    }
  }
}

void checkGridEntries(const fs::path &cnfPath, const Grid &grid) {
  // The counts are 32-bit products, as the program forms them.
  auto product = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
  };
  const std::int32_t layer = product(grid.NX, grid.NY);
  const struct {
    const char *name;
    std::int32_t count;
    double value;
  } kEntries[]{{"DX", grid.NX, grid.DX},
               {"DY", grid.NY, grid.DY},
               {"ZTOP", layer, grid.Z.back()},
               {"DZ", product(layer, grid.NZ), grid.DZ}};
  LineReader file{cnfPath};
  std::string line;
  file.next(line);  // the counts
  for (const auto &e : kEntries) {
    const std::string want = repeatEntry(e.count, e.value);
    if (!file.next(line)) failAt(cnfPath, file.number() + 1, std::string{"missing: no entry for "} + e.name);
    if (line != want) {
      failAt(cnfPath, file.number(),
             std::string{"the entry of "} + e.name + " is \"" + trimmed(line) +
                 "\", the deck's grid gives \"" + trimmed(want) + "\": the file is of another grid");
    }
  }
}

RunValues runValuesOf(const RunInput &deck, const Domain &domain, JobEvaluation evaluation) {
  RunValues run;
  run.parameters = runParameters(deck, domain);
  run.CO = deck.CO;
  run.evaluation = evaluation;
  return run;
}

std::string unfinishedRun(const RunValues *run) {
  if (run && run->evaluation == JobEvaluation::kGaussRule &&
      findGaussLegendreRule(run->parameters.NGAUSS) == nullptr)
    return missingRuleText(run->parameters.NGAUSS);
  return "the run did not finish";
}

void checkCurveValues(const fs::path &obsPath, const RunInput &deck, const RunValues &run,
                      const CurveChecks &checks) {
  const std::size_t NOBS = static_cast<std::size_t>(deck.NOBS);
  const std::span<const double> X = std::span<const double>(deck.XOBS).first(NOBS);
  const std::span<const double> Y = std::span<const double>(deck.YOBS).first(NOBS);
  const std::span<const double> Z = std::span<const double>(deck.ZOBS).first(NOBS);
  auto timeOf = [&](std::size_t m) {
    return static_cast<double>(static_cast<std::int32_t>(m)) * deck.DELt + deck.tMIN;
  };

  // The times needed, each with every point's value.
  std::map<std::size_t, std::vector<double>> values;
  for (std::size_t i = 0; i < NOBS; ++i) {
    values[checks.peak[i].index];
    values[checks.last[i].index];
  }
  const FloatingPointMode mode{true};
  if (run.evaluation == JobEvaluation::kAccurate) {
    // Each run of 64 times from its first, as the run carried the integral.
    std::vector<double> CN(NOBS);
    for (auto at = values.begin(); at != values.end();) {
      const std::size_t start = at->first / kCurveRun * kCurveRun;
      AccurateCurves curves(run.parameters, X, Y, Z);
      for (std::size_t m = start; at != values.end() && at->first / kCurveRun * kCurveRun == start; ++m) {
        curves.advance(timeOf(m), CN.data());
        if (m != at->first) continue;
        for (double c : CN) at->second.push_back(run.CO * c);
        ++at;
      }
    }
  } else if (quadratureRuleAvailable(run.parameters.NGAUSS)) {
    std::vector<std::size_t> ix, iy, iz;
    const std::vector<double> xs = distinctValues(X, ix), ys = distinctValues(Y, iy),
                              zs = distinctValues(Z, iz);
    TimeQuadrature quadrature(run.parameters, 0.0);
    for (auto &[m, C] : values) {
      quadrature.setTime(timeOf(m));
      quadrature.tabulate(xs, ys, zs);
      for (std::size_t i = 0; i < NOBS; ++i)
        C.push_back(quadrature.concentration(ix[i], iy[i], iz[i], run.CO));
    }
  } else {
    for (auto &[m, C] : values) {
      for (std::size_t i = 0; i < NOBS; ++i) {
        const FieldText &field = checks.last[i].index == m ? checks.last[i] : checks.peak[i];
        C.push_back(
            withoutRule(run, X[i], Y[i], Z[i], timeOf(m), obsPath, field.line,
                        "observation point " + std::to_string(i + 1) + " at time " + shown(timeOf(m))));
      }
    }
  }

  for (std::size_t i = 0; i < NOBS; ++i) {
    for (const FieldText *field : {&checks.peak[i], &checks.last[i]}) {
      const std::string want = e123(values[field->index][i]);
      if (field->text != want) {
        notThisRun(obsPath, field->line,
                   "observation point " + std::to_string(i + 1) + " at time " + shown(timeOf(field->index)) +
                       " holds " + trimmed(field->text) + ", but the run of the deck gives " + trimmed(want));
      }
    }
  }
}

void checkNodeValues(const fs::path &path, bool binary, const Grid &grid, const RunValues &run, int n,
                     double T, std::span<const NodeCheck> nodes) {
  const std::size_t NX = static_cast<std::size_t>(grid.NX), NY = static_cast<std::size_t>(grid.NY);
  const FloatingPointMode mode{true};
  for (const NodeCheck &node : nodes) {
    const double x = grid.X[node.node % NX], y = grid.Y[node.node / NX % NY],
                 z = grid.Z[node.node / (NX * NY)];
    const std::string where = "node (x " + exact(x) + ", y " + exact(y) + ", z " + exact(z) +
                              ") at distribution time " + std::to_string(n + 1) + ", " + shown(T);
    double C = 0;
    if (run.evaluation == JobEvaluation::kAccurate) {
      evaluateGridAccurately(run.parameters, T, {&x, 1}, {&y, 1}, {&z, 1}, run.CO, &C);
    } else if (T > 0.0 && !quadratureRuleAvailable(run.parameters.NGAUSS)) {
      C = withoutRule(run, x, y, z, T, path, node.line, where);
    } else {
      evaluateGrid(run.parameters, T, {&x, 1}, {&y, 1}, {&z, 1}, run.CO, &C);
    }
    if (binary) {
      // As the run converts: every NaN is a NaN, equal to any other.
      const float want = static_cast<float>(C);
      const float got = std::bit_cast<float>(node.bits);
      if (std::isnan(want) ? !std::isnan(got) : std::bit_cast<std::uint32_t>(want) != node.bits) {
        throw JobError(fileLabel(path) + ": " + where + " holds " + exactFloat(got) +
                       ", but the run of the deck gives " + exactFloat(want) +
                       ": the file is not of this deck's run");
      }
    } else if (const std::string want = e123(C); node.text != want) {
      notThisRun(path, node.line,
                 where + " holds " + trimmed(node.text) + ", but the run of the deck gives " + trimmed(want));
    }
  }
}

}  // namespace kolvex::job
