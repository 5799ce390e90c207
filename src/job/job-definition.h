// The job's definition as the companions see it: the deck, the settings file
// and the listing of its run. Every companion uses the settings file that
// the run used (the listing names it with its fingerprint) unless it is told
// another with --settings, and none of them computes another model than the
// run's without saying so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "driver/job-settings.h"
#include "driver/run-input.h"
#include "job/job-error.h"
#include "solution/solution-parameters.h"

namespace kolvex::job {

// The listing's line "          SETTINGS FILE site.toml, FINGERPRINT 8C1F0E24A3B5D7E9",
// when it has one (a listing written before settings files has none).
struct ListedSettings {
  std::string name;
  std::uint64_t fingerprint = 0;
  std::size_t line = 0;
};
std::optional<ListedSettings> listedSettings(const std::filesystem::path &listingPath);

// The settings file of job `base` (a JOBID, a path without extension) for a
// companion, `given` its --settings:
// - given: that file ("FILE: no such file" when it is not there);
// - else the file the listing names, found from the current directory or
//   from the listing's; refused when its bytes are no longer the run's:
//     "site.toml: edited after the run (site.LST, line 50, records
//      fingerprint 8C1F0E24A3B5D7E9, the file now has 1D2E...): run the job again"
// - else, when the listing names none, JOBID.toml is refused if it is there
//   (the run did not use it); without a listing JOBID.toml when it is a file.
// Throws JobError; a file that does not read is a JobError with its
// "FILE:LINE:COLUMN: ..." line.
std::optional<JobSettings> companionSettings(const std::filesystem::path &base,
                                             const std::optional<std::string> &given);

// The domain of a companion that evaluates the job (calibration, Monte
// Carlo): from its options over the settings file, THICK the deck's. When
// the job's listing exists and records another domain, refused naming both
// and the remedy:
//   "site.LST records --z-domain=finite; this run would use infinite: put it
//    in site.toml or give --z-domain=finite"
// Boundary checks of the deck against the domain stay the caller's.
Domain evaluatedDomain(const std::filesystem::path &base, const RunInput &deck, const JobSettings *settings,
                       const DomainChoice &options);

// For the companions that take the domain from the listing (plot, export,
// report): refuses a settings file that names boundaries other than the
// listed ones (a run that overrode the file on its command line).
//   "site.toml:2:12: z-domain = \"finite\", but site.LST records infinite: run
//    the job again with this file, or give the run's --settings"
void checkSettingsDomain(const std::filesystem::path &listingPath, const Domain &listed,
                         const JobSettings &settings);

// --z-domain=finite and --y-domain=-20,20 / none, as the command line
// writes them (the walls' positions in the shortest digits that read back).
std::string zDomainOption(ZDomain z);
std::string yDomainOption(const Domain &domain);

}  // namespace kolvex::job
