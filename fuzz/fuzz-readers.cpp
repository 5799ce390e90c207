// The free-form and fixed-width readers on a deck given by the fuzzer. The
// input's first bytes are a script of read statements, the rest is the deck:
//   byte 0        number of statements k (0 to 15)
//   bytes 1 to k  one statement each: low two bits 0 = text read of width
//                 1 to 64 (the next six bits); 1, 2, 3 = free-form read of
//                 reals, integers, or both alternating, with 0 to 6 items
//                 (bits 2 to 4; 7 means 100 items); bit 5 on a read of reals:
//                 the items are skipped (100 stands for 2147483647), then one
//                 more is read
// Whatever the bytes, every statement either fills its items or ends the run
// with 24, 39, 59 or 64. A deck whose first line is one plain number is also
// read into a real and an integer and compared with the C library's
// conversion of the same text, bit for bit.
#include <xmmintrin.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz-support.h"
#include "recordio/free-form-read.h"
#include "recordio/unit.h"

namespace {

using kolvex::FreeFormRead;
using kolvex::InputFile;
using kolvex::fuzz::fail;

// The deck's file, in the process's temporary directory.
std::string deckPath;

// The run's mode: flush to zero, subnormal operands read as zero. The reader
// must give the same values under it.
class RunMode {
 public:
  RunMode() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
  ~RunMode() { _mm_setcsr(saved_); }

 private:
  unsigned saved_;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Not strchr: it finds the terminating NUL too, and a NUL is no blank.
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// A plain number in the deck's real syntax with a letter exponent:
// [+-] digits [. digits] [E|D|Q [+-] digits], at least one mantissa digit.
// Returns the same text with E for the letter (as strtod reads it), or an
// empty string when `text` is not of that form.
std::string plainNumber(std::string_view text) {
  std::string c;
  std::size_t i = 0, n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) c += text[i++];
  std::size_t digits = 0;
  for (; i < n && isDigit(text[i]); ++i, ++digits) c += text[i];
  if (i < n && text[i] == '.') {
    c += text[i++];
    for (; i < n && isDigit(text[i]); ++i, ++digits) c += text[i];
  }
  if (digits == 0) return {};
  if (i < n && text[i] != '\0' && std::strchr("EeDdQq", text[i]) != nullptr) {
    c += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) c += text[i++];
    std::size_t expDigits = 0;
    for (; i < n && isDigit(text[i]); ++i, ++expDigits) c += text[i];
    if (expDigits == 0) return {};
  }
  return i == n ? c : std::string{};
}

std::uint64_t bitsOf(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The first line as the reader sees it: up to the line feed, without a
// carriage return before it, blanks and tabs around it removed.
std::string_view firstLine(std::string_view deck) {
  std::string_view line = deck.substr(0, deck.find('\n'));
  while (!line.empty() && (isBlankOrTab(line.back()) || line.back() == '\r'))
    line.remove_suffix(1);
  while (!line.empty() && isBlankOrTab(line.front())) line.remove_prefix(1);
  return line;
}

void compareWithStrtod(std::string_view deck) {
  std::string_view line = firstLine(deck);
  std::string number = plainNumber(line);
  if (number.empty()) return;

  errno = 0;
  const double expected = std::strtod(number.c_str(), nullptr);
  const bool overflow = std::isinf(expected);
  double got = 12345.0;
  int status = 0;
  {
    RunMode mode;
    InputFile input;
    input.open(55, deckPath);
    FreeFormRead read{input};
    read.next(got);
    if (std::optional<kolvex::ReadFailure> failure = read.end()) status = failure->number;
    input.close();
  }
  if (overflow ? status != 64 : (status != 0 || bitsOf(got) != bitsOf(expected)))
    fail("real read of '" + number + "' differs from strtod (status " + std::to_string(status) +
         ")");

  // The same line into an integer item: digits only, within 32 bits.
  bool integer = number.find_first_of(".e") == std::string::npos;
  errno = 0;
  long long wide = integer ? std::strtoll(number.c_str(), nullptr, 10) : 0;
  const bool fits = integer && errno == 0 && wide >= INT32_MIN && wide <= INT32_MAX;
  std::int32_t item = 7;
  status = 0;
  {
    InputFile input;
    input.open(55, deckPath);
    FreeFormRead read{input};
    read.next(item);
    if (std::optional<kolvex::ReadFailure> failure = read.end()) status = failure->number;
    input.close();
  }
  if (fits ? (status != 0 || item != wide) : status != 64)
    fail("integer read of '" + number + "' gives status " + std::to_string(status));
}

// A failed read is returned, never the end of the run: its number must be one
// a read can fail with, and it must name a line the reads have reached.
void checkFailure(const std::optional<kolvex::ReadFailure> &failure, const InputFile &input) {
  if (!failure) return;
  const int n = failure->number;
  if (n != 24 && n != 39 && n != 59 && n != 64)
    fail("a read failed with run-time error " + std::to_string(n));
  if (failure->line > input.linesRead()) fail("a failed read names a line not yet read");
  if ((n == 59 || n == 64) && failure->text.empty()) fail("a failed read names no text");
}

void runScript(const std::uint8_t *script, std::size_t k) {
  RunMode mode;
  InputFile input;
  input.open(55, deckPath);
  for (std::size_t s = 0; s < k; ++s) {
    const unsigned b = script[s];
    std::optional<kolvex::ReadFailure> failure;
    if ((b & 3u) == 0) {
      std::string text(3, '#');
      const std::size_t width = 1 + (b >> 2);
      failure = kolvex::textRead(input, text, width);
      if (!failure && text.size() != width) fail("text read of the wrong width");
      if (failure && text != "###") fail("a failed text read changed its variable");
    } else {
      int items = static_cast<int>((b >> 2) & 7u);
      if (items == 7) items = 100;
      FreeFormRead read{input};
      if ((b & 3u) == 1 && (b & 0x20u) != 0) {
        read.skip(items == 100 ? INT32_MAX : items);
        double x = 0;
        read.next(x);
      } else {
        for (int i = 0; i < items; ++i) {
          const bool real = (b & 3u) == 1 || ((b & 3u) == 3 && i % 2 == 0);
          if (real) {
            double x = 0;
            read.next(x);
          } else {
            std::int32_t n = 0;
            read.next(n);
          }
        }
      }
      failure = read.end();
    }
    checkFailure(failure, input);
    if (failure) break;
  }
  input.close();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kolvex::fuzz::setUpProcess();
  deckPath = kolvex::fuzz::workPath("f.INP");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t k = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::uint8_t *script = data + 1;
  const std::uint8_t *deck = data + 1 + k;
  const std::size_t deckSize = size - 1 - k;
  kolvex::fuzz::writeWholeFile(deckPath, deck, deckSize);
  kolvex::fuzz::QuietStderr quiet;
  compareWithStrtod(std::string_view(reinterpret_cast<const char *>(deck), deckSize));
  runScript(script, k);
  return 0;
}
