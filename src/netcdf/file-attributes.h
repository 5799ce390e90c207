// What both NetCDF files say about the job beside their data: the CF
// conventions, the deck's title and parameters, how the concentrations were
// evaluated, where the values come from and in which units.
#pragma once

#include <span>
#include <string>
#include <vector>

#include <string_view>

#include "driver/run-input.h"
#include "job/job-evaluation.h"
#include "job/unit-options.h"
#include "netcdf/netcdf-file.h"
#include "solution/solution-parameters.h"

namespace kolvex::netcdf {

// The global attributes, in this order: Conventions = "CF-1.8", title (the
// deck's title without its trailing blanks), source (`program`, the
// project's version and `readFrom`, the job files the values come from, e.g. "case.INP,
// case.UCN, case.CNF"), evaluation (how the job's listing says the values
// were obtained: "Gauss-Legendre quadrature with the deck's NGAUSS = 10
// points", or for an --accurate job "accurate evaluation of the time
// integral (relative error < 1e-9)"), comment (the units, e.g. "... lengths in m, times in d,
// concentrations in mg/L; so V is in m/d, DE in m2/d, LAMBDA and GAMMA in
// 1/d ..."), then the deck's
// parameters under their deck names: V, ALPHAL, ..., NGAUSS, NTERMS, ...,
// CO, GAMMA, the curve window tMIN, tMAX, DELt, and the grid ranges XMIN,
// XMAX, DX, ..., DZ; then the no-flux boundaries of the run (`domain`, from
// the listing): z_domain "infinite", "semi-infinite" or "finite" (whose top
// plane is the deck's THICK, above), and with walls y_domain_low and
// y_domain_high. No time stamp: the same job gives the same attributes.
std::vector<Attribute> fileAttributes(std::string_view program, const RunInput &deck, const Domain &domain,
                                      const job::Units &units, const std::string &readFrom,
                                      job::JobEvaluation evaluation = job::JobEvaluation::kGaussRule);

// The evaluation attribute's text for a job evaluated by `evaluation`.
std::string evaluationText(const RunInput &deck, job::JobEvaluation evaluation);

// The deck's title without trailing blanks: "Plume of 1998   " -> "Plume of 1998".
std::string deckTitle(const RunInput &deck);

// True when every time is later than the one before; a coordinate variable
// needs this, else the times become an auxiliary coordinate of a `record`
// dimension. {1, 2, 3}: true; {1, 1, 2} and {3, 2}: false; {} and {5}: true.
bool strictlyIncreasing(std::span<const double> times);

}  // namespace kolvex::netcdf
