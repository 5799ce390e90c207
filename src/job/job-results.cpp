// Reading a finished job back: the deck, the curve file and the grid
// description, and the choice of distribution file, each failure naming the
// file and its line.
#include "job/job-results.h"

#include <sys/stat.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <memory>

#include "driver/job-files.h"
#include "job/job-consistency.h"
#include "job/job-deck.h"
#include "job/job-definition.h"
#include "job/job-domain.h"
#include "job/result-file-reading.h"
#include "recordio/number-text.h"

namespace kolvex::job {

namespace {

namespace fs = std::filesystem;

// Loads a finished job in two stages. openJob reads the deck, takes the domain from the listing,
// checks settings and deck, reads the curves and chooses one distribution file; readJobResults
// then streams that file and keeps two planes of each time. The order matters: the listing's
// domain cannot be read without the deck, and the run values that the curves are checked with need
// both the domain and the evaluation. Each result file's modification time is held against the
// listing's before the file is read, so an earlier run's results are refused.
std::string inQuotes(std::string_view text) { return "\"" + std::string{text} + "\""; }

}  // namespace

// An empty result means a blank or unreadable field. Overflowed and non-finite fields do read, as
// NaN or an infinity, so callers must expect such values.
std::optional<double> parseResultField(std::string_view field) {
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t last = field.find_last_not_of(' ');
  std::string_view text = field.substr(first, last - first + 1);
  // Fortran fills a field with asterisks when the number does not fit its width; the value is
  // lost, so it reads as NaN.
  if (text.find_first_not_of('*') == std::string_view::npos) return std::nan("");
  if (text == "NaN") return std::nan("");
  if (text == "Infinity") return HUGE_VAL;
  if (text == "-Infinity") return -HUGE_VAL;
  // A mantissa with its point, then an exponent; "1.000-100" is the
  // three-digit exponent form, which has no room for the E.
  std::string number{text};
  // Restricts the alphabet before the conversion, so a lower-case "e" or a word is refused here.
  if (number.find_first_not_of("0123456789.+-E") != std::string::npos) return std::nullopt;
  // The search starts at 1 to skip the number's own sign. In "-1.234-100" it finds index 6 and the
  // text becomes "-1.234E-100"; "1.000E-05" already has its E and stays as it is.
  std::size_t sign = number.find_first_of("+-", 1);
  if (sign != std::string::npos && number.find('E') == std::string::npos &&
      number[sign - 1] != 'E') {
    number.insert(sign, "E");
  }
  return finiteNumber(number);
}

// Reads NBTC curve times, each spread over one to three lines, and gives one series per
// observation point. A null checks skips the collection of peak and last fields; unfinished is the
// text that ends the message when the file stops early.
Curves readCurves(const fs::path &obsPath, const RunInput &deck, CurveChecks *checks,
                  const std::string &unfinished) {
  const int NOBS = deck.NOBS;
  const std::int32_t NBTC = countFromRange(deck.tMIN, deck.tMAX, deck.DELt);
  LineReader file{obsPath};
  // Format reversion gives blocks of 1 + min(NOBS, 4) values, then up to
  // five, then one.
  std::vector<int> blockShape{1 + std::min(NOBS, 4)};
  // Including the time, 10 points give lines of 5, 5 and 1 values, 5 points give 5 and 1, and 3
  // points give a single line of 4.
  if (NOBS >= 5) blockShape.push_back(std::min(NOBS - 4, 5));
  if (NOBS == 10) blockShape.push_back(1);
  Curves curves;
  curves.C.resize(static_cast<std::size_t>(NOBS));
  if (checks) {
    checks->peak.assign(static_cast<std::size_t>(NOBS), {});
    checks->last.assign(static_cast<std::size_t>(NOBS), {});
  }
  std::string line;
  for (std::int32_t n = 1; n <= NBTC; ++n) {
    // Formed from the index rather than by adding DELt repeatedly, so rounding errors do not build
    // up over a long curve.
    double T = static_cast<double>(n - 1) * deck.DELt + deck.tMIN;
    for (std::size_t b = 0; b < blockShape.size(); ++b) {
      if (!file.next(line)) {
        // The line that should have followed is the one named, hence one past the last line read.
        failAt(obsPath, file.number() + 1,
               "missing: the deck gives " + counted(NBTC, "curve time") + ", the file ends after " +
                   std::to_string(n - 1) + ": " + unfinished);
      }
      // Only the first line of a time has the left margin; the continuation lines start with their
      // first field.
      const int margin = b == 0 ? kMargin : 0;
      std::array<double, kMaxFields> values = lineFields(file, line, margin, blockShape[b]);
      std::size_t first = 0;
      if (b == 0) {
        if (!sameShownTime(values[0], T)) {
          failAt(obsPath, file.number(),
                 "the time " + shown(values[0]) + " is not the deck's curve time " + std::to_string(n) +
                     ", " + shown(T));
        }
        first = 1;
      }
      // The first line holds points 0 to 3 after the time, so the second starts at point 4 and the
      // third at 4 + 5 = 9.
      std::size_t point = b == 0 ? 0 : 4 + 5 * (b - 1);
      for (std::size_t f = first; f < static_cast<std::size_t>(blockShape[b]); ++f, ++point) {
        std::vector<double> &C = curves.C[point];
        if (checks) {
          // The field's 12 characters after its blank; the peak is the
          // first of the largest values.
          const std::size_t start = static_cast<std::size_t>(margin) + kFieldWidth * f;
          const FieldText field{C.size(), file.number(), line.substr(start + 1, kFieldWidth - 1)};
          const FieldText &peak = checks->peak[point];
          // Runs before the value is pushed: C.size() is still this value's own index, and
          // C.empty() marks the first value, which has no peak to compare with. The strict
          // comparison keeps the earlier of two equal peaks.
          if (C.empty() || values[f] > C[peak.index]) checks->peak[point] = field;
          checks->last[point] = field;
        }
        C.push_back(values[f]);
      }
    }
    // The curve keeps the deck's time in full precision, not the rounded one printed in the file.
    curves.T.push_back(T);
  }
  // The file must end with the last curve time; more lines mean it was written for another time
  // range. A count below zero is shown as 0 in the message.
  if (file.next(line)) {
    failAt(obsPath, file.number(),
           "a line beyond the deck's " + counted(std::max(NBTC, 0), "curve time"));
  }
  file.expectEnded();
  return curves;
}

void checkGridDescription(const fs::path &cnfPath, const Grid &grid) {
  LineReader file{cnfPath};
  std::string line;
  if (!file.next(line)) failAt(cnfPath, 1, "missing: the file is empty");
  int counts[3] = {0, 0, 0};
  std::string_view rest = line;
  for (int &count : counts) {
    std::size_t start = rest.find_first_not_of(' ');
    // With nothing left on the line the whole rest is cut away, and from_chars then fails on the
    // empty text, so a missing count gets the same message as an unreadable one.
    if (start == std::string_view::npos) start = rest.size();
    rest.remove_prefix(start);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    if (error != std::errc{}) failAt(cnfPath, 1, "expected the counts NZ, NY, NX, found " + inQuotes(line));
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  }
  // The file gives its counts in the order NZ, NY, NX, the reverse of the usual one. The entries
  // are checked only once these agree.
  if (counts[0] != grid.NZ || counts[1] != grid.NY || counts[2] != grid.NX) {
    failAt(cnfPath, 1,
           "the grid of " + std::to_string(counts[0]) + " x " + std::to_string(counts[1]) + " x " +
               std::to_string(counts[2]) + " nodes (NZ x NY x NX) is not the deck's " +
               std::to_string(grid.NZ) + " x " + std::to_string(grid.NY) + " x " +
               std::to_string(grid.NX));
  }
  checkGridEntries(cnfPath, grid);
}

// Node values run along x first, then y, then z: node (i, j, k) is at i + NX * (j + NY * k).
// time.C must hold all NX * NY * NZ values, as the copies below do not check its size.
Distribution planesOf(const NodeValues &time, const Grid &grid) {
  Distribution d;
  d.T = time.T;
  const std::size_t NX = static_cast<std::size_t>(grid.NX), NY = static_cast<std::size_t>(grid.NY);
  const std::size_t planK = static_cast<std::size_t>(grid.planK);
  const std::size_t sectionJ = static_cast<std::size_t>(grid.sectionJ);
  // An x-y plane is one unbroken stretch. With NX 4, NY 3 and planK 1 it is values 12 to 23.
  d.plan.assign(time.C.begin() + static_cast<std::ptrdiff_t>(NX * NY * planK),
                time.C.begin() + static_cast<std::ptrdiff_t>(NX * NY * (planK + 1)));
  for (std::size_t k = 0; k < static_cast<std::size_t>(grid.NZ); ++k) {
    // The x-z plane is scattered, one row of NX values per layer. With NX 4, NY 3 and sectionJ 1,
    // layer 2 starts at 4 * (1 + 3 * 2) = 28. The rows are joined in ascending z.
    auto row = time.C.begin() + static_cast<std::ptrdiff_t>(NX * (sectionJ + NY * k));
    d.section.insert(d.section.end(), row, row + static_cast<std::ptrdiff_t>(NX));
  }
  return d;
}

// A file's modification time as the file system holds it, in seconds and
// nanoseconds: any time stamp, also one past the year 2262, where a
// nanosecond count of 64 bits ends.
struct ModificationTime {
  std::int64_t seconds = 0;
  long nanoseconds = 0;
};

// Empty when stat fails, for instance because the file is not there; checkSameRun then makes no
// judgement.
std::optional<ModificationTime> modificationTime(const fs::path &path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return std::nullopt;
  return ModificationTime{static_cast<std::int64_t>(status.st_mtim.tv_sec), status.st_mtim.tv_nsec};
}

// A result file older than the job's listing by more than a second was not
// written by the run that wrote the listing: a later run stopped before it
// reached that file (a check, a report, an interruption), and the file is an
// earlier run's. A copy (cp -r, a checkout) writes all files within a second.
void checkSameRun(const fs::path &result, const fs::path &listing) {
  const std::optional<ModificationTime> listed = modificationTime(listing);
  const std::optional<ModificationTime> written = modificationTime(result);
  // Also returns when both fall in the same second, where the gap is below a second whatever the
  // nanoseconds say. Past this point the listing's second count is the larger.
  if (!listed || !written || written->seconds >= listed->seconds) return;
  // The difference of two 64-bit second counts, exact as an unsigned one.
  const std::uint64_t seconds =
      static_cast<std::uint64_t>(listed->seconds) - static_cast<std::uint64_t>(written->seconds);
  // As in a written subtraction: when the listing's nanoseconds are the smaller, the true gap is
  // less than the difference in seconds.
  const bool borrow = listed->nanoseconds < written->nanoseconds;
  // A gap of exactly one second passes. Listing 100.2 against result 99.9 differs by 1 with a
  // borrow, really 0.3 s, and passes; 100.5 against 99.2 is 1.3 s and is refused.
  if (seconds > 1 || (seconds == 1 && !borrow && listed->nanoseconds > written->nanoseconds)) {
    // Whole seconds of the true gap: listing 100.2 against result 98.9 gives 2 less the borrow, so
    // the message says 1 s.
    const std::uint64_t behind = seconds - (borrow ? 1 : 0);
    throw JobError(fileLabel(result) + ": older than " + fileLabel(listing) + " by " +
                   std::to_string(behind) +
                   " s: it comes from an earlier run of the job, not from the run that wrote the listing");
  }
}

// Throws at the first thing that does not fit, so a returned job has passed every check made here.
// Distribution values are not among them: only their file has been chosen.
OpenedJob openJob(const fs::path &base, const std::optional<std::string> &settingsFile) {
  auto withExtension = [&](std::string_view extension) {
    return fs::path{jobFileName(base.string(), extension)};
  };
  OpenedJob job;
  job.jobName = base.filename().string();
  fs::path deckPath = withExtension(".INP");
  job.deck = readJobDeck(deckPath);
  const fs::path listing = withExtension(".LST");
  job.domain = readJobDomain(listing, job.deck);
  job.settings = companionSettings(base, settingsFile);
  // The listing's domain stays in force; the settings file is only tested against it.
  if (job.settings) checkSettingsDomain(listing, job.domain, *job.settings);
  checkJobDeck(deckPath, job.deck, job.domain);
  checkListingEcho(listing, deckPath, job.deck);
  job.evaluation = evaluationOf(listing);
  const RunInput &deck = job.deck;
  // Held by a shared pointer because the distribution source is given it as well and is used after
  // this function has returned.
  auto run = std::make_shared<const RunValues>(runValuesOf(deck, job.domain, job.evaluation));

  // A deck with points but an empty time window asks for no curves; the .OBS file is then not
  // looked for, and one that happens to be there is ignored.
  bool asksForCurves = deck.NOBS >= 1 && countFromRange(deck.tMIN, deck.tMAX, deck.DELt) >= 1;
  if (asksForCurves) {
    fs::path obs = withExtension(".OBS");
    if (!fs::is_regular_file(obs)) {
      throw JobError(fileLabel(obs) + ": no such file, but the deck asks for breakthrough curves at " +
                     counted(deck.NOBS, "point"));
    }
    checkSameRun(obs, listing);
    CurveChecks checks;
    job.curves = readCurves(obs, deck, &checks, unfinishedRun(run.get()));
    checkCurveValues(obs, deck, *run, checks);
  }

  if (deck.NTIMES >= 1) {
    job.grid = gridOf(deck);
    fs::path ucn = withExtension(".UCN"), asc = withExtension(".ASC"), cnf = withExtension(".CNF");
    // The grid description is optional: when absent it is passed over, but when present it must
    // belong to this run and match the deck's grid.
    if (fs::is_regular_file(cnf)) {
      checkSameRun(cnf, listing);
      checkGridDescription(cnf, job.grid);
      job.gridDescription = cnf;
    }
    // The .UCN file wins when both exist, and one that is too old is refused without falling back
    // to the .ASC file. The flag in the source tells the two formats apart.
    if (fs::is_regular_file(ucn)) {
      checkSameRun(ucn, listing);
      job.distributions = DistributionSource{ucn, true, run};
    } else if (fs::is_regular_file(asc)) {
      checkSameRun(asc, listing);
      job.distributions = DistributionSource{asc, false, run};
    } else {
      throw JobError(fileLabel(ucn) + ": no such file, nor " + fileLabel(asc) +
                     ", but the deck asks for distributions at " + counted(deck.NTIMES, "time"));
    }
  }
  return job;
}

JobResults readJobResults(const fs::path &base, const std::optional<std::string> &settingsFile) {
  OpenedJob opened = openJob(base, settingsFile);
  JobResults job;
  job.jobName = opened.jobName;
  job.deck = opened.deck;
  job.domain = opened.domain;
  // From here on settings, curves and grid are read from job, since those of opened have been
  // moved away; opened.distributions is left in place for the stream below.
  job.settings = std::move(opened.settings);
  job.curves = std::move(opened.curves);
  job.grid = std::move(opened.grid);
  const RunInput &deck = job.deck;
  if (opened.distributions) {
    // One time of every node at a time, of which the two planes are kept.
    DistributionStream stream{*opened.distributions, job.grid, deck};
    // One buffer serves all times, so memory holds a single full grid however many times the deck
    // asks for; planesOf copies out what is kept.
    NodeValues time;
    while (stream.next(time)) job.distributions.push_back(planesOf(time, job.grid));
  }

  // openJob has already refused a job whose requested files are missing, so finding neither curves
  // nor distributions normally means that the deck asked for none.
  if (!job.curves && job.distributions.empty()) {
    throw JobError(fileLabel(jobFileName(base.string(), ".INP")) + ": no results to plot: the deck asks for " +
                   (deck.NOBS >= 1 ? "no curve time (its time window gives none)"
                                   : "no observation point") +
                   " and no distribution time");
  }
  return job;
}

}  // namespace kolvex::job
