// The study's CSV tables and its text summary. Numbers are the fewest
// digits that read back to the double (job::exact): pandas with
// float_precision="round_trip" and numpy get the program's values exactly.
// A statistic that has no value (a rank correlation of a constant, the
// percentiles of an empty set) is an empty cell.
#pragma once

#include <string>
#include <vector>

#include "job/replacing-file.h"
#include "uncertainty/study-results.h"
#include "uncertainty/study-setup.h"

namespace kolvex::uncertainty {

// realization,NAME...,refused: every realisation's varied values and the
// check that refused it (empty when none did).
std::string samplesCsv(const Study &study);

// point,x,y,z,time,mean,p05,p25,p50,p75,p95,realizations and with a
// threshold p_exceed,p_exceed_low,p_exceed_high: a row per point and curve
// time.
std::string pointsCsv(const StudyResults &results);

// A row per point: point,x,y,z,realizations,peak_p05..peak_p95,
// peak_time_p05..peak_time_p95, with a threshold p_exceed_any,
// p_exceed_any_low,p_exceed_any_high,reached,first_above_p05..
// first_above_p95,never_above; then rho_NAME per varied value.
std::string summaryCsv(const StudyResults &results);

// realization,point,time,concentration for every evaluated realisation.
void writeValuesCsv(const Study &study, const std::vector<double> &values, job::ReplacingFile &file);

// The text on standard output: the study, its refused realisations, and
// per point the peak's percentiles, the exceedance probability and the
// sensitivities, largest first.
std::string summaryText(const StudyResults &results, const std::vector<std::string> &written);

// The results' frame from the study (everything but the statistics).
StudyResults resultsFrame(const Study &study);

}  // namespace kolvex::uncertainty
