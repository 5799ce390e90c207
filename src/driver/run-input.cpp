// The deck, read by read in deck order, and the values derived from it.
#include "driver/run-input.h"

#include <algorithm>

#include "recordio/free-form-read.h"

namespace kolvex {

namespace {

template <typename... Items>
void readLine(InputFile &deck, Items &...items) {
  FreeFormRead read{deck};
  (read.next(items), ...);
  read.end();
}

}  // namespace

void readDeck(InputFile &deck, RunInput &in) {
  textRead(deck, in.TITLE, 80);
  readLine(deck, in.V);
  readLine(deck, in.ALPHAL);
  readLine(deck, in.ALPHATH);
  readLine(deck, in.ALPHATV);
  readLine(deck, in.DE);
  readLine(deck, in.THICK);
  readLine(deck, in.LAMBDA);
  readLine(deck, in.R);
  readLine(deck, in.NGAUSS);
  readLine(deck, in.NTERMS);
  readLine(deck, in.W);
  readLine(deck, in.Z1);
  readLine(deck, in.Z2);
  readLine(deck, in.CO);
  readLine(deck, in.GAMMA);
  readLine(deck, in.NOBS);
  // Points beyond the tenth are still read, so that the later reads stay in
  // step with the deck; the observation checks refuse them afterwards.
  for (std::int32_t i = 0; i < in.NOBS; ++i) {
    double x = 0, y = 0, z = 0;
    if (i < kMaxObservationPoints) {
      x = in.XOBS[i];
      y = in.YOBS[i];
      z = in.ZOBS[i];
    }
    readLine(deck, x, y, z);
    if (i < kMaxObservationPoints) {
      in.XOBS[i] = x;
      in.YOBS[i] = y;
      in.ZOBS[i] = z;
    }
  }
  if (in.NOBS >= 1) readLine(deck, in.tMIN, in.tMAX, in.DELt);
  readLine(deck, in.NTIMES);
  if (in.NTIMES >= 1) {
    // All NTIMES values in one read; only the first ten are kept. The rest
    // are skipped, not stored one by one: NTIMES may be 2147483647 with one
    // repeated value for all of them.
    FreeFormRead read{deck};
    const std::int32_t kept = std::min(in.NTIMES, kMaxTimes);
    for (std::int32_t i = 0; i < kept; ++i) read.next(in.TIMES[i]);
    read.skip(in.NTIMES - kept);
    read.end();
    readLine(deck, in.XMIN, in.XMAX, in.DX);
    readLine(deck, in.YMIN, in.YMAX, in.DY);
    readLine(deck, in.ZMIN, in.ZMAX, in.DZ);
  }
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
