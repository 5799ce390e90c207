// The deck, read by read in deck order, and the values derived from it.
#include "driver/run-input.h"

#include <algorithm>
#include <type_traits>

#include "driver/deck-read-hint.h"

namespace kolvex {

namespace {

// The reads of one deck, each named for the report of a failure; after the
// first failure every later read is skipped.
class DeckReader {
 public:
  DeckReader(InputFile &deck, std::vector<DecimalCommaSuspect> *suspects)
      : deck_(deck), suspects_(suspects) {}

  void title(std::string &TITLE) {
    if (skipped(kTextRead)) return;
    if (std::optional<ReadFailure> failure = textRead(deck_, TITLE, 80))
      fail(std::move(*failure), "the title");
    previous_ = kTextRead;
  }

  template <typename... Items>
  void line(std::string_view reading, Items &...items) {
    constexpr ReadKind kind = (std::is_same_v<Items, std::int32_t> && ...) ? kIntegerRead : kRealRead;
    if (skipped(kind)) return;
    FreeFormRead read{deck_};
    (read.next(items), ...);
    finish(read, reading, kind);
  }

  // A read statement built by the caller, ended here.
  void finish(FreeFormRead &read, std::string_view reading, ReadKind kind) {
    noteDecimalComma(read);
    if (std::optional<ReadFailure> failure = read.end()) fail(std::move(*failure), reading);
    previous_ = kind;
  }

  // The count just read decides whether reads of `kind` follow (NOBS: the
  // observation points; NTIMES: the times): when its read failed, a read of
  // that kind may be the next one, whatever else the deck then reads.
  void countOf(ReadKind kind) {
    if (error_ && justFailed_) error_->after |= kind;
  }

  bool failed() const { return error_.has_value(); }
  std::optional<DeckReadError> error() && { return std::move(error_); }

 private:
  void fail(ReadFailure failure, std::string_view reading) {
    error_ = DeckReadError{std::move(failure), std::string{reading}, previous_, 0};
    justFailed_ = true;
  }

  // After a failure every later read is skipped; the first of them is the
  // read after the failed one.
  bool skipped(ReadKind kind) {
    justFailed_ = false;
    if (!error_) return false;
    if (!afterSeen_) error_->after |= kind;
    afterSeen_ = true;
    return true;
  }

  // The remark a read skips is the rest of its last line; right after a
  // number, a comma and a digit there is most likely a decimal comma.
  void noteDecimalComma(const FreeFormRead &read) {
    if (!suspects_ || read.lastNumberText().empty()) return;
    const std::string_view rest = read.remainder();
    const std::size_t at = rest.find_first_not_of(" \t");
    if (at == std::string_view::npos || rest[at] != ',' || at + 1 >= rest.size()) return;
    if (rest[at + 1] < '0' || rest[at + 1] > '9') return;
    suspects_->push_back(DecimalCommaSuspect{deck_.linesRead(), std::string{read.lastNumberText()},
                                             std::string{rest.substr(at)}});
  }

  InputFile &deck_;
  std::vector<DecimalCommaSuspect> *suspects_;
  std::optional<DeckReadError> error_;
  unsigned previous_ = 0;   // the kind of the last read made
  bool justFailed_ = false;  // the last read made is the failed one
  bool afterSeen_ = false;   // the read after the failed one was met
};

// Deck text in a message: at most 40 characters, bytes that are no printable
// text as \xNN, so that a line of binary bytes or megabytes stays one short
// line.
std::string shownText(std::string_view text) {
  constexpr std::size_t kShown = 40;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      shown += "\\x";
      shown += kHex[c >> 4];
      shown += kHex[c & 15];
    }
  }
  if (text.size() > kShown) shown += "...";
  return shown;
}

}  // namespace

std::optional<DeckReadError> readDeck(InputFile &deck, RunInput &in,
                                      std::vector<DecimalCommaSuspect> *suspects) {
  DeckReader read{deck, suspects};
  read.title(in.TITLE);
  read.line("V", in.V);
  read.line("ALPHAL", in.ALPHAL);
  read.line("ALPHATH", in.ALPHATH);
  read.line("ALPHATV", in.ALPHATV);
  read.line("DE", in.DE);
  read.line("THICK", in.THICK);
  read.line("LAMBDA", in.LAMBDA);
  read.line("R", in.R);
  read.line("NGAUSS", in.NGAUSS);
  read.line("NTERMS", in.NTERMS);
  read.line("W", in.W);
  read.line("Z1", in.Z1);
  read.line("Z2", in.Z2);
  read.line("CO", in.CO);
  read.line("GAMMA", in.GAMMA);
  read.line("NOBS", in.NOBS);
  read.countOf(kRealRead);
  // Points beyond the tenth are still read, so that the later reads stay in
  // step with the deck; the observation checks refuse them afterwards.
  for (std::int32_t i = 0; i < in.NOBS && !read.failed(); ++i) {
    double x = 0, y = 0, z = 0;
    const auto point = static_cast<std::size_t>(i);
    if (i < kMaxObservationPoints) {
      x = in.XOBS[point];
      y = in.YOBS[point];
      z = in.ZOBS[point];
    }
    read.line("the coordinates of observation point " + std::to_string(i + 1), x, y, z);
    if (i < kMaxObservationPoints) {
      in.XOBS[point] = x;
      in.YOBS[point] = y;
      in.ZOBS[point] = z;
    }
  }
  if (in.NOBS >= 1) read.line("tMIN, tMAX and DELt", in.tMIN, in.tMAX, in.DELt);
  read.line("NTIMES", in.NTIMES);
  read.countOf(kRealRead);
  if (in.NTIMES >= 1 && !read.failed()) {
    // All NTIMES values in one read; only the first ten are kept. The rest
    // are skipped, not stored one by one: NTIMES may be 2147483647 with one
    // repeated value for all of them.
    FreeFormRead times{deck};
    const std::int32_t kept = std::min(in.NTIMES, kMaxTimes);
    for (std::int32_t i = 0; i < kept; ++i) times.next(in.TIMES[static_cast<std::size_t>(i)]);
    times.skip(in.NTIMES - kept);
    read.finish(times, "the distribution times", kRealRead);
    read.line("XMIN, XMAX and DX", in.XMIN, in.XMAX, in.DX);
    read.line("YMIN, YMAX and DY", in.YMIN, in.YMAX, in.DY);
    read.line("ZMIN, ZMAX and DZ", in.ZMIN, in.ZMAX, in.DZ);
  }
  return std::move(read).error();
}

std::string deckPlaceLine(const DeckReadError &error) {
  const ReadFailure &f = error.failure;
  if (f.number == 24) {
    if (f.line == 0) return "kolvex5i: the deck is empty (no line to read), reading " + error.reading;
    return "kolvex5i: the deck ends after line " + std::to_string(f.line) + ", reading " +
           error.reading;
  }
  if (f.number == 67) {
    return "kolvex5i: line " + std::to_string(f.line) + " of the deck, reading " + error.reading +
           ": the line is longer than 16 MiB";
  }
  if (f.number == 59 || f.number == 64) {
    std::string line = "kolvex5i: line " + std::to_string(f.line) + " of the deck, reading " +
                       error.reading + ": \"" + shownText(f.text) + "\"";
    if (const std::string_view hint = readHint(f.text, error.before, error.after); !hint.empty())
      line += "; " + std::string{hint};
    return line;
  }
  return {};
}

std::string decimalCommaWarning(const DecimalCommaSuspect &s) {
  // The skipped text up to its first blank, and "..." when more follows.
  const std::size_t blank = s.skipped.find_first_of(" \t");
  std::string skipped = s.skipped.substr(0, blank);
  const bool more = blank != std::string::npos &&
                    s.skipped.find_first_not_of(" \t", blank) != std::string::npos;
  return "kolvex5i: warning: line " + std::to_string(s.line) + " of the deck: \"" +
         shownText(s.readAs + skipped) + "\" was read as " + shownText(s.readAs) + " and \"" +
         shownText(skipped) + (more ? " ...\"" : "\"") +
         " skipped; the decimal separator is \".\"";
}

std::int32_t countFromRange(double minimum, double maximum, double step) {
  double q = (maximum - minimum) / step + 0.5;
  // The conversion of a value outside the 32-bit range (or not a number)
  // gives the integer indefinite -2147483648, as the processor's conversion
  // does; written out so that no undefined conversion is left to the compiler.
  std::int32_t truncated =
      q > -2147483649.0 && q < 2147483648.0 ? static_cast<std::int32_t>(q) : INT32_MIN;
  // 2147483647 + 1 wraps to -2147483648 as the 32-bit addition does.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(truncated) + 1u);
}

SolutionParameters deriveSolutionParameters(const RunInput &in) {
  SolutionParameters p;
  p.HALFW = 0.5 * in.W;
  p.VR = in.V / in.R;
  p.DXR = ((in.ALPHAL * in.V) + in.DE) / in.R;
  p.DYR = ((in.ALPHATH * in.V) + in.DE) / in.R;
  p.DZR = ((in.ALPHATV * in.V) + in.DE) / in.R;
  p.LAMBDA = in.LAMBDA;
  p.GAMMA = in.GAMMA;
  p.Z1 = in.Z1;
  p.Z2 = in.Z2;
  p.NGAUSS = in.NGAUSS;
  return p;
}

}  // namespace kolvex
