// The order of the steps decides which files exist and what they hold when
// a check or an error ends the run, so it is kept exactly.
#include "driver/run.h"

#include <unistd.h>
#include <xmmintrin.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <new>

#include "driver/input-checks.h"
#include "driver/job-files.h"
#include "driver/listing.h"
#include "driver/run-input.h"
#include "driver/run-notes.h"
#include "driver/run-parameters.h"
#include "output/breakthrough-curves.h"
#include "output/distributions.h"
#include "output/grid-description.h"
#include "recordio/formatted-write.h"
#include "recordio/free-form-read.h"
#include "recordio/interruption.h"
#include "recordio/termination.h"

namespace kolvex {

namespace {

constexpr FormatSpec kBanner{
    R"("+", "Kolvex5I - Quessolant from a", " patch source with decaying source concentration", /)"};

// Run-wide files, alive until the process ends.
struct JobFiles {
  InputFile INP;
  OutputFile LST, OBS, CNF, MSH, ASC, UCN;
};

void stopOnFailure(const CheckFailure &failure) {
  if (failure) stopWithMessage(*failure);
}

void stopOnFailure(const std::optional<ReadFailure> &failure, const InputFile &input) {
  if (failure) reportRunTimeError(failure->number, input);
}

}  // namespace

void setRunFloatingPointMode() {
  // FTZ (bit 15) and DAZ (bit 6) of MXCSR; exceptions stay masked.
  _mm_setcsr(_mm_getcsr() | 0x8040u);
}

void runJob(const RunOptions &options) {
  // Before anything is opened: a closed descriptor 1 or 2 must not become
  // a job file that then receives the console's records or a message.
  openMissingStandardDescriptors();
  beginRunFiles();
  installInterruptionHandlers();
  // Memory that cannot be had ends the run with its report, every file
  // closed on its records, instead of an abort.
  std::set_new_handler([] { reportOutOfMemory(); });
  setRunFloatingPointMode();
  // A closed pipe on standard output must not kill the run mid-record, nor
  // must a file size limit (ulimit -f): the write then fails, and a failed
  // write is run-time error 38 with every file closed on its records.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  ConsoleOutput &console = ConsoleOutput::instance();
  writeStatement(console, kBanner);

  freeFormWrite(console, "INPUT JOBID FOR FILE SPECIFICATION: ");
  console.endPendingLine();
  console.flush();
  std::string JOBID;
  if (options.JOBID) {
    // As the console's text read gives a typed line: blank-padded to 80.
    JOBID = *options.JOBID;
    JOBID.resize(80, ' ');
  } else {
    InputFile keyboard;
    keyboard.openConsoleInput();
    stopOnFailure(textRead(keyboard, JOBID, 80), keyboard);
    keyboard.close();
  }
  freeFormWrite(console);

  std::string base = baseName(JOBID);
  if (std::optional<std::string> note = jobIdBlankNote(JOBID)) writeErrorLine(*note);
  static JobFiles files;  // closed by whichever way the run ends
  const std::string deckName = jobFileName(base, ".INP");
  if (const int number = files.INP.tryOpen(kUnitINP, deckName); number != 0) {
    const std::optional<std::string> note = number == 29 ? deckExtensionNote(base) : std::nullopt;
    reportRunTimeError(number, kUnitINP, fullPathOf(deckName), note.value_or(std::string{}));
  }
  // The settings file is read whole and checked before any file is written.
  std::optional<JobSettings> settings;
  if (std::optional<std::string> name = options.settings ? options.settings : defaultSettingsFile(base)) {
    try {
      settings = readJobSettings(*name, *name);
    } catch (const SettingsError &error) {
      stopWithMessage(error.what());
    }
  }
  files.LST.open(kUnitLST, jobFileName(base, ".LST"));
  // One run of a job at a time: a second run of the same JOBID in the same
  // directory stops here, before it writes anything. A listing that is no
  // file of its own (/dev/null) leaves the lock to the deck; where neither
  // can carry it (a file system that refuses locks) the run goes unlocked.
  if (!files.LST.lockForRun()) files.INP.lockForRun();

  RunInput input;
  std::vector<DecimalCommaSuspect> suspects;
  std::optional<DeckReadError> error = readDeck(files.INP, input, &suspects);
  for (const DecimalCommaSuspect &suspect : suspects) writeErrorLine(decimalCommaWarning(suspect));
  if (error) reportRunTimeError(error->failure.number, files.INP, deckPlaceLine(*error));
  files.INP.close();

  // THICK is the deck's; it bounds the domain only as a finite aquifer's top.
  const Domain domain = domainOf(settings ? &*settings : nullptr, options.domain, input.THICK);
  const Evaluation evaluation =
      options.evaluation.value_or(settings && settings->accurate && *settings->accurate ? Evaluation::kAccurate
                                                                                        : Evaluation::kTabulated);
  stopOnFailure(writeListing(files.LST, input, evaluation, domain, settings ? &*settings : nullptr));
  files.LST.close();

  CurveSetUp curves;
  if (input.NOBS >= 1) {
    files.OBS.open(kUnitOBS, jobFileName(base, ".OBS"));
    stopOnFailure(checkObservationSetUp(input));
    const std::size_t NOBS = static_cast<std::size_t>(input.NOBS);
    curves.XOBS = std::span<const double>(input.XOBS).first(NOBS);
    curves.YOBS = std::span<const double>(input.YOBS).first(NOBS);
    curves.ZOBS = std::span<const double>(input.ZOBS).first(NOBS);
    curves.tMIN = input.tMIN;
    curves.DELt = input.DELt;
    curves.NBTC = countFromRange(input.tMIN, input.tMAX, input.DELt);
    curves.CO = input.CO;
  }

  Grid grid;
  std::unique_ptr<NodeStores> stores;
  if (input.NTIMES >= 1) {
    files.CNF.open(kUnitCNF, jobFileName(base, ".CNF"));
    files.MSH.open(kUnitMSH, jobFileName(base, ".MSH"));
    // Without .ASC, one of an earlier run must not stay beside this run's
    // files as if it were its result: it goes where this run would have
    // replaced it.
    if (options.writeASC) {
      files.ASC.open(kUnitASC, jobFileName(base, ".ASC"));
    } else {
      ::unlink(jobFileName(base, ".ASC").c_str());
    }
    files.UCN.open(kUnitUCN, jobFileName(base, ".UCN"));
    stopOnFailure(checkGridRanges(input));
    const GridCounts counts = gridCountsOf(input);
    stopOnFailure(checkCounts(input, counts));
    grid = buildGrid(counts.NX, counts.NY, counts.NZ, input.XMIN, input.DX, input.YMIN,
                     input.DY, input.ZMIN, input.DZ);
    // Sized from the grid once, before any grid file is written: every grid
    // that passes the checks runs, and no write goes past a store.
    stores = std::make_unique<NodeStores>(grid);
    writeGridDescription(files.CNF, files.MSH, grid);
  }

  if (input.NOBS >= 1 || input.NTIMES >= 1) {
    stopOnFailure(checkSolutionDomain(input));
    if (CheckFailure failure = checkBoundaries(input, domain, grid.YGRID, grid.ZGRID))
      stopWithMessage(settingBoundaryMessage(settings ? &*settings : nullptr, options.domain, *failure));
    if (auto note = unboundedSourceNote(input, domain)) writeErrorLine(*note);
  }
  const SolutionParameters parameters = runParameters(input, domain);

  NonFiniteValues notFinite;
  if (input.NOBS >= 1) {
    curves.parameters = parameters;
    curves.evaluation = evaluation;
    curves.progress = !options.quiet;
    notFinite.add(runBreakthroughCurves(files.OBS, curves));
  }
  if (input.NTIMES >= 1) {
    DistributionSetUp distributions;
    distributions.TIMES =
        std::span<const double>(input.TIMES).first(static_cast<std::size_t>(input.NTIMES));
    distributions.CO = input.CO;
    distributions.parameters = parameters;
    distributions.evaluation = evaluation;
    distributions.progress = !options.quiet;
    notFinite.add(runDistributions(files.ASC, files.UCN, grid, *stores, distributions));
  }
  // Every file is written as it would be; a concentration that is no number
  // still makes the run a failed one. The notes follow the closing line, one
  // CR LF line each, as the closing line itself is written.
  if (notFinite.count > 0) {
    std::string text = nonFiniteMessage(notFinite);
    for (const std::string &note : nonFiniteNotes(input, evaluation)) text += "\r\n" + note;
    stopWithFailedResults(text);
  }
  // A run of nothing but zeros (or values below 1e-30 CO), for a deck that
  // shows a cause of them.
  if (const std::vector<std::string> zeros = zeroRunLines(input);
      !zeros.empty() && input.CO > 0.0 && notFinite.written > 0 && notFinite.largestFinite < 1.0e-30 * input.CO) {
    for (const std::string &line : zeros) writeErrorLine(line);
  }
  stopRun();
}

}  // namespace kolvex
