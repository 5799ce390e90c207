// What a fit writes: the report on standard output and the files beside
// the job (JOBID-fit.INP, JOBID-fit.csv, JOBID-fit-parameters.csv,
// JOBID-fit.svg).
#pragma once

#include <span>
#include <string>

#include "fit/fit-solver.h"

namespace kolvex::fit {

// The report: each value with its standard error, t-value and interval, the
// correlation matrix, the sums, the counts and the warnings. Never "nan":
// a number that cannot be computed is named with the reason.
std::string reportText(const FitProblem &problem, const FitResult &result);

// well,x,y,z,time,observed,censored,simulated,residual,weighted_residual
// with 17 significant digits, then date, easting and northing when the
// file gives them and the file's other columns, as the file gives them. `residuals` may be empty (--evaluate): the
// residual columns are then of the log or linear scale all the same.
std::string observationsCsv(std::span<const Observation> observations, std::span<const double> simulated,
                            Scale scale, double CO, const ObservationColumns &columns = {});

// name,estimate,std_error,ci_low,ci_high,start,low,high,at_bound; an empty
// field where a number could not be computed.
std::string parametersCsv(const FitProblem &problem, const FitResult &result);

// The deck's text with the fitted values in place of the deck's (V on line
// 2 to GAMMA on line 16, the rest of each line kept), written with the
// shortest digits that read back to the same double. Throws
// job::UserError when the deck is not laid out one value per line.
std::string fittedDeckText(const std::string &deckText, const RunInput &fitted);

// Per well the observations and the fitted curve over time (non-detects as
// open triangles at their limits), and observed against simulated with the
// 1:1 line.
std::string fitPicture(const FitProblem &problem, const FitResult &result);

}  // namespace kolvex::fit
