// The two CSV tables of the report: a header line, then rows of every job
// given, LF line ends, numbers with the fewest digits that read back to the
// same double (report-numbers.h), empty fields where there is nothing to
// say (no threshold, never at or above it, no rule comparison).
//
//   job,point,x,y,z,peak,peak_time,first_time_above,last_time_above,last_value,max_rule_error
//   run1/case,1,25,0,4,41.32,730,,,30.17,3.1e-07
//
//   job,time,max,max_x,max_y,max_z,nodes_above,x_min,x_max,y_min,y_max,z_min,z_max,reaches_edge,max_rule_error
//   plume,730,100,0,-5,2,1204,0,110,-25,25,0,10,1,2.9e-07
//
// With the deck's columns (--with-deck) every row goes on with the job's
// deck values and how it was run, so that a study's table carries the
// values each row came from:
//   ...,max_rule_error,V,ALPHAL,ALPHATH,ALPHATV,DE,THICK,LAMBDA,R,NGAUSS,W,Z1,Z2,CO,GAMMA,evaluation,z_domain,y_domain_low,y_domain_high
//   ...,3.1e-07,0.1,5,0.5,0.05,1e-05,20,0.0005,1.2,104,10,2,6,100,0.0002,gauss-rule,infinite,,
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "job/job-evaluation.h"
#include "report/job-report.h"
#include "solution/solution-parameters.h"

namespace kolvex::report {

// How a job was run, as its listing tells: the evaluation (--accurate or
// the deck's Gauss rule) and the no-flux boundaries.
struct JobRun {
  job::JobEvaluation evaluation = job::JobEvaluation::kGaussRule;
  Domain domain;
};

// From the listing JOBID.LST of the job reported; throws job::JobError as
// job::evaluationOf and job::readJobDomain do.
JobRun jobRunOf(const JobReport &report);

// The headers, with the deck's columns or without.
std::string pointsCsvHeader(bool withDeck = false);
std::string distributionsCsvHeader(bool withDeck = false);

// The rows of one job, in deck order: points, or distribution times; with
// `run`, each row ends with the deck's columns.
std::string pointsCsvRows(const JobReport &report, const std::optional<JobRun> &run = std::nullopt);
std::string distributionsCsvRows(const JobReport &report, const std::optional<JobRun> &run = std::nullopt);

// A field as RFC 4180 has it: as it is, or in double quotes (doubled
// within) when it holds a comma, a quote or a line end: a,b -> "a,b".
std::string csvField(std::string_view text);

}  // namespace kolvex::report
