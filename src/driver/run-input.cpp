// The deck, read by read in deck order, and the values derived from it.
#include "driver/run-input.h"

#include <algorithm>

namespace kolvex {

namespace {

// The reads of one deck, each named for the report of a failure; after the
// first failure every later read is skipped.
class DeckReader {
 public:
  explicit DeckReader(InputFile &deck) : deck_(deck) {}

  void title(std::string &TITLE) {
    if (error_) return;
    if (std::optional<ReadFailure> failure = textRead(deck_, TITLE, 80))
      error_ = DeckReadError{std::move(*failure), "the title"};
  }

  template <typename... Items>
  void line(std::string_view reading, Items &...items) {
    if (error_) return;
    FreeFormRead read{deck_};
    (read.next(items), ...);
    finish(read, reading);
  }

  // A read statement built by the caller, ended here.
  void finish(FreeFormRead &read, std::string_view reading) {
    if (std::optional<ReadFailure> failure = read.end())
      error_ = DeckReadError{std::move(*failure), std::string{reading}};
  }

  bool failed() const { return error_.has_value(); }
  std::optional<DeckReadError> error() && { return std::move(error_); }

 private:
  InputFile &deck_;
  std::optional<DeckReadError> error_;
};

}  // namespace

std::optional<DeckReadError> readDeck(InputFile &deck, RunInput &in) {
  DeckReader read{deck};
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
  // Points beyond the tenth are still read, so that the later reads stay in
  // step with the deck; the observation checks refuse them afterwards.
  for (std::int32_t i = 0; i < in.NOBS && !read.failed(); ++i) {
    double x = 0, y = 0, z = 0;
    if (i < kMaxObservationPoints) {
      x = in.XOBS[i];
      y = in.YOBS[i];
      z = in.ZOBS[i];
    }
    read.line("the coordinates of observation point " + std::to_string(i + 1), x, y, z);
    if (i < kMaxObservationPoints) {
      in.XOBS[i] = x;
      in.YOBS[i] = y;
      in.ZOBS[i] = z;
    }
  }
  if (in.NOBS >= 1) read.line("tMIN, tMAX and DELt", in.tMIN, in.tMAX, in.DELt);
  read.line("NTIMES", in.NTIMES);
  if (in.NTIMES >= 1 && !read.failed()) {
    // All NTIMES values in one read; only the first ten are kept. The rest
    // are skipped, not stored one by one: NTIMES may be 2147483647 with one
    // repeated value for all of them.
    FreeFormRead times{deck};
    const std::int32_t kept = std::min(in.NTIMES, kMaxTimes);
    for (std::int32_t i = 0; i < kept; ++i) times.next(in.TIMES[i]);
    times.skip(in.NTIMES - kept);
    read.finish(times, "the distribution times");
    read.line("XMIN, XMAX and DX", in.XMIN, in.XMAX, in.DX);
    read.line("YMIN, YMAX and DY", in.YMIN, in.YMAX, in.DY);
    read.line("ZMIN, ZMAX and DZ", in.ZMIN, in.ZMAX, in.DZ);
  }
  return std::move(read).error();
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
