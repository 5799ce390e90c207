// Reading a finished job back: the curve file, the grid description and the
// distribution files, each read as a stream (a grid of 500 x 251 x 80 nodes
// makes files of hundreds of megabytes) and each failure naming the file and
// its line or record.
#include "job/job-results.h"

#include <array>
#include <chrono>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "driver/job-files.h"
#include "job/job-deck.h"

namespace kolvex::job {

namespace {

namespace fs = std::filesystem;

constexpr int kFieldWidth = 13;  // 1X, E12.3
constexpr int kMargin = 7;       // 7X before the first field of a block
constexpr int kMaxFields = 5;    // a line of the result files holds at most five

std::string fileLabel(const fs::path &path) { return path.filename().string(); }

[[noreturn]] void failAt(const fs::path &path, std::size_t line, const std::string &what) {
  throw JobError(fileLabel(path) + ", line " + std::to_string(line) + ": " + what);
}

// "1 curve time", "3 curve times".
std::string counted(long long n, const std::string &what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

std::string inQuotes(std::string_view text) { return "\"" + std::string{text} + "\""; }

std::string shown(double value) {
  char buffer[32];
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 4);
  return {buffer, end.ptr};
}

// Lines of a text file, without their CR LF; a last line without a line feed
// counts as a line.
class LineReader {
 public:
  explicit LineReader(const fs::path &path) : path_(path), in_(path, std::ios::binary) {
    if (!in_) throw JobError(fileLabel(path) + ": cannot be opened");
  }
  bool next(std::string &line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ++number_;
    return true;
  }
  std::size_t number() const { return number_; }  // of the line last read
  const fs::path &path() const { return path_; }

 private:
  fs::path path_;
  std::ifstream in_;
  std::size_t number_ = 0;
};

// The values of one fixed-column line: a blank margin, then exactly `count`
// fields of 13 characters.
std::array<double, kMaxFields> lineFields(const LineReader &file, std::string_view line,
                                          int margin, int count) {
  std::size_t want = static_cast<std::size_t>(margin + kFieldWidth * count);
  if (line.size() != want) {
    failAt(file.path(), file.number(),
           "expected " + std::to_string(count) + (count == 1 ? " value" : " values") +
               " in columns " + std::to_string(margin + 1) + "-" + std::to_string(want) +
               ", found a line of " + std::to_string(line.size()) + " characters");
  }
  if (line.substr(0, static_cast<std::size_t>(margin)).find_first_not_of(' ') !=
      std::string_view::npos) {
    failAt(file.path(), file.number(), "columns 1-" + std::to_string(margin) + " are not blank");
  }
  std::array<double, kMaxFields> values{};
  for (int f = 0; f < count; ++f) {
    std::size_t start = static_cast<std::size_t>(margin + kFieldWidth * f);
    std::string_view field = line.substr(start, kFieldWidth);
    std::optional<double> value = parseResultField(field);
    if (!value) {
      failAt(file.path(), file.number(),
             "columns " + std::to_string(start + 1) + "-" + std::to_string(start + kFieldWidth) +
                 " hold " + inQuotes(field) + ", not a number");
    }
    values[static_cast<std::size_t>(f)] = *value;
  }
  return values;
}

// A time as a result file shows it (four significant digits, rounded to
// nearest) against the time the deck gives.
bool sameShownTime(double shownValue, double deckValue) {
  return std::fabs(shownValue - deckValue) <= 5.0001e-4 * std::fabs(deckValue);
}

std::uint32_t littleEndian32(const char *bytes) {
  std::uint32_t value = 0;
  for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<std::uint8_t>(bytes[b]);
  return value;
}

float floatAt(const char *bytes) {
  std::uint32_t bits = littleEndian32(bytes);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Length-framed records of an unformatted file, read one at a time.
class RecordReader {
 public:
  explicit RecordReader(const fs::path &path) : path_(path), in_(path, std::ios::binary) {
    if (!in_) throw JobError(fileLabel(path) + ": cannot be opened");
  }
  [[noreturn]] void fail(const std::string &what) const {
    throw JobError(fileLabel(path_) + ", record " + std::to_string(record_) + " (byte " +
                    std::to_string(start_) + "): " + what);
  }
  // The data of the next record, which must hold `want` bytes.
  const std::string &next(std::size_t want) {
    start_ = offset_;
    ++record_;
    char frame[4];
    if (!read(frame, 4)) fail("missing: the file ends before this record: the run did not finish");
    std::size_t length = littleEndian32(frame);
    if (length != want) {
      fail("a record of " + std::to_string(length) + " bytes where " + std::to_string(want) +
           " belong");
    }
    data_.resize(length);
    if (!read(data_.data(), length) || !read(frame, 4))
      fail("the file ends inside this record: the run did not finish");
    if (littleEndian32(frame) != length) fail("the trailing length differs from the leading one");
    return data_;
  }
  // Past the records read: anything left is a record too many.
  void expectEnd(const std::string &why) {
    if (in_.peek() == std::char_traits<char>::eof()) return;
    start_ = offset_;
    ++record_;
    fail(why);
  }

 private:
  bool read(char *to, std::size_t count) {
    in_.read(to, static_cast<std::streamsize>(count));
    offset_ += static_cast<std::size_t>(in_.gcount());
    return static_cast<std::size_t>(in_.gcount()) == count;
  }

  fs::path path_;
  std::ifstream in_;
  std::string data_;
  std::size_t record_ = 0, start_ = 0, offset_ = 0;
};

std::size_t nodesOfPlan(const Grid &grid) {
  return static_cast<std::size_t>(grid.NX) * static_cast<std::size_t>(grid.NY);
}
std::size_t nodesOfSection(const Grid &grid) {
  return static_cast<std::size_t>(grid.NX) * static_cast<std::size_t>(grid.NZ);
}

// Index of the value nearest `target`; the first of two equally near.
int nearest(const std::vector<double> &values, double target) {
  int best = 0;
  for (int i = 1; i < static_cast<int>(values.size()); ++i) {
    if (std::fabs(values[static_cast<std::size_t>(i)] - target) <
        std::fabs(values[static_cast<std::size_t>(best)] - target))
      best = i;
  }
  return best;
}

}  // namespace

std::optional<double> parseResultField(std::string_view field) {
  std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  std::size_t last = field.find_last_not_of(' ');
  std::string_view text = field.substr(first, last - first + 1);
  if (text.find_first_not_of('*') == std::string_view::npos) return std::nan("");
  if (text == "NaN") return std::nan("");
  if (text == "Infinity") return HUGE_VAL;
  if (text == "-Infinity") return -HUGE_VAL;
  // A mantissa with its point, then an exponent; "1.000-100" is the
  // three-digit exponent form, which has no room for the E.
  std::string number{text};
  if (number.find_first_not_of("0123456789.+-E") != std::string::npos) return std::nullopt;
  std::size_t sign = number.find_first_of("+-", 1);
  if (sign != std::string::npos && number.find('E') == std::string::npos &&
      number[sign - 1] != 'E') {
    number.insert(sign, "E");
  }
  if (number[0] == '+') number.erase(0, 1);
  double value = 0;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return value;
}

Grid gridOf(const RunInput &deck) {
  Grid grid;
  grid.NX = countFromRange(deck.XMIN, deck.XMAX, deck.DX);
  grid.NY = countFromRange(deck.YMIN, deck.YMAX, deck.DY);
  grid.NZ = countFromRange(deck.ZMIN, deck.ZMAX, deck.DZ);
  grid.DX = deck.DX;
  grid.DY = deck.DY;
  grid.DZ = deck.DZ;
  // The coordinates as the program forms them: index times step, plus the
  // minimum, never by repeated addition.
  for (int i = 0; i < grid.NX; ++i) grid.X.push_back(static_cast<double>(i) * deck.DX + deck.XMIN);
  for (int j = 0; j < grid.NY; ++j) grid.Y.push_back(static_cast<double>(j) * deck.DY + deck.YMIN);
  for (int k = 0; k < grid.NZ; ++k) grid.Z.push_back(static_cast<double>(k) * deck.DZ + deck.ZMIN);
  grid.planK = nearest(grid.Z, 0.5 * (deck.Z1 + deck.Z2));
  grid.sectionJ = nearest(grid.Y, 0.0);
  return grid;
}

Curves readCurves(const fs::path &obsPath, const RunInput &deck) {
  const int NOBS = deck.NOBS;
  const std::int32_t NBTC = countFromRange(deck.tMIN, deck.tMAX, deck.DELt);
  LineReader file{obsPath};
  // Format reversion gives blocks of 1 + min(NOBS, 4) values, then up to
  // five, then one.
  std::vector<int> blockShape{1 + std::min(NOBS, 4)};
  if (NOBS >= 5) blockShape.push_back(std::min(NOBS - 4, 5));
  if (NOBS == 10) blockShape.push_back(1);
  Curves curves;
  curves.C.resize(static_cast<std::size_t>(NOBS));
  std::string line;
  for (std::int32_t n = 1; n <= NBTC; ++n) {
    double T = static_cast<double>(n - 1) * deck.DELt + deck.tMIN;
    for (std::size_t b = 0; b < blockShape.size(); ++b) {
      if (!file.next(line)) {
        failAt(obsPath, file.number() + 1,
               "missing: the deck gives " + counted(NBTC, "curve time") + ", the file ends after " +
                   std::to_string(n - 1) + ": the run did not finish");
      }
      std::array<double, kMaxFields> values =
          lineFields(file, line, b == 0 ? kMargin : 0, blockShape[b]);
      std::size_t first = 0;
      if (b == 0) {
        if (!sameShownTime(values[0], T)) {
          failAt(obsPath, file.number(),
                 "the time " + shown(values[0]) + " is not the deck's curve time " + std::to_string(n) +
                     ", " + shown(T));
        }
        first = 1;
      }
      std::size_t point = b == 0 ? 0 : 4 + 5 * (b - 1);
      for (std::size_t f = first; f < static_cast<std::size_t>(blockShape[b]); ++f, ++point)
        curves.C[point].push_back(values[f]);
    }
    curves.T.push_back(T);
  }
  if (file.next(line)) {
    failAt(obsPath, file.number(),
           "a line beyond the deck's " + counted(std::max(NBTC, 0), "curve time"));
  }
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
    if (start == std::string_view::npos) start = rest.size();
    rest.remove_prefix(start);
    auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), count);
    if (error != std::errc{}) failAt(cnfPath, 1, "expected the counts NZ, NY, NX, found " + inQuotes(line));
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
  }
  if (counts[0] != grid.NZ || counts[1] != grid.NY || counts[2] != grid.NX) {
    failAt(cnfPath, 1,
           "the grid of " + std::to_string(counts[0]) + " x " + std::to_string(counts[1]) + " x " +
               std::to_string(counts[2]) + " nodes (NZ x NY x NX) is not the deck's " +
               std::to_string(grid.NZ) + " x " + std::to_string(grid.NY) + " x " +
               std::to_string(grid.NX));
  }
}

std::vector<Distribution> readUcn(const fs::path &ucnPath, const Grid &grid, const RunInput &deck) {
  RecordReader file{ucnPath};
  const std::size_t layerBytes = 4 * nodesOfPlan(grid);
  std::vector<Distribution> out;
  for (int n = 0; n < deck.NTIMES; ++n) {
    Distribution d;
    d.T = deck.TIMES[static_cast<std::size_t>(n)];
    d.plan.assign(nodesOfPlan(grid), 0.0);
    d.section.assign(nodesOfSection(grid), 0.0);
    for (int L = 1; L <= grid.NZ; ++L) {
      const char *head = file.next(44).data();
      int nx = static_cast<int>(littleEndian32(head + 32));
      int ny = static_cast<int>(littleEndian32(head + 36));
      int layer = static_cast<int>(littleEndian32(head + 40));
      if (nx != grid.NX || ny != grid.NY || layer != L) {
        file.fail("a header of " + std::to_string(nx) + " columns, " + std::to_string(ny) +
                  " rows, layer " + std::to_string(layer) + " where the deck's grid gives " +
                  std::to_string(grid.NX) + " columns, " + std::to_string(grid.NY) +
                  " rows, layer " + std::to_string(L));
      }
      float shownTime = floatAt(head + 12);
      if (shownTime != static_cast<float>(d.T)) {
        file.fail("the time " + shown(shownTime) + " is not the deck's distribution time " +
                  std::to_string(n + 1) + ", " + shown(d.T));
      }
      const char *data = file.next(layerBytes).data();
      const int k = grid.NZ - L;  // layer 1 is the topmost node plane
      for (int row = 0; row < grid.NY; ++row) {
        const int j = grid.NY - 1 - row;  // row 1 is the largest y
        if (k != grid.planK && j != grid.sectionJ) continue;
        for (int i = 0; i < grid.NX; ++i) {
          double c = floatAt(data + 4 * (static_cast<std::size_t>(row) * grid.NX + i));
          if (k == grid.planK) d.plan[static_cast<std::size_t>(i + grid.NX * j)] = c;
          if (j == grid.sectionJ) d.section[static_cast<std::size_t>(i + grid.NX * k)] = c;
        }
      }
    }
    out.push_back(std::move(d));
  }
  file.expectEnd("a record beyond the deck's " + counted(deck.NTIMES, "distribution time"));
  return out;
}

std::vector<Distribution> readAsc(const fs::path &ascPath, const Grid &grid, const RunInput &deck) {
  LineReader file{ascPath};
  std::string line;
  std::vector<Distribution> out;
  for (int n = 0; n < deck.NTIMES; ++n) {
    Distribution d;
    d.T = deck.TIMES[static_cast<std::size_t>(n)];
    d.plan.assign(nodesOfPlan(grid), 0.0);
    d.section.assign(nodesOfSection(grid), 0.0);
    if (!file.next(line)) {
      failAt(ascPath, file.number() + 1,
             "missing: no block for the deck's distribution time " + std::to_string(n + 1) + ", " +
                 shown(d.T) + ": the run did not finish");
    }
    double T = lineFields(file, line, kMargin, 1)[0];
    if (!sameShownTime(T, d.T)) {
      failAt(ascPath, file.number(),
             "the time " + shown(T) + " is not the deck's distribution time " + std::to_string(n + 1) +
                 ", " + shown(d.T));
    }
    // Node lines run x outermost, z innermost.
    for (int i = 0; i < grid.NX; ++i) {
      for (int j = 0; j < grid.NY; ++j) {
        for (int k = 0; k < grid.NZ; ++k) {
          if (!file.next(line)) {
            failAt(ascPath, file.number() + 1,
                   "missing: the file ends inside the block of time " + shown(d.T) +
                       ": the run did not finish");
          }
          double c = lineFields(file, line, kMargin, 4)[3];
          if (k == grid.planK) d.plan[static_cast<std::size_t>(i + grid.NX * j)] = c;
          if (j == grid.sectionJ) d.section[static_cast<std::size_t>(i + grid.NX * k)] = c;
        }
      }
    }
    out.push_back(std::move(d));
  }
  if (file.next(line)) {
    failAt(ascPath, file.number(),
           "a line beyond the deck's " + counted(deck.NTIMES, "distribution time"));
  }
  return out;
}

// A result file older than the job's listing by more than a second was not
// written by the run that wrote the listing: a later run stopped before it
// reached that file (a check, a report, an interruption), and the file is an
// earlier run's. A copy (cp -r, a checkout) writes all files within a second.
void checkSameRun(const fs::path &result, const fs::path &listing) {
  std::error_code error;
  const auto listed = fs::last_write_time(listing, error);
  if (error) return;
  const auto written = fs::last_write_time(result, error);
  if (error) return;
  if (written + std::chrono::seconds(1) < listed) {
    const auto behind = std::chrono::duration_cast<std::chrono::seconds>(listed - written).count();
    throw JobError(fileLabel(result) + ": older than " + fileLabel(listing) + " by " +
                   std::to_string(behind) +
                   " s: it comes from an earlier run of the job, not from the run that wrote the listing");
  }
}

JobResults readJobResults(const fs::path &base) {
  auto withExtension = [&](std::string_view extension) {
    return fs::path{jobFileName(base.string(), extension)};
  };
  JobResults job;
  job.jobName = base.filename().string();
  fs::path deckPath = withExtension(".INP");
  job.deck = readJobDeck(deckPath);
  checkJobDeck(deckPath, job.deck);
  const RunInput &deck = job.deck;

  bool asksForCurves = deck.NOBS >= 1 && countFromRange(deck.tMIN, deck.tMAX, deck.DELt) >= 1;
  if (asksForCurves) {
    fs::path obs = withExtension(".OBS");
    if (!fs::is_regular_file(obs)) {
      throw JobError(fileLabel(obs) + ": no such file, but the deck asks for breakthrough curves at " +
                      counted(deck.NOBS, "point"));
    }
    checkSameRun(obs, withExtension(".LST"));
    job.curves = readCurves(obs, deck);
  }

  if (deck.NTIMES >= 1) {
    job.grid = gridOf(deck);
    fs::path ucn = withExtension(".UCN"), asc = withExtension(".ASC"), cnf = withExtension(".CNF");
    const fs::path listing = withExtension(".LST");
    if (fs::is_regular_file(cnf)) {
      checkSameRun(cnf, listing);
      checkGridDescription(cnf, job.grid);
    }
    if (fs::is_regular_file(ucn)) {
      checkSameRun(ucn, listing);
      job.distributions = readUcn(ucn, job.grid, deck);
    } else if (fs::is_regular_file(asc)) {
      checkSameRun(asc, listing);
      job.distributions = readAsc(asc, job.grid, deck);
    } else {
      throw JobError(fileLabel(ucn) + ": no such file, nor " + fileLabel(asc) +
                      ", but the deck asks for distributions at " + counted(deck.NTIMES, "time"));
    }
  }

  if (!job.curves && job.distributions.empty()) {
    throw JobError(fileLabel(deckPath) + ": no results to plot: the deck asks for " +
                    (deck.NOBS >= 1 ? "no curve time (its time window gives none)"
                                    : "no observation point") +
                    " and no distribution time");
  }
  return job;
}

}  // namespace kolvex::job
