// The no-flux boundaries a job was run with, read back from its listing. The
// command line that made the job is gone, but the program names each
// boundary in JOBID.LST, one line per option after the inflow block, each
// plane's position in 17 significant digits (so it reads back to the run's
// double):
//   "          NO-FLUX PLANE, DOMAIN Z >= 0         AT Z =   0.0000000000000000E+00"
//   "          NO-FLUX PLANE, DOMAIN Z <= 0         AT Z =   0.0000000000000000E+00"
//   "          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z =   0.0000000000000000E+00 AND   5.0000000000000000E+00"
//   "          NO-FLUX WALLS                        AT Y =  -2.0000000000000000E+01 AND   2.0000000000000000E+01"
// A listing without them is of a run in the unbounded domain.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "driver/run-input.h"
#include "job/job-error.h"
#include "solution/solution-parameters.h"

namespace kolvex::job {

// One line of a listing, without its CR LF, and its number (from 1).
struct ListingLine {
  std::size_t number = 0;
  std::string text;
};

// The lines after the inflow block's last line ("SOURCE DECAY CONSTANT"),
// where the run's options are named: a title that happens to read like one
// of them does not count. None when the run stopped before that block.
// Throws JobError when the listing is missing:
//   "plume.LST: no such file (the job's listing, which names the no-flux
//    boundaries the job was run with)"
std::vector<ListingLine> optionLines(const std::filesystem::path &listingPath);

// The domain of the job whose listing is `listingPath` and whose deck is
// `deck`; with kFinite, THICK is the listed top plane. Throws JobError when
// the listing is missing (as optionLines), when a no-flux line does not read
// or names a z or y boundary twice, or when its planes are not those the
// program lists for this deck (the semi-infinite side of the deck's source,
// the deck's THICK), naming the file and line:
//   "plume.LST, line 50: the top plane z = 5 is not the deck's THICK, 10:
//    the listing is of another deck"
Domain readJobDomain(const std::filesystem::path &listingPath, const RunInput &deck);

// The planes that bound a domain, each axis' ascending: z = 0 (semi-infinite
// or finite) and z = THICK (finite); the walls y = YLOW and y = YHIGH.
struct NoFluxPlanes {
  std::vector<double> y, z;
};
NoFluxPlanes noFluxPlanesOf(const Domain &domain);

// "semi-infinite" and the others, as --z-domain names them.
std::string zDomainName(ZDomain z);

}  // namespace kolvex::job
