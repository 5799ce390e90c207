// The no-flux lines are read field by field as the program writes them; a
// line that starts like one and reads otherwise was not written by the
// program, and guessing at it could evaluate another domain than the run's.
#include "job/job-domain.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "job/result-file-reading.h"
#include "recordio/number-text.h"

namespace kolvex::job {

namespace {

namespace fs = std::filesystem;

// Recovers a job's domain from the text of its listing. optionLines cuts the listing down to what
// follows the inflow block, and readJobDomain matches each no-flux line there against the four
// fixed layouts through positionsAfter, filling one Domain and holding it to the deck. A line that
// begins as a no-flux line but fits no layout stops the reading, so a damaged line cannot pass for
// an absent boundary. noFluxPlanesOf then turns a domain into plane positions.
constexpr std::string_view kInflowLast = "          SOURCE DECAY CONSTANT               =";
constexpr std::string_view kNoFlux = "          NO-FLUX";
constexpr std::string_view kAbove = "          NO-FLUX PLANE, DOMAIN Z >= 0         AT Z = ";
constexpr std::string_view kBelow = "          NO-FLUX PLANE, DOMAIN Z <= 0         AT Z = ";
constexpr std::string_view kAquifer = "          NO-FLUX PLANES, AQUIFER BASE AND TOP AT Z = ";
constexpr std::string_view kWalls = "          NO-FLUX WALLS                        AT Y = ";
constexpr std::size_t kPositionWidth = 24;  // E24.16
constexpr std::string_view kAnd = " AND ";

// `count` positions after `prefix`, each in 24 columns, joined by " AND ".
std::optional<std::vector<double>> positionsAfter(std::string_view line, std::string_view prefix,
                                                  std::size_t count) {
  // A wrong prefix and a malformed remainder give the same empty result, so the caller can try one
  // layout after another and report the line once none fits.
  if (!line.starts_with(prefix)) return std::nullopt;
  std::string_view rest = line.substr(prefix.size());
  // Two positions need 2 * 24 + 5 = 53 characters. The exact length refuses trailing text and
  // keeps the cuts in the loop within the line.
  if (rest.size() != count * kPositionWidth + (count - 1) * kAnd.size()) return std::nullopt;
  std::vector<double> positions;
  for (std::size_t n = 0; n < count; ++n) {
    if (n > 0) {
      if (!rest.starts_with(kAnd)) return std::nullopt;
      rest.remove_prefix(kAnd.size());
    }
    std::string_view field = rest.substr(0, kPositionWidth);
    rest.remove_prefix(kPositionWidth);
    // For an all-blank field the search returns npos; the minimum limits the cut to the field's
    // length, since removing more than that is undefined.
    field.remove_prefix(std::min(field.find_first_not_of(' '), field.size()));
    const std::optional<double> value = finiteNumber(field);
    if (!value) return std::nullopt;
    positions.push_back(*value);
  }
  return positions;
}

[[noreturn]] void anotherDeck(const fs::path &path, std::size_t line, const std::string &what) {
  failAt(path, line, what + ": the listing is of another deck");
}

}  // namespace

std::vector<ListingLine> optionLines(const fs::path &listingPath) {
  if (!fs::is_regular_file(listingPath)) {
    throw JobError(fileLabel(listingPath) +
                   ": no such file (the job's listing, which names the no-flux boundaries the job was "
                   "run with)");
  }
  LineReader file{listingPath};
  std::vector<ListingLine> lines;
  bool afterInflow = false;
  for (std::string line; file.next(line);) {
    if (afterInflow) {
      lines.push_back({file.number(), line});
    } else {
      // The marker line only sets the flag and is not returned itself. The flag is never cleared,
      // so everything after the marker is kept.
      afterInflow = line.starts_with(kInflowLast);
    }
  }
  return lines;
}

Domain readJobDomain(const fs::path &listingPath, const RunInput &deck) {
  Domain domain;
  // Zero stands for "not named yet", which works because listing lines are numbered from 1.
  std::size_t zLine = 0, yLine = 0;  // where each axis' boundary was named
  for (const ListingLine &listed : optionLines(listingPath)) {
    const std::string &line = listed.text;
    // Other options, such as the settings file's line, share this part of the listing and are
    // passed over.
    if (!line.starts_with(kNoFlux)) continue;
    // Called before a boundary is stored, so a second line for the same axis fails instead of
    // overwriting the first.
    auto once = [&](std::size_t &named, const char *axis) {
      if (named != 0) {
        failAt(listingPath, listed.number,
               std::string{"a second no-flux line for "} + axis + " (the first is line " +
                   std::to_string(named) + ")");
      }
      named = listed.number;
    };
    // The two prefixes differ, so at most one of above and below holds a value.
    if (auto above = positionsAfter(line, kAbove, 1), below = positionsAfter(line, kBelow, 1);
        above || below) {
      once(zLine, "z");
      domain.z = ZDomain::kSemiInfinite;
      if ((*(above ? above : below))[0] != 0.0) failAt(listingPath, listed.number, "the plane is not z = 0");
      // The program lists the side of z = 0 that holds the source.
      if (above.has_value() != (deck.Z1 >= 0.0)) {
        // Reached when the listed side and the sign of Z1 disagree: "Z >= 0" with Z1 = -3, or "Z
        // <= 0" with Z1 = 2. Z1 = 0 belongs to the upper side.
        anotherDeck(listingPath, listed.number,
                    std::string{"the domain z "} + (above ? ">=" : "<=") +
                        " 0 does not hold the deck's source, Z1 " + exact(deck.Z1) + " to Z2 " + exact(deck.Z2));
      }
    } else if (auto planes = positionsAfter(line, kAquifer, 2)) {
      once(zLine, "z");
      domain.z = ZDomain::kFinite;
      domain.THICK = (*planes)[1];
      if ((*planes)[0] != 0.0) failAt(listingPath, listed.number, "the aquifer base is not z = 0");
      // Exact equality is meant: the listing's 17 significant digits read back to the same double,
      // so any difference is a real one.
      if (domain.THICK != deck.THICK) {
        anotherDeck(listingPath, listed.number,
                    "the top plane z = " + exact(domain.THICK) + " is not the deck's THICK, " +
                        exact(deck.THICK));
      }
    } else if (auto walls = positionsAfter(line, kWalls, 2)) {
      once(yLine, "y");
      domain.walls = true;
      domain.YLOW = (*walls)[0];
      domain.YHIGH = (*walls)[1];
    } else {
      failAt(listingPath, listed.number, "a no-flux line that does not read: \"" + line + "\"");
    }
  }
  // Without a no-flux line this is still the default Domain.
  return domain;
}

// A finite domain with THICK 5 and walls at -20 and 20 gives z = {0, 5} and y = {-20, 20}; the
// base is pushed before the top to keep z ascending.
NoFluxPlanes noFluxPlanesOf(const Domain &domain) {
  NoFluxPlanes planes;
  if (domain.z != ZDomain::kInfinite) planes.z.push_back(0.0);
  if (domain.z == ZDomain::kFinite) planes.z.push_back(domain.THICK);
  if (domain.walls) planes.y = {domain.YLOW, domain.YHIGH};
  return planes;
}

std::string zDomainName(ZDomain z) {
  switch (z) {
    case ZDomain::kInfinite: return "infinite";
    case ZDomain::kSemiInfinite: return "semi-infinite";
    case ZDomain::kFinite: return "finite";
  }
  // Reached only by a value that no case names; without it such a value would run off the end of
  // the function.
  return "";
}

}  // namespace kolvex::job
