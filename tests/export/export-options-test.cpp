// The export companion's command line: what each form asks for, and the
// exact message of each usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/export-options.h"

namespace kolvex::exporter {
namespace {

using Action = ExportOptions::Action;

ExportOptions parse(const std::vector<std::string_view> &arguments) { return parseExportOptions(arguments); }

TEST(ExportOptions, WhatEachCommandLineAsksFor) {
  const struct {
    std::vector<std::string_view> arguments;
    Action action;
    bool netcdf, csv;
    const char *jobId, *length, *time, *concentration;
  } kCases[]{
      {{"--netcdf", "plume"}, Action::kRun, true, false, "plume", "m", "d", "mg/L"},
      {{"--csv", "run/plume"}, Action::kRun, false, true, "run/plume", "m", "d", "mg/L"},
      {{"plume", "--csv", "--netcdf"}, Action::kRun, true, true, "plume", "m", "d", "mg/L"},
      {{"--netcdf", "--length-unit", "ft", "--time-unit=s", "--concentration-unit", "ug/L", "p"},
       Action::kRun, true, false, "p", "ft", "s", "ug/L"},
      {{"--netcdf", "--length-unit=km", "--length-unit", "cm", "p"}, Action::kRun, true, false, "p", "cm",
       "d", "mg/L"},
      // A unit in another encoding than UTF-8: its bytes become U+FFFD.
      {{"--netcdf", "--concentration-unit=\xB5g/L", "p"}, Action::kRun, true, false, "p", "m", "d",
       "\xEF\xBF\xBDg/L"},
      {{"--csv", "--", "--netcdf"}, Action::kRun, false, true, "--netcdf", "m", "d", "mg/L"},
      {{"--csv", "-"}, Action::kRun, false, true, "-", "m", "d", "mg/L"},
      {{"--help"}, Action::kHelp, false, false, "", "m", "d", "mg/L"},
      {{"--netcdf", "plume", "-h"}, Action::kHelp, true, false, "plume", "m", "d", "mg/L"},
      {{"--version", "--help"}, Action::kVersion, false, false, "", "m", "d", "mg/L"},
  };
  for (const auto &row : kCases) {
    std::string shown;
    for (std::string_view a : row.arguments) shown += std::string{a} + " ";
    ExportOptions got = parse(row.arguments);
    EXPECT_EQ(got.action, row.action) << shown << got.error;
    EXPECT_EQ(got.netcdf, row.netcdf) << shown;
    EXPECT_EQ(got.csv, row.csv) << shown;
    EXPECT_EQ(got.jobId, row.jobId) << shown;
    EXPECT_EQ(got.units.length, row.length) << shown;
    EXPECT_EQ(got.units.time, row.time) << shown;
    EXPECT_EQ(got.units.concentration, row.concentration) << shown;
  }
}

TEST(ExportOptions, UsageErrorsSayWhatIsWrong) {
  const struct {
    std::vector<std::string_view> arguments;
    const char *error;
  } kCases[]{
      {{}, "say what to write: --netcdf, --csv or both"},
      {{"plume"}, "say what to write: --netcdf, --csv or both"},
      {{"--netcdf"}, "no JOBID given"},
      {{"--netcdf", "--help", "a", "b"}, "one JOBID only, but \"b\" follows \"a\""},
      {{"--netcdf", "a", "b"}, "one JOBID only, but \"b\" follows \"a\""},
      {{"--nc", "plume"}, "unknown option \"--nc\""},
      {{"--netcdf", "plume", "--length-unit"}, "--length-unit needs a unit"},
      {{"--netcdf", "--time-unit=", "plume"}, "--time-unit takes a unit such as \"m\", not \"\""},
      {{"--netcdf", "--concentration-unit", "mg\n/L", "plume"},
       "--concentration-unit takes a unit such as \"m\", not \"mg\n/L\""},
      {{"--length-units=m", "--netcdf", "plume"}, "unknown option \"--length-units=m\""},
      // A usage error before --help is still one.
      {{"--bad", "--help"}, "unknown option \"--bad\""},
  };
  for (const auto &row : kCases) {
    std::string shown;
    for (std::string_view a : row.arguments) shown += std::string{a} + " ";
    ExportOptions got = parse(row.arguments);
    EXPECT_EQ(got.action, Action::kUsageError) << shown;
    EXPECT_EQ(got.error, row.error) << shown;
  }
}

TEST(ExportOptions, HelpNamesEveryOptionAndItsDefault) {
  const std::string help = exportHelpText();
  EXPECT_EQ(help.substr(0, exportUsageLine().size()), exportUsageLine());
  for (const char *text : {"--netcdf", "--csv", "--length-unit U", "(default: m)", "--time-unit U",
                           "(default: d)", "--concentration-unit U", "(default: mg/L)", "--help",
                           "--version", "Exit status"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
  EXPECT_EQ(exportVersionText(), std::string{"kolvex5i-export "} + KOLVEX_VERSION + "\n");
}

}  // namespace
}  // namespace kolvex::exporter
