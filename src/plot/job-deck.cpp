// Reading and checking the deck with the program's own reader and checks.
// Both end a run their own way (a report on standard error, then the end of
// the process); here the end becomes an exception through the end-of-run
// hook, and the text they write is taken from standard error, so that the
// plotting program reports in its own words.
#include "plot/job-deck.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "driver/input-checks.h"
#include "driver/job-files.h"
#include "recordio/termination.h"
#include "recordio/unit.h"

namespace kolvex::plot {

namespace {

namespace fs = std::filesystem;

struct RunEnded {
  int status;
};
[[noreturn]] void throwRunEnded(int status) { throw RunEnded{status}; }

// Standard error goes into a pipe for the life of the object. The texts
// caught here are single lines, far below a pipe's capacity, so the writer
// never waits for a reader.
class CapturedStandardError {
 public:
  CapturedStandardError() {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    saved_ = ::dup(STDERR_FILENO);
    ::dup2(pipe_[1], STDERR_FILENO);
  }
  ~CapturedStandardError() {
    restore();
    if (pipe_[0] >= 0) ::close(pipe_[0]);
  }
  CapturedStandardError(const CapturedStandardError &) = delete;
  CapturedStandardError &operator=(const CapturedStandardError &) = delete;

  // What was written, without its line end.
  std::string text() {
    restore();
    std::string out;
    char buffer[512];
    ssize_t n;
    while (pipe_[0] >= 0 && (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0)
      out.append(buffer, static_cast<std::size_t>(n));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
    ::close(pipe_[1]);
  }

  int pipe_[2] = {-1, -1};
  int saved_ = -1;
};

// The run-time error's text without its ", unit %d, file %s" tail: the file
// is named at the start of the message already.
std::string errorText(int number) {
  std::string text{runTimeErrorText(number)};
  std::size_t unit = text.find(", unit %d");
  if (unit != std::string::npos) text.erase(unit);
  return text;
}

std::string fileLabel(const fs::path &path) { return path.filename().string(); }

}  // namespace

RunInput readJobDeck(const fs::path &deckPath) {
  if (!fs::is_regular_file(deckPath)) {
    throw PlotError(fileLabel(deckPath) +
                    ": no such file (the job's deck, which says what the job computed)");
  }
  RunInput input;
  InputFile deck;
  setEndOfRunHook(throwRunEnded);
  try {
    CapturedStandardError quiet;
    deck.open(kUnitINP, deckPath.string());
    readDeck(deck, input);
    deck.close();
  } catch (const RunEnded &ended) {
    std::string number = std::to_string(ended.status);
    if (ended.status == 24) {
      throw PlotError(fileLabel(deckPath) + ", line " + std::to_string(deck.linesRead() + 1) +
                      ": the deck ends here, but a read still needs values (run-time error " +
                      number + ": " + errorText(ended.status) + ")");
    }
    if (deck.linesRead() == 0) {
      throw PlotError(fileLabel(deckPath) + ": cannot be read (run-time error " + number + ": " +
                      errorText(ended.status) + ")");
    }
    throw PlotError(fileLabel(deckPath) + ", line " + std::to_string(deck.linesRead()) +
                    ": the value cannot be read (run-time error " + number + ": " +
                    errorText(ended.status) + ")");
  }
  return input;
}

void checkJobDeck(const fs::path &deckPath, const RunInput &deck) {
  setEndOfRunHook(throwRunEnded);
  CapturedStandardError message;
  try {
    // The groups a run applies, in its order, each only where the run does.
    checkGaussPoints(deck);
    checkSourceConcentration(deck);
    if (deck.NOBS >= 1) checkObservationSetUp(deck);
    if (deck.NTIMES >= 1) {
      checkGridRanges(deck);
      checkCounts(deck, {countFromRange(deck.XMIN, deck.XMAX, deck.DX),
                         countFromRange(deck.YMIN, deck.YMAX, deck.DY),
                         countFromRange(deck.ZMIN, deck.ZMAX, deck.DZ)});
    }
  } catch (const RunEnded &) {
    throw PlotError(fileLabel(deckPath) + ": the program refuses this deck (" + message.text() +
                    "), so a run of it has no results");
  }
}

}  // namespace kolvex::plot
