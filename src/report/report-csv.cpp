// Every number is the double the report holds: the .OBS value as printed,
// the .UCN float as the double it converts to, the deck's coordinates and
// times; max_rule_error the relative difference itself, not a percentage.
#include "report/report-csv.h"

#include <filesystem>
#include <optional>

#include "driver/deck-values.h"
#include "driver/job-files.h"
#include "job/job-domain.h"
#include "report/report-numbers.h"

namespace kolvex::report {

namespace {

std::string optionalNumber(const std::optional<double> &value) { return value ? shortest(*value) : ""; }

std::string ruleField(const std::optional<RuleError> &rule) {
  return rule && rule->compared > 0 ? shortest(rule->relative) : "";
}

// The deck's values from V to GAMMA that shape the solution, THICK (the top
// plane of a finite domain) and NGAUSS (the rule) among them; NTERMS, which
// the program only lists, is left out. The evaluation and the domain are
// named as the main program's options name them.
bool deckColumn(const DeckValue &value) { return value.listingLine != 0 && !value.listedOnly; }

std::string deckColumns() {
  std::string columns;
  for (const DeckValue &value : kDeckValues)
    if (deckColumn(value)) columns += "," + std::string{value.name};
  return columns + ",evaluation,z_domain,y_domain_low,y_domain_high";
}

std::string deckFields(const RunInput &deck, const JobRun &run) {
  std::string fields;
  for (const DeckValue &value : kDeckValues) {
    if (!deckColumn(value)) continue;
    fields += "," + (value.real ? shortest(deck.*(value.real)) : std::to_string(deck.*(value.count)));
  }
  fields += run.evaluation == job::JobEvaluation::kAccurate ? ",accurate" : ",gauss-rule";
  fields += "," + job::zDomainName(run.domain.z);
  if (run.domain.walls)
    fields += "," + shortest(run.domain.YLOW) + "," + shortest(run.domain.YHIGH);
  else
    fields += ",,";
  return fields;
}

std::string rowEnd(const JobReport &report, const std::optional<JobRun> &run) {
  return (run ? deckFields(report.deck, *run) : std::string{}) + "\n";
}

std::string headerEnd(bool withDeck) { return (withDeck ? deckColumns() : std::string{}) + "\n"; }

}  // namespace

JobRun jobRunOf(const JobReport &report) {
  const std::filesystem::path listing{jobFileName(report.jobId, ".LST")};
  return JobRun{job::evaluationOf(listing), job::readJobDomain(listing, report.deck)};
}

std::string pointsCsvHeader(bool withDeck) {
  return "job,point,x,y,z,peak,peak_time,first_time_above,last_time_above,last_value,max_rule_error" +
         headerEnd(withDeck);
}

std::string distributionsCsvHeader(bool withDeck) {
  return "job,time,max,max_x,max_y,max_z,nodes_above,x_min,x_max,y_min,y_max,z_min,z_max,reaches_edge,"
         "max_rule_error" +
         headerEnd(withDeck);
}

std::string csvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string{text};
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string pointsCsvRows(const JobReport &report, const std::optional<JobRun> &run) {
  const std::string job = csvField(report.jobId);
  std::string rows;
  for (std::size_t p = 0; p < report.points.size(); ++p) {
    const PointSummary &s = report.points[p].summary;
    rows += job + "," + std::to_string(p + 1) + "," + shortest(s.x) + "," + shortest(s.y) + "," +
            shortest(s.z) + "," + shortest(s.peak) + "," + optionalNumber(s.peakTime) + "," +
            optionalNumber(s.firstTimeAbove) + "," + optionalNumber(s.lastTimeAbove) + "," +
            shortest(s.lastValue) + "," + ruleField(report.points[p].rule) + rowEnd(report, run);
  }
  return rows;
}

std::string distributionsCsvRows(const JobReport &report, const std::optional<JobRun> &run) {
  const std::string job = csvField(report.jobId);
  std::string rows;
  for (const DistributionReport &d : report.distributions) {
    const DistributionSummary &s = d.summary;
    std::string row = job + "," + shortest(s.T) + ",";
    if (s.maxNode) {
      row += shortest(s.max) + "," + shortest((*s.maxNode)[0]) + "," + shortest((*s.maxNode)[1]) + "," +
             shortest((*s.maxNode)[2]) + ",";
    } else {
      row += ",,,,";
    }
    if (s.above) {
      const NodesAbove &a = *s.above;
      row += std::to_string(a.count) + ",";
      if (a.count > 0) {
        row += shortest(a.xMin) + "," + shortest(a.xMax) + "," + shortest(a.yMin) + "," + shortest(a.yMax) +
               "," + shortest(a.zMin) + "," + shortest(a.zMax) + "," + (a.edges.empty() ? "0" : "1") + ",";
      } else {
        row += ",,,,,,0,";
      }
    } else {
      row += ",,,,,,,,";
    }
    rows += row + ruleField(d.rule) + rowEnd(report, run);
  }
  return rows;
}

}  // namespace kolvex::report
