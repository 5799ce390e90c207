// Finding the settings file of a job and holding it, and the domain of an
// evaluation, to the run's listing.
#include "job/job-definition.h"

#include <string_view>
#include <vector>

#include "job/job-domain.h"
#include "job/result-file-reading.h"

namespace kolvex::job {

namespace {

namespace fs = std::filesystem;

// Ties a companion program to the run it works on, by way of JOBID.LST. The settings line found
// there gives a name and a fingerprint, and companionSettings returns a file found by that name
// only when the fingerprints agree; a file the caller gives is read without that test. The domain
// checks run in opposite directions: evaluatedDomain builds a domain from options and settings and
// holds it to the listing, while checkSettingsDomain takes the listed domain as given and holds
// the settings to it. Nothing is kept between calls.
constexpr std::string_view kSettingsStart = "          SETTINGS FILE ";
constexpr std::string_view kFingerprint = ", FINGERPRINT ";

// Appends instead of replacing an extension, so a JOBID with a dot in it stays whole: "site.v2"
// gives "site.v2.LST".
fs::path listingOf(const fs::path &base) { return fs::path{base.string() + ".LST"}; }

// The error_code overload turns a failed lookup into false, so a place that cannot be examined
// counts as having no file and the search goes on.
bool isFile(const fs::path &path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

JobSettings read(const fs::path &path, const std::string &name) {
  try {
    return readJobSettings(path, name);
  } catch (const SettingsError &error) {
    // Rethrown as the one type that callers of the job reader catch, with the message unchanged.
    throw JobError(error.what());
  }
}

std::optional<std::uint64_t> hexOf(std::string_view text) {
  // Sixteen digits of four bits fill the 64 bits exactly, so the shift below never pushes a digit
  // out. A shorter or longer text is refused, not padded or cut.
  if (text.size() != 16) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    // Only upper-case hexadecimal counts; a lower-case letter gives -1 and refuses the whole text.
    const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The file that a remedy tells the user to edit: the one in use or, when settings is null, the
// JOBID.toml that could be created. Base "runs/site" gives "site.toml", without the directory.
std::string settingsNameFor(const fs::path &base, const JobSettings *settings) {
  return settings != nullptr ? settings->fileName : base.filename().string() + ".toml";
}

}  // namespace

std::optional<ListedSettings> listedSettings(const fs::path &listingPath) {
  for (const ListingLine &listed : optionLines(listingPath)) {
    const std::string &line = listed.text;
    if (!line.starts_with(kSettingsStart)) continue;
    // Searched from the end, so a file name that itself contains ", FINGERPRINT " stays whole. For
    // "site.toml" the prefix takes 24 characters, at is 33 and the digits start at 47.
    const std::size_t at = line.rfind(kFingerprint);
    std::optional<std::uint64_t> fingerprint;
    if (at != std::string::npos && at >= kSettingsStart.size())
      fingerprint = hexOf(std::string_view{line}.substr(at + kFingerprint.size()));
    // When at equals the prefix length the name is empty, which is refused just as an unreadable
    // fingerprint is.
    if (!fingerprint || at == kSettingsStart.size())
      failAt(listingPath, listed.number, "a settings line that does not read: \"" + line + "\"");
    return ListedSettings{line.substr(kSettingsStart.size(), at - kSettingsStart.size()), *fingerprint,
                          listed.number};
  }
  return std::nullopt;
}

std::optional<JobSettings> companionSettings(const fs::path &base, const std::optional<std::string> &given) {
  if (given) return read(*given, *given);
  const fs::path listing = listingOf(base);
  const fs::path own = base.string() + ".toml";
  if (!isFile(listing)) {
    if (isFile(own)) return read(own, own.string());
    return std::nullopt;
  }
  const std::optional<ListedSettings> listed = listedSettings(listing);
  if (!listed) {
    if (isFile(own)) {
      // The run wrote a listing without a settings line, so using this file now could compute
      // another model than the run's.
      throw JobError(fileLabel(own) + ": not used by the run that wrote " + fileLabel(listing) +
                     " (it names no settings file): run the job again, or give --settings " + own.string());
    }
    return std::nullopt;
  }
  // The name as the run was given it: from the directory the run was
  // started in, which may be this one or the listing's.
  std::vector<fs::path> places{fs::path{listed->name}};
  // An absolute name is tried once only, since joining it to the listing's directory would give
  // the same path again.
  if (fs::path{listed->name}.is_relative()) places.push_back(listing.parent_path() / listed->name);
  std::optional<JobSettings> changed;
  for (const fs::path &place : places) {
    if (!isFile(place)) continue;
    JobSettings settings = read(place, place.string());
    if (settings.fingerprint == listed->fingerprint) return settings;
    // Only the first file with another fingerprint is kept, for the message; the search continues
    // because the next place may still hold the run's file.
    if (!changed) changed = std::move(settings);
  }
  if (changed) {
    throw JobError(changed->fileName + ": edited after the run (" + fileLabel(listing) + ", line " +
                   std::to_string(listed->line) + ", records fingerprint " + fingerprintText(listed->fingerprint) +
                   ", the file now has " + fingerprintText(changed->fingerprint) +
                   "): run the job again, or give --settings");
  }
  throw JobError(fileLabel(listing) + ", line " + std::to_string(listed->line) + ": the run's settings file " +
                 listed->name + " is not there (from here or beside the listing): give --settings");
}

std::string zDomainOption(ZDomain z) { return "--z-domain=" + zDomainName(z); }

std::string yDomainOption(const Domain &domain) {
  return "--y-domain=" + (domain.walls ? exact(domain.YLOW) + "," + exact(domain.YHIGH) : std::string{"none"});
}

Domain evaluatedDomain(const fs::path &base, const RunInput &deck, const JobSettings *settings,
                       const DomainChoice &options) {
  const Domain domain = domainOf(settings, options, deck.THICK);
  const fs::path listing = listingOf(base);
  if (!isFile(listing)) return domain;
  // A listed top plane that differs from the deck's THICK is already refused in here, so the
  // comparisons below leave THICK out.
  const Domain listed = readJobDomain(listing, deck);
  const std::string remedy = ": put it in " + settingsNameFor(base, settings) + " or give ";
  if (listed.z != domain.z) {
    throw JobError(fileLabel(listing) + " records " + zDomainOption(listed.z) + "; this run would use " +
                   zDomainName(domain.z) + remedy + zDomainOption(listed.z));
  }
  // Wall positions are compared only when both sides have walls; without walls they carry no
  // meaning. The comparison is exact, with no tolerance.
  if (listed.walls != domain.walls ||
      (listed.walls && (listed.YLOW != domain.YLOW || listed.YHIGH != domain.YHIGH))) {
    const std::string would = domain.walls ? exact(domain.YLOW) + "," + exact(domain.YHIGH) : "none";
    throw JobError(fileLabel(listing) + " records " + yDomainOption(listed) + "; this run would use " + would +
                   remedy + yDomainOption(listed));
  }
  return domain;
}

void checkSettingsDomain(const fs::path &listingPath, const Domain &listed, const JobSettings &settings) {
  const std::string again = ": run the job again with this file, or give the run's --settings";
  // Only a key that the settings file sets is compared. A file silent about an axis passes
  // whatever the listing records for it.
  if (settings.zDomain && *settings.zDomain != listed.z) {
    throw JobError(settings.message(settings.zDomain.place, "z-domain = \"" + zDomainName(*settings.zDomain) +
                                                                "\", but " + fileLabel(listingPath) + " records " +
                                                                zDomainName(listed.z) + again));
  }
  // Walls in the settings against a listing without any are a mismatch too, and testing that first
  // keeps unused positions out of the comparison.
  if (settings.yDomain && (!listed.walls || settings.yDomain->first != listed.YLOW ||
                           settings.yDomain->second != listed.YHIGH)) {
    const std::string records = listed.walls ? exact(listed.YLOW) + "," + exact(listed.YHIGH) : "none";
    throw JobError(settings.message(settings.yDomain.place, "y-domain = [" + exact(settings.yDomain->first) + ", " +
                                                                exact(settings.yDomain->second) + "], but " +
                                                                fileLabel(listingPath) + " records " + records + again));
  }
}

}  // namespace kolvex::job
