// The order of the steps decides which files exist and what they hold when
// a check or an error ends the run, so it is kept exactly.
#include "driver/run.h"

#include <xmmintrin.h>

#include <csignal>
#include <memory>

#include "driver/input-checks.h"
#include "driver/job-files.h"
#include "driver/listing.h"
#include "driver/run-input.h"
#include "output/breakthrough-curves.h"
#include "output/distributions.h"
#include "output/grid-description.h"
#include "recordio/formatted-write.h"
#include "recordio/free-form-read.h"
#include "recordio/termination.h"
#include "solution/point-concentration.h"

namespace kolvex {

namespace {

constexpr FormatSpec kBanner{
    R"("+", "Kolvex5I - Quessolant from a", " patch source with decaying source concentration", /)"};

// Run-wide files, alive until the process ends.
struct JobFiles {
  InputFile INP;
  OutputFile LST, OBS, CNF, MSH, ASC, UCN;
};

}  // namespace

void setRunFloatingPointMode() {
  // FTZ (bit 15) and DAZ (bit 6) of MXCSR; exceptions stay masked.
  _mm_setcsr(_mm_getcsr() | 0x8040u);
}

void runJob() {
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
  {
    InputFile keyboard;
    keyboard.openConsoleInput();
    textRead(keyboard, JOBID, 80);
    keyboard.close();
  }
  freeFormWrite(console);

  std::string base = baseName(JOBID);
  static JobFiles files;  // closed by whichever way the run ends
  files.INP.open(kUnitINP, jobFileName(base, ".INP"));
  files.LST.open(kUnitLST, jobFileName(base, ".LST"));

  static RunInput input;
  // Every run starts from the zeroed values of a fresh process, also when the
  // process has run a job before (the whole-run fuzz target runs many).
  input = RunInput{};
  readDeck(files.INP, input);
  files.INP.close();

  writeListing(files.LST, input);
  files.LST.close();

  CurveSetUp curves;
  if (input.NOBS >= 1) {
    files.OBS.open(kUnitOBS, jobFileName(base, ".OBS"));
    checkObservationSetUp(input);
    curves.NOBS = input.NOBS;
    curves.XOBS = input.XOBS.data();
    curves.YOBS = input.YOBS.data();
    curves.ZOBS = input.ZOBS.data();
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
    files.ASC.open(kUnitASC, jobFileName(base, ".ASC"));
    files.UCN.open(kUnitUCN, jobFileName(base, ".UCN"));
    checkGridRanges(input);
    GridCounts counts;
    counts.NX = countFromRange(input.XMIN, input.XMAX, input.DX);
    counts.NY = countFromRange(input.YMIN, input.YMAX, input.DY);
    counts.NZ = countFromRange(input.ZMIN, input.ZMAX, input.DZ);
    checkCounts(input, counts);
    grid = buildGrid(counts.NX, counts.NY, counts.NZ, input.XMIN, input.DX, input.YMIN,
                     input.DY, input.ZMIN, input.DZ);
    // Sized from the grid once, before any grid file is written: every grid
    // that passes the checks runs, and no write goes past a store.
    stores = std::make_unique<NodeStores>(grid);
    writeGridDescription(files.CNF, files.MSH, grid);
  }

  setSolutionParameters(deriveSolutionParameters(input));

  if (input.NOBS >= 1) runBreakthroughCurves(files.OBS, curves);
  if (input.NTIMES >= 1)
    runDistributions(files.ASC, files.UCN, grid, *stores, input.NTIMES, input.TIMES.data(),
                     input.CO);
  stopRun();
}

}  // namespace kolvex
