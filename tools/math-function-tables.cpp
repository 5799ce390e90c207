// Writes the coefficient tables of src/solution/math-functions.cpp and of
// trig-functions.cpp beside it (the lines between each file's two markers) in
// the 1536-bit arithmetic of multiprecision.h, and measures the error of every
// piece with its coefficients as rounded:
//
//   g++ -std=c++20 -O2 tools/math-function-tables.cpp -o /tmp/mft
//   /tmp/mft                                            # prints the tables
//   /tmp/mft --update src/solution/math-functions.cpp   # rewrites them in both files
//   /tmp/mft --check src/solution/math-functions.cpp    # status 1 if either differs
//
// The build makes the same program as math-function-tables; the test
// math-function-tables-test runs its --check. It stops with status 1 when a
// value lies so close to a rounding boundary that the arithmetic cannot
// decide it.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "multiprecision.h"

namespace {

using mp::Real;
using mp::integer;
using mp::Function;
using mp::chebyshevInterpolant;
using mp::exactPolynomial;

const Real kPi = mp::pi();
const Real kLn2 = mp::log(integer(2));
const Real kTwoOverSqrtPi = integer(2) / mp::sqrt(kPi);

constexpr const char *kBeginMarker =
    "// Begin of the tables written by tools/math-function-tables.cpp: edit the";
constexpr const char *kEndMarker = "// End of the generated tables.";

std::ostringstream out;
double worstMargin = 0.5;

double rounded(const Real &v, int bits = 53) {
  double margin;
  double d = mp::toDouble(v, margin, bits);
  if (margin < worstMargin) worstMargin = margin;
  if (margin < 1e-30) {
    std::fprintf(stderr, "rounding of %a cannot be decided\n", d);
    std::exit(1);
  }
  return d;
}

struct Pair {
  double hi, lo;
};

Pair split(const Real &v) {
  double hi = rounded(v);
  return {hi, rounded(v - mp::fromDouble(hi))};
}

std::string hex(double d) {
  if (d == 0) return "0x0.0p+0";
  int exponent;
  double fraction = std::frexp(std::fabs(d), &exponent);
  auto bits = static_cast<unsigned long long>(std::ldexp(fraction, 53)) & ((1ull << 52) - 1);
  char text[40];
  std::snprintf(text, sizeof text, "%s0x1.%013llxp%+d", d < 0 ? "-" : "", bits, exponent - 1);
  return text;
}

// log2 of a positive Real, for the error figures.
double log2Of(const Real &v) {
  std::int64_t scale;
  double d = mp::approximate(v, scale);
  return std::log2(std::fabs(d)) + static_cast<double>(scale);
}

Real absolute(Real v) {
  v.negative = false;
  return v;
}

Real maximum(const Real &a, const Real &b) { return (a - b).negative ? b : a; }

// The errors are measured at this many evenly spaced points per range, ends
// included: enough to place each maximum to within about 1%. The functions
// are evaluated to kMeasureBits there, the tables' values to kTableBits.
constexpr int kSamples = 257;
constexpr int kMeasureBits = 192;
constexpr int kTableBits = 512;

// max |approximation(t) - truth(t)| / |truth(t)| (or the absolute error) for
// t evenly spaced on [a, b].
double measure(const Real &a, const Real &b, const Function &approximation, const Function &truth,
               bool relative = true) {
  mp::WorkingPrecision precision(kMeasureBits);
  Real worst;
  for (int i = 0; i < kSamples; ++i) {
    Real t = a + (b - a) * static_cast<std::uint32_t>(i) / (kSamples - 1);
    Real want = truth(t);
    Real error = absolute(approximation(t) - want);
    if (want.isZero() && relative) {
      if (!error.isZero()) return INFINITY;
      continue;  // both vanish at 0
    }
    worst = maximum(worst, relative ? error / absolute(want) : error);
  }
  return log2Of(worst);
}

// x erfc(x) exp(x^2) = x (exp(x^2) - 2/sqrt(pi) S), S = sum 2^n x^(2n+1) / (2n+1)!!
// (so that erf(x) = 2/sqrt(pi) exp(-x^2) S), for x = t or x = 1/sqrt(t): a sum
// of positive terms, and a difference that loses x^2 / ln 2 bits, 1075 at
// x = 27.3. The working precision makes up for them, so that `bits` remain.
Real scaledErfc(const Real &t, bool inverseSquare, int bits) {
  std::int64_t scale;
  double approximation = mp::approximate(t, scale);
  approximation = std::ldexp(approximation, static_cast<int>(scale));
  double square = inverseSquare ? 1 / approximation : approximation * approximation;
  mp::WorkingPrecision precision(bits + static_cast<std::int64_t>(square * 1.4427) + 32);
  const Real x = inverseSquare ? integer(1) / mp::sqrt(t) : t;
  const Real x2 = inverseSquare ? integer(1) / t : t * t;
  Real term = x, sum = x, twoX2 = mp::scaled(x2, 1);
  for (std::uint32_t n = 1;; ++n) {
    term = term * twoX2 / (2 * n + 1);
    if (term.magnitude() < sum.magnitude() - mp::workingBits() - 8) break;
    sum = sum + term;
  }
  return x * (mp::exp(x2) - kTwoOverSqrtPi * sum);
}

// (erf(x)/x - 2/sqrt(pi)) / s, s = x^2: 2/sqrt(pi) sum_{n>=1} (-1)^n s^(n-1) / (n! (2n+1)).
Real erfQuotient(const Real &s) {
  Real a = integer(1), sum;  // a = s^(n-1) / n!
  for (std::uint32_t n = 1;; ++n) {
    if (n > 1) a = a * s / n;
    Real term = a / (2 * n + 1);
    if (term.isZero() || term.magnitude() < -mp::workingBits() - 8) break;
    sum = n % 2 ? sum - term : sum + term;
  }
  return kTwoOverSqrtPi * sum;
}

void line(const std::string &text) { out << text << '\n'; }

// Values `perLine` to a line: the first line starts with `first`, the others
// with `indent`; `close` follows the last value.
void values(const std::vector<double> &c, std::size_t perLine, const std::string &first,
            const std::string &indent, const std::string &close) {
  std::string text = first;
  for (std::size_t k = 0; k < c.size(); ++k) {
    text += hex(c[k]) + (k + 1 < c.size() ? "," : close);
    if (k + 1 == c.size() || k % perLine == perLine - 1) {
      line(text);
      text = indent;
    } else {
      text += " ";
    }
  }
}

std::string figure(const char *format, double v) {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

void constants() {
  line("constexpr double kSixtyFourOverLn2 = " + hex(rounded(integer(64) / kLn2)) + ";");
  for (const auto &[name, value] : {std::pair{"kLn2Over64", mp::scaled(kLn2, -6)}, std::pair{"kLn2", kLn2}}) {
    double hi = rounded(value, 32);
    line(std::string("constexpr double ") + name + "Hi = " + hex(hi) + ";  // 32 significant bits");
    line(std::string("constexpr double ") + name + "Lo = " + hex(rounded(value - mp::fromDouble(hi))) + ";");
  }
  Pair twoOverSqrtPi = split(kTwoOverSqrtPi);
  line("constexpr double kTwoOverSqrtPiHi = " + hex(twoOverSqrtPi.hi) + ";");
  line("constexpr double kTwoOverSqrtPiLo = " + hex(twoOverSqrtPi.lo) + ";");
}

// 2^(j/64) as hi + lo.
void exp2Table() {
  std::vector<Pair> table;
  Real worst;
  for (int j = 0; j < 64; ++j) {
    Real value = mp::exp(kLn2 * static_cast<std::uint32_t>(j) / 64);
    table.push_back(split(value));
    Real sum = mp::fromDouble(table.back().hi) + mp::fromDouble(table.back().lo);
    worst = maximum(worst, absolute(sum - value) / value);
  }
  line("");
  line("// exp: 2^(j/64) = hi + lo for j = 0..63, relative error at most 2^" +
       figure("%.1f.", log2Of(worst)));
  line("constexpr std::array<DoubleDouble, 64> kExp2Table{{");
  for (std::size_t j = 0; j < 64; j += 2)
    line("    {" + hex(table[j].hi) + ", " + hex(table[j].lo) + "}, {" + hex(table[j + 1].hi) + ", " +
         hex(table[j + 1].lo) + "},");
  line("}};");
}

// exp(r) - 1 - r = r^2 P(r), P the Taylor polynomial, |r| <= ln2/128.
void expSeries() {
  std::vector<double> c;
  Real factorial = integer(2);
  for (std::uint32_t k = 2; k <= 6; ++k) {
    c.push_back(rounded(integer(1) / factorial));
    factorial = factorial * (k + 1);
  }
  Real reach = mp::scaled(kLn2, -7);
  double error = measure(
      -reach, reach, [&](const Real &r) { return integer(1) + r + r * r * exactPolynomial(c, r); },
      [](const Real &r) { return mp::exp(r); });
  line("");
  line("// exp: exp(r) - 1 - r = r^2 P(r) on |r| <= ln2/128, P of degree 4 with the");
  line("// Taylor coefficients 1/k!; 1 + r + r^2 P(r) has relative error at most");
  line("// 2^" + figure("%.1f", error) + " against exp(r).");
  line("constexpr std::array<double, 5> kExpSeries{");
  values(c, 3, "    ", "    ", "};");
}

// c = 1/(1 + j/64) rounded and -log(c) as hi + lo, for the j that round
// (z - 1) * 64 for sqrt(2)/2 <= z < sqrt(2); returns the largest |z c - 1|.
Real logTable() {
  const Real root2 = mp::sqrt(integer(2));
  const Real low = mp::scaled(root2, -1);
  const int first = static_cast<int>(std::floor(rounded((low - integer(1)) * 64) + 0.5));
  const int last = static_cast<int>(std::floor(rounded((root2 - integer(1)) * 64) + 0.5));
  Real reach, worst;
  std::vector<std::string> lines;
  for (int j = first; j <= last; ++j) {
    Real centre = integer(64 + j) / 64;
    double c = rounded(integer(64) / static_cast<std::uint32_t>(64 + j));
    Pair minusLog = split(-mp::log(mp::fromDouble(c)));
    Real sum = mp::fromDouble(minusLog.hi) + mp::fromDouble(minusLog.lo);
    if (j != 0) worst = maximum(worst, absolute(sum + mp::log(mp::fromDouble(c))) / absolute(sum));
    Real zLow = maximum(low, centre - mp::scaled(integer(1), -7));
    Real zHigh = -maximum(-root2, -(centre + mp::scaled(integer(1), -7)));
    for (const Real &z : {zLow, zHigh}) reach = maximum(reach, absolute(z * mp::fromDouble(c) - integer(1)));
    lines.push_back("    {" + hex(c) + ", " + hex(minusLog.hi) + ", " + hex(minusLog.lo) + "},");
  }
  line("");
  line("// log: {c, -log(c) = hi + lo}, c = 1/(1 + j/64) rounded, j = " + std::to_string(first) + ".." +
       std::to_string(last) + ";");
  line("// relative error of hi + lo at most 2^" + figure("%.1f.", log2Of(worst)));
  line("constexpr std::array<LogEntry, " + std::to_string(lines.size()) + "> kLogTable{{");
  for (const std::string &text : lines) line(text);
  line("}};");
  return reach;
}

// log(1 + r) - r = r^2 P(r), P the Taylor polynomial, |r| <= reach.
void logSeries(const Real &reach) {
  std::vector<double> c;
  for (std::uint32_t k = 2; k <= 10; ++k) c.push_back(rounded(k % 2 ? integer(1) / k : -(integer(1) / k)));
  double error = measure(
      -reach, reach, [&](const Real &r) { return r + r * r * exactPolynomial(c, r); },
      [](const Real &r) { return mp::log(integer(1) + r); });
  line("");
  line("// log: log(1 + r) - r = r^2 P(r) on |r| <= " + figure("%.5f", rounded(reach)) +
       ", P of degree 8 with the Taylor");
  line("// coefficients (-1)^(k+1)/k; r + r^2 P(r) has relative error at most 2^" + figure("%.1f", error));
  line("// against log(1 + r).");
  line("constexpr std::array<double, 9> kLogSeries{");
  values(c, 3, "    ", "    ", "};");
}

void erfSmall() {
  const Real eighth = mp::scaled(integer(1), -3);
  std::vector<double> c;
  for (const Real &v : chebyshevInterpolant(erfQuotient, eighth, eighth, 9)) c.push_back(rounded(v));
  // erf(x) = x (2/sqrt(pi) + s Q(s)) for 0 <= x <= 1/2.
  Function approximation = [&](const Real &x) {
    return x * (kTwoOverSqrtPi + x * x * exactPolynomial(c, x * x));
  };
  Function truth = [](const Real &x) { return x * (kTwoOverSqrtPi + x * x * erfQuotient(x * x)); };
  const Real half = mp::scaled(integer(1), -1);
  double absoluteError = measure(Real{}, half, approximation, truth, false);
  double relativeError = measure(Real{}, half, approximation, truth);
  line("");
  line("// erfc below 0.5: erf(x)/x - 2/sqrt(pi) = s Q(s), s = x^2 <= 1/4, Q of degree 8");
  line("// interpolating at the 9 Chebyshev nodes of [0, 1/4]: x (2/sqrt(pi) + s Q(s))");
  line("// has absolute error at most 2^" + figure("%.1f", absoluteError) + " and relative error at most 2^" +
       figure("%.1f", relativeError));
  line("// against erf(x).");
  line("constexpr std::array<double, 9> kErfSmall{");
  values(c, 3, "    ", "    ", "};");
}

// x erfc(x) exp(x^2) on pieces in x, then in u = 1/x^2 (bounds as u-values).
struct Piece {
  Real a, b;
  bool inverseSquare;
};

std::string xBound(const Real &bound, bool inverseSquare) {
  return figure("%.4g", rounded(inverseSquare ? integer(1) / mp::sqrt(bound) : bound));
}

void erfcTail() {
  std::vector<Piece> pieces;
  for (std::uint32_t i = 0; i < 4; ++i) pieces.push_back({integer(4 + i) / 8, integer(5 + i) / 8, false});
  for (std::uint32_t i = 0; i < 12; ++i) pieces.push_back({integer(4 + i) / 4, integer(5 + i) / 4, false});
  const Real end = mp::fromDouble(27.3);
  pieces.push_back({integer(1) / 32, integer(1) / 16, true});
  pieces.push_back({integer(1) / 64, integer(1) / 32, true});
  pieces.push_back({integer(1) / (end * end), integer(1) / 64, true});
  line("");
  line("// erfc from 0.5 to 27.3: x erfc(x) exp(x^2) = h0 + v P(v), v = x - mid, or");
  line("// v = 1/x^2 - mid from x = 4 on; each piece interpolates at the 12 Chebyshev");
  line("// nodes of its range (P of degree 10, h0 = h0Hi + h0Lo the polynomial's value");
  line("// at mid). The relative error of h0 + v P(v) is given for each piece.");
  line("constexpr std::array<TailPiece, " + std::to_string(pieces.size()) + "> kTail{{");
  for (const Piece &piece : pieces) {
    const Real mid = mp::fromDouble(rounded(mp::scaled(piece.a + piece.b, -1)));
    const Real half = mp::scaled(piece.b - piece.a, -1);
    int bits = kTableBits;
    Function truth = [&](const Real &v) { return scaledErfc(mid + v, piece.inverseSquare, bits); };
    std::vector<Real> exact = chebyshevInterpolant(truth, Real{}, half, 12);
    Pair h0 = split(exact[0]);
    std::vector<double> c;
    for (std::size_t k = 1; k < exact.size(); ++k) c.push_back(rounded(exact[k]));
    bits = kMeasureBits;
    Function approximation = [&](const Real &v) {
      return mp::fromDouble(h0.hi) + mp::fromDouble(h0.lo) + v * exactPolynomial(c, v);
    };
    double error = measure(-half, half, approximation, truth);
    std::string lowX = xBound(piece.inverseSquare ? piece.b : piece.a, piece.inverseSquare);
    std::string highX = xBound(piece.inverseSquare ? piece.a : piece.b, piece.inverseSquare);
    line("    // [" + lowX + ", " + highX + "), v = " + (piece.inverseSquare ? "1/x^2" : "x") +
         " - mid: relative error 2^" + figure("%.1f", error));
    line("    {" + hex(rounded(mid)) + ", " + hex(h0.hi) + ", " + hex(h0.lo) + ",");
    values(c, 4, "     {", "      ", "}},");
  }
  line("}};");
}

// The trigonometric functions reduce their argument to x = k pi/64 + t.
const Real kPiOver64 = mp::scaled(kPi, -6);

void trigConstants() {
  line("constexpr double kSixtyFourOverPi = " + hex(rounded(integer(64) / kPi)) + ";");
  // The moderate reduction subtracts k times each part in turn: k < 2^21
  // times a part of 32 significant bits is exact.
  Real rest = kPiOver64;
  for (const char *name : {"A", "B", "C"}) {
    double part = rounded(rest, 32);
    line(std::string("constexpr double kPiOver64") + name + " = " + hex(part) + ";  // 32 significant bits");
    rest = rest - mp::fromDouble(part);
  }
  line("constexpr double kPiOver64D = " + hex(rounded(rest)) + ";");
  for (const auto &[name, value] : {std::pair{"kPiOver64", kPiOver64}, std::pair{"kPi", kPi}}) {
    Pair pair = split(value);
    line(std::string("constexpr double ") + name + "Hi = " + hex(pair.hi) + ";");
    line(std::string("constexpr double ") + name + "Lo = " + hex(pair.lo) + ";");
  }
}

// sin(j pi/64) and cos(j pi/64) as hi + lo for j = 0..31.
void sinCosTable() {
  std::vector<std::string> lines;
  Real worst;
  for (std::uint32_t j = 0; j < 32; ++j) {
    const Real angle = kPiOver64 * j;
    std::vector<std::string> parts;
    for (const Real &value : {mp::sin(angle), mp::cos(angle)}) {
      Pair pair = split(value);
      Real sum = mp::fromDouble(pair.hi) + mp::fromDouble(pair.lo);
      if (!value.isZero()) worst = maximum(worst, absolute(sum - value) / absolute(value));
      parts.push_back(hex(pair.hi) + ", " + hex(pair.lo));
    }
    lines.push_back("    {" + parts[0] + ", " + parts[1] + "},");
  }
  line("");
  line("// sin and cos: {sin(j pi/64), cos(j pi/64)}, each as hi + lo, for j = 0..31;");
  line("// relative error of hi + lo at most 2^" + figure("%.1f.", log2Of(worst)));
  line("constexpr std::array<SinCosEntry, 32> kSinCosTable{{");
  for (const std::string &text : lines) line(text);
  line("}};");
}

// sin t - t = t^3 P(t^2) and cos t - 1 = t^2 Q(t^2), P and Q Taylor
// polynomials, for |t| up to pi/128 and a hair: k is rounded from the rounded
// product x 64/pi, and may miss the nearest integer by 2^-31 of a step.
void sinCosSeries() {
  const Real reach = kPiOver64 * (mp::scaled(integer(1), -1) + mp::scaled(integer(1), -30));
  std::vector<double> p, q;
  Real factorial = integer(1);
  for (std::uint32_t k = 1; k <= 10; ++k) {
    factorial = factorial * k;
    if (k < 2) continue;
    Real term = integer(1) / factorial;
    (k % 2 ? p : q).push_back(rounded(k % 4 < 2 ? term : -term));
  }
  double sinError = measure(
      -reach, reach, [&](const Real &t) { return t * t * t * exactPolynomial(p, t * t); },
      [](const Real &t) { return mp::sin(t) - t; });
  double cosError = measure(
      -reach, reach, [&](const Real &t) { return t * t * exactPolynomial(q, t * t); },
      [](const Real &t) { return mp::cos(t) - integer(1); });
  line("");
  line("// sin and cos: sin t - t = t^3 P(t^2) and cos t - 1 = t^2 Q(t^2) for |t| <= pi/128");
  line("// (and 2^-30 of pi/64 more), P and Q of degree 3 and 4 with the Taylor");
  line("// coefficients; relative errors at most 2^" + figure("%.1f", sinError) + " and 2^" +
       figure("%.1f", cosError) + " against sin t - t and");
  line("// cos t - 1.");
  line("constexpr std::array<double, " + std::to_string(p.size()) + "> kSinSeries{");
  values(p, 3, "    ", "    ", "};");
  line("constexpr std::array<double, " + std::to_string(q.size()) + "> kCosSeries{");
  values(q, 3, "    ", "    ", "};");
}

// The bits of 2/pi, 32 to a word from 2^-1 on, as far as the reduction of the
// largest double reaches: its window of 8 words starts at the word holding
// the bit of 2^-(e - 1), e = 971 the largest exponent of the last place.
void twoOverPiWords() {
  constexpr int kWords = (971 - 2) / 32 + 8;
  auto words = [](std::int64_t bits) {
    mp::WorkingPrecision precision(bits);
    const Real value = integer(2) / mp::pi();
    if (value.magnitude() != -1) {
      std::fprintf(stderr, "2/pi does not start at 2^-1\n");
      std::exit(1);
    }
    std::vector<std::uint32_t> w;
    for (int i = 0; i < kWords; ++i) w.push_back(value.m[static_cast<std::size_t>(mp::kLimbs - 1 - i)]);
    return w;
  };
  // The words must not depend on the precision they come from: the last of
  // them end 320 bits above where the full precision does.
  const std::vector<std::uint32_t> w = words(mp::kBits);
  if (words(kWords * 32 + 96) != w) {
    std::fprintf(stderr, "the bits of 2/pi depend on the working precision\n");
    std::exit(1);
  }
  line("");
  line("// Payne and Hanek's reduction: the bits of 2/pi, 32 to a word from 2^-1 on.");
  line("constexpr std::array<std::uint32_t, " + std::to_string(kWords) + "> kTwoOverPi{");
  std::string text = "   ";
  for (std::size_t i = 0; i < w.size(); ++i) {
    char word[16];
    std::snprintf(word, sizeof word, " 0x%08x%s", w[i], i + 1 < w.size() ? "," : "};");
    text += word;
    if (i + 1 == w.size() || i % 8 == 7) {
      line(text);
      text = "   ";
    }
  }
}

void header() {
  line(kBeginMarker);
  line("// generator and run it with --update, not these lines; math-function-tables-test");
  line("// fails when they differ from its output. Every value is the double nearest to");
  line("// the true value (a pair hi + lo: the rest rounded again), computed to 512 bits");
  line("// or more. Each error is measured at " + std::to_string(kSamples) +
       " points of its range, the polynomial's");
  line("// coefficients taken as rounded here and evaluated exactly.");
}

// The block of math-functions.cpp.
std::string tables() {
  out.str("");
  header();
  constants();
  exp2Table();
  expSeries();
  logSeries(logTable());
  erfSmall();
  erfcTail();
  line(kEndMarker);
  return out.str();
}

// The block of trig-functions.cpp.
std::string trigTables() {
  out.str("");
  header();
  trigConstants();
  sinCosTable();
  sinCosSeries();
  twoOverPiWords();
  line(kEndMarker);
  return out.str();
}

// Compares the block between the markers of `path` with `generated`
// (--check) or replaces it (--update); 0 when they agree or it is written.
int compareOrUpdate(const std::string &mode, const std::string &path, const std::string &generated) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string file = buffer.str();
  std::size_t begin = file.find(std::string(kBeginMarker) + "\n");
  std::size_t end = file.find(std::string(kEndMarker) + "\n", begin == std::string::npos ? 0 : begin);
  if (!in || begin == std::string::npos || end == std::string::npos) {
    std::fprintf(stderr, "%s: no generated tables between the markers\n", path.c_str());
    return 2;
  }
  end += std::strlen(kEndMarker) + 1;
  const std::string committed = file.substr(begin, end - begin);
  if (mode == "--check") {
    if (committed == generated) return 0;
    std::istringstream a(committed), b(generated);
    std::string lineA, lineB;
    for (int number = 1;; ++number) {
      bool moreA = static_cast<bool>(std::getline(a, lineA));
      bool moreB = static_cast<bool>(std::getline(b, lineB));
      if (lineA != lineB || moreA != moreB) {
        std::fprintf(stderr, "%s: generated line %d differs\n  file:      %s\n  generator: %s\n",
                     path.c_str(), number, moreA ? lineA.c_str() : "(end)", moreB ? lineB.c_str() : "(end)");
        return 1;
      }
    }
  }
  std::ofstream(path, std::ios::binary) << file.substr(0, begin) << generated << file.substr(end);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (!(argc == 1 || (argc == 3 && (mode == "--update" || mode == "--check")))) {
    std::fprintf(stderr, "usage: math-function-tables [--update FILE | --check FILE]\n");
    return 2;
  }
  const std::string generated = tables();
  const std::string trigGenerated = trigTables();
  std::fprintf(stderr, "smallest distance to a rounding boundary: %.3g ulp\n", worstMargin);
  if (argc == 1) {
    std::fwrite(generated.data(), 1, generated.size(), stdout);
    std::fwrite(trigGenerated.data(), 1, trigGenerated.size(), stdout);
    return 0;
  }
  // FILE is math-functions.cpp; trig-functions.cpp lies in the same directory.
  const std::string path = argv[2];
  const std::size_t slash = path.find_last_of('/');
  const std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string trigPath = directory + "trig-functions.cpp";
  int status = compareOrUpdate(mode, path, generated);
  int trigStatus = compareOrUpdate(mode, trigPath, trigGenerated);
  return status > trigStatus ? status : trigStatus;
}
