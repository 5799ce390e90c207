// Reading and checking the deck with the program's own reader and checks,
// which return what they found; here it becomes a JobError in the companion
// programs' words.
#include "job/job-deck.h"

#include <stdexcept>
#include <string>

#include "driver/deck-values.h"
#include "driver/input-checks.h"
#include "driver/job-files.h"
#include "driver/run-notes.h"
#include "recordio/termination.h"
#include "recordio/unit.h"

namespace kolvex::job {

namespace {

namespace fs = std::filesystem;

// The run-time error's text without its ", unit %d, file %s" tail: the file
// is named at the start of the message already.
std::string errorText(int number) {
  std::string text{runTimeErrorText(number)};
  std::size_t unit = text.find(", unit %d");
  if (unit != std::string::npos) text.erase(unit);
  return text;
}

std::string fileLabel(const fs::path &path) { return path.filename().string(); }

std::string errorNote(int number) {
  return "(run-time error " + std::to_string(number) + ": " + errorText(number) + ")";
}

}  // namespace

RunInput readJobDeck(const fs::path &deckPath) {
  if (!fs::is_regular_file(deckPath)) {
    // A deck named with its extension (plume.INP.INP): the main program's
    // note on it, in the companions' words.
    std::string hint;
    const std::string path = deckPath.string();
    if (path.ends_with(".INP")) {
      if (std::optional<std::string> jobId = jobIdWithoutExtension(std::string_view{path}.substr(0, path.size() - 4)))
        hint = " (give the JOBID without .INP: " + *jobId + ")";
    }
    throw JobError(fileLabel(deckPath) + ": no such file (the job's deck, which says what the job computed)" + hint);
  }
  RunInput input;
  InputFile deck;
  if (int number = deck.tryOpen(kUnitINP, deckPath.string()); number != 0)
    throw JobError(fileLabel(deckPath) + ": cannot be read " + errorNote(number));
  std::optional<DeckReadError> error = readDeck(deck, input);
  deck.close();
  if (!error) return input;
  const ReadFailure &failure = error->failure;
  if (failure.number == 24) {
    throw JobError(fileLabel(deckPath) + ", line " + std::to_string(failure.line + 1) +
                   ": the deck ends here, but a read still needs values " +
                   errorNote(failure.number));
  }
  if (failure.line == 0)
    throw JobError(fileLabel(deckPath) + ": cannot be read " + errorNote(failure.number));
  throw JobError(fileLabel(deckPath) + ", line " + std::to_string(failure.line) +
                 ": the value cannot be read " + errorNote(failure.number));
}

void checkJobDeck(const fs::path &deckPath, const RunInput &deck, const Domain &domain) {
  if (CheckFailure failure = checkWholeDeck(deck, domain)) {
    throw JobError(fileLabel(deckPath) + ": the program refuses this deck (" +
                   std::string{*failure} + "), so a run of it has no results");
  }
}

double &namedDeckValue(RunInput &deck, std::string_view name) {
  const DeckValue *value = findDeckValue(name);
  if (!value || !(value->fitted || value->varied)) throw std::invalid_argument("no deck value " + std::string{name});
  return deck.*(value->real);
}

}  // namespace kolvex::job
