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
#pragma once

#include <string>
#include <string_view>

#include "report/job-report.h"

namespace kolvex::report {

std::string pointsCsvHeader();
std::string distributionsCsvHeader();

// The rows of one job, in deck order: points, or distribution times.
std::string pointsCsvRows(const JobReport &report);
std::string distributionsCsvRows(const JobReport &report);

// A field as RFC 4180 has it: as it is, or in double quotes (doubled
// within) when it holds a comma, a quote or a line end: a,b -> "a,b".
std::string csvField(std::string_view text);

}  // namespace kolvex::report
