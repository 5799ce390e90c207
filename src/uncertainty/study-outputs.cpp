// Writing the study's tables and its summary.
#include "uncertainty/study-outputs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>

#include "job/result-file-reading.h"

namespace kolvex::uncertainty {

namespace {

// Only NaN becomes an empty cell; any other double, an infinity included, goes to job::exact.
// Integer counts bypass this and use std::to_string.
std::string cell(double value) { return std::isnan(value) ? std::string{} : job::exact(value); }

// Text is quoted only when it holds a comma, a quote or a line feed, and inner quotes are doubled:
// the text a "b", c is written as "a ""b"", c".
std::string quotedCell(const std::string &text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) out += c == '"' ? std::string{"\"\""} : std::string(1, c);
  return out + "\"";
}

// Puts a comma before each value, so the line must already hold its first cell; an empty array
// adds nothing.
template <typename Array>
void putAll(std::string &line, const Array &values) {
  for (double v : values) line += "," + cell(v);
}

// The cell order, fraction then low then high, has to match the three header names that pointsCsv
// and summaryCsv write.
void putProportion(std::string &line, const Proportion &p) {
  line += "," + cell(p.fraction) + "," + cell(p.low) + "," + cell(p.high);
}

// For the text summary only, since it loses digits. The count is of significant digits: with 4,
// 0.000123456 gives 0.0001235 and 12345.6 gives 1.235e+04.
std::string rounded(double value, int digits = 4) {
  if (std::isnan(value)) return "n/a";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  return buffer;
}

std::string percentilesText(const std::array<double, kPercentiles.size()> &p) {
  std::string text;
  // Values and names are paired by index, so p must be in the order of kPercentiles.
  for (std::size_t k = 0; k < kPercentiles.size(); ++k)
    text += std::string{k ? ", " : ""} + kPercentileNames[k] + " " + rounded(p[k]);
  return text;
}

std::string proportionText(const Proportion &p) {
  return rounded(p.fraction) + " (95 % interval " + rounded(p.low) + " to " + rounded(p.high) + ", " +
         std::to_string(p.count) + " of " + std::to_string(p.of) + ")";
}

}  // namespace

// study.refused has one entry per realisation, empty for those that passed; the results keep a
// compact list of the refused ones with their numbers. The per-point statistics stay at their
// defaults here.
StudyResults resultsFrame(const Study &study) {
  StudyResults r;
  r.JOBID = study.JOBID;
  r.jobName = study.jobName;
  r.deck = study.deck;
  r.domain = study.settings.domain;
  r.accurate = study.settings.accurate;
  r.threshold = study.settings.threshold;
  r.names = study.names;
  r.realizations = study.sample.rows;
  // This count comes from refusedCount and the list below from the non-empty reasons. The two must
  // agree, because summaryText prints the list's size beside the evaluated count.
  r.evaluated = study.sample.rows - study.refusedCount;
  // Rows count from zero but realisations are numbered from one, as in samplesCsv and
  // writeValuesCsv, so the numbers can be matched between the outputs.
  for (std::size_t row = 0; row < study.refused.size(); ++row)
    if (!study.refused[row].empty()) r.refused.push_back({row + 1, study.refused[row]});
  r.curveTimes = study.curveTimes;
  r.grid = study.grid;
  r.ladder = study.ladder;
  r.distributionTimes = study.distributionTimes;
  return r;
}

std::string samplesCsv(const Study &study) {
  std::string text = "realization";
  for (const std::string &name : study.names) text += "," + name;
  text += ",refused\n";
  // Refused realisations keep their row here, while writeValuesCsv leaves them out.
  for (std::size_t r = 0; r < study.sample.rows; ++r) {
    text += std::to_string(r + 1);
    for (std::size_t k = 0; k < study.names.size(); ++k) text += "," + cell(study.sample.value(r, k));
    text += "," + quotedCell(study.refused[r]) + "\n";
  }
  return text;
}

std::string pointsCsv(const StudyResults &results) {
  std::string text = "point,x,y,z,time,mean,p05,p25,p50,p75,p95,realizations";
  if (results.threshold) text += ",p_exceed,p_exceed_low,p_exceed_high";
  text += "\n";
  for (std::size_t i = 0; i < results.points.size(); ++i) {
    const PointStatistics &p = results.points[i];
    // The point's number and place are the same for all its times, so this prefix is built once
    // per point.
    const std::string where =
        std::to_string(i + 1) + "," + cell(p.x) + "," + cell(p.y) + "," + cell(p.z) + ",";
    for (const PointTimeStatistics &s : p.times) {
      std::string line = where + cell(s.time) + "," + cell(s.mean);
      putAll(line, s.percentile);
      line += "," + std::to_string(results.evaluated);
      // The same condition adds the header names above; the two must change together or the
      // columns shift.
      if (results.threshold) putProportion(line, s.exceed);
      text += line + "\n";
    }
  }
  return text;
}

std::string summaryCsv(const StudyResults &results) {
  std::string text = "point,x,y,z,realizations";
  // The prefix is the outer loop: all the peak percentiles come first, then all the peak times,
  // the order of the two putAll calls below.
  for (const char *prefix : {"peak_", "peak_time_"})
    for (const char *name : kPercentileNames) text += std::string{","} + prefix + name;
  if (results.threshold) {
    text += ",p_exceed_any,p_exceed_any_low,p_exceed_any_high,reached";
    for (const char *name : kPercentileNames) text += std::string{",first_above_"} + name;
    text += ",never_above";
  }
  for (const std::string &name : results.names) text += ",rho_" + name;
  text += "\n";
  for (std::size_t i = 0; i < results.points.size(); ++i) {
    const PointStatistics &p = results.points[i];
    std::string line = std::to_string(i + 1) + "," + cell(p.x) + "," + cell(p.y) + "," + cell(p.z) + "," +
                       std::to_string(results.evaluated);
    putAll(line, p.peak);
    putAll(line, p.peakTime);
    if (results.threshold) {
      putProportion(line, p.exceedAnyTime);
      line += "," + std::to_string(p.reached);
      if (p.firstAbove) {
        putAll(line, *p.firstAbove);
      } else {
        // One comma per percentile leaves that many empty cells, so never_above and the rho
        // columns stay under their headers.
        line += std::string(kPercentiles.size(), ',');
      }
      // The complement of the exceedance fraction: 0.25 gives 0.75. A NaN fraction stays NaN and
      // leaves the cell empty.
      line += "," + cell(1 - p.exceedAnyTime.fraction);
    }
    // The correlations must be in the order of results.names, which made the rho_ headers.
    putAll(line, p.peakRankCorrelation);
    text += line + "\n";
  }
  return text;
}

// values is one flat array ordered by realisation, point and time, with room for refused
// realisations too, since it is indexed by the row in the sample. With 2 points and 3 times, row
// 4, point index 1 and time index 2 are at 4 * 6 + 1 * 3 + 2 = 29.
void writeValuesCsv(const Study &study, const std::vector<double> &values, job::ReplacingFile &file) {
  const std::size_t P = study.points(), T = study.curveTimes.size(), perRow = P * T;
  file.write("realization,point,time,concentration\n");
  std::string block;
  for (std::size_t r = 0; r < study.sample.rows; ++r) {
    if (!study.refused[r].empty()) continue;
    const std::string row = std::to_string(r + 1) + ",";
    for (std::size_t i = 0; i < P; ++i) {
      const std::string point = row + std::to_string(i + 1) + ",";
      for (std::size_t m = 0; m < T; ++m)
        block += point + cell(study.curveTimes[m]) + "," + cell(values[r * perRow + i * T + m]) + "\n";
    }
    // Rows are gathered and written once they pass 1 MiB, which bounds memory. The test runs once
    // per realisation, so a block can exceed that by one realisation's rows.
    if (block.size() > (1u << 20)) {
      file.write(block);
      block.clear();
    }
  }
  // Writes what the last test left below the limit.
  file.write(block);
}

std::string summaryText(const StudyResults &results, const std::vector<std::string> &written) {
  std::string text = results.jobName + ": " + std::to_string(results.realizations) + " realisations of " +
                     std::to_string(results.names.size()) + " varied value" +
                     (results.names.size() == 1 ? "" : "s") + " (";
  for (std::size_t k = 0; k < results.names.size(); ++k) text += (k ? ", " : "") + results.names[k];
  text += "), ";
  text += results.accurate ? "accurate evaluation\n" : "the deck's Gauss rule\n";
  if (results.refused.empty()) {
    text += "all realisations pass the deck's checks\n";
  } else {
    // The list is not empty in this branch, so front() is valid; resultsFrame fills it in row
    // order, which makes it the lowest refused number.
    text += std::to_string(results.refused.size()) + " realisation" + (results.refused.size() == 1 ? "" : "s") +
            " refused by the deck's checks and left out of every statistic (" +
            std::to_string(results.evaluated) + " evaluated); first: realisation " +
            std::to_string(results.refused.front().realization) + ", " + results.refused.front().why + "\n";
  }
  for (std::size_t i = 0; i < results.points.size(); ++i) {
    const PointStatistics &p = results.points[i];
    text += "\npoint " + std::to_string(i + 1) + " (x " + rounded(p.x, 6) + ", y " + rounded(p.y, 6) + ", z " +
            rounded(p.z, 6) + "), over " + std::to_string(results.evaluated) + " realisations\n";
    text += "  peak concentration:  " + percentilesText(p.peak) + "\n";
    text += "  time of the peak:    " + percentilesText(p.peakTime) + "\n";
    if (results.threshold) {
      text += "  at or above " + rounded(*results.threshold, 6) + " at some curve time: " +
              proportionText(p.exceedAnyTime) + "\n";
      if (p.firstAbove) text += "  first time at or above it: " + percentilesText(*p.firstAbove) + "\n";
    }
    // Indices are sorted instead of the names, so each name still finds its own correlation.
    std::vector<std::size_t> order(results.names.size());
    std::iota(order.begin(), order.end(), 0);
    // A NaN gets -1, below any absolute value, so undefined correlations come last. Comparing NaN
    // itself would break the strict ordering the sort needs.
    auto strength = [&](std::size_t k) {
      const double rho = p.peakRankCorrelation[k];
      return std::isnan(rho) ? -1.0 : std::fabs(rho);
    };
    // Sorted by size whatever the sign; ties keep the order of the varied values.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return strength(a) > strength(b); });
    text += "  sensitivity of the peak (rank correlation):";
    for (std::size_t k : order) {
      const double rho = p.peakRankCorrelation[k];
      // The plus sign is added by hand because the %g format prints only minus signs: 0.4567 is
      // shown as +0.46.
      text += " " + results.names[k] + " " + (std::isnan(rho) ? std::string{"n/a"} : (rho >= 0 ? "+" : "") + rounded(rho, 2));
    }
    text += "\n";
  }
  if (results.grid) {
    text += "\ndistributions: median and 95th percentile at every node on the concentration ladder";
    text += results.threshold ? ", exceedance probability exact\n" : "\n";
  }
  text += "\nwrote ";
  for (std::size_t k = 0; k < written.size(); ++k) text += (k ? ", " : "") + written[k];
  text += "\n";
  return text;
}

}  // namespace kolvex::uncertainty
