// The global attributes as a table: the deck's parameters under the names the
// deck and the listing give them.
#include "netcdf/file-attributes.h"

#include "driver/deck-values.h"
#include "job/job-domain.h"

namespace kolvex::netcdf {

std::string deckTitle(const RunInput &deck) {
  std::string title = deck.TITLE;
  title.erase(title.find_last_not_of(' ') + 1);
  return title;
}

bool strictlyIncreasing(std::span<const double> times) {
  for (std::size_t n = 1; n < times.size(); ++n)
    if (!(times[n] > times[n - 1])) return false;
  return true;
}

std::string evaluationText(const RunInput &deck, job::JobEvaluation evaluation) {
  // The listing shows the rule as NUMBER OF GAUSS POINTS, or closes with
  // "ACCURATE EVALUATION, RELATIVE ERROR < 1.000E-09, NGAUSS NOT USED".
  if (evaluation == job::JobEvaluation::kAccurate)
    return "accurate evaluation of the time integral (relative error < 1e-9)";
  return "Gauss-Legendre quadrature with the deck's NGAUSS = " + std::to_string(deck.NGAUSS) + " points";
}

std::vector<Attribute> fileAttributes(std::string_view program, const RunInput &deck, const Domain &domain,
                                      const job::Units &units, const std::string &readFrom,
                                      job::JobEvaluation evaluation) {
  const std::string &L = units.length, &T = units.time, &C = units.concentration;
  std::vector<Attribute> attributes{
      {"Conventions", std::string{"CF-1.8"}},
      {"title", deckTitle(deck)},
      {"source", std::string{program} + " " + KOLVEX_VERSION + " from the job files " + readFrom},
      {"evaluation", evaluationText(deck, evaluation)},
      {"comment", "The deck holds numbers only; as given when exporting, lengths are in " + L +
                      ", times in " + T + ", concentrations in " + C + " (so V is in " + L + "/" +
                      T + ", DE in " + L + "2/" + T + ", LAMBDA and GAMMA in 1/" + T +
                      "). The deck's parameters are the attributes named as in the deck."},
  };
  // The deck's single values in deck order; the lists (observation points,
  // distribution times) are the files' variables, so their counts are not
  // repeated here.
  for (const DeckValue &value : kDeckValues) {
    if (value.listCount) continue;
    if (value.real)
      attributes.push_back({std::string{value.name}, deck.*(value.real)});
    else
      attributes.push_back({std::string{value.name}, static_cast<int>(deck.*(value.count))});
  }
  // The domain is written even when unbounded: a reader then knows the
  // values are of the unbounded solution, not of a file that predates it.
  // THICK is among the deck's parameters already.
  attributes.push_back({"z_domain", job::zDomainName(domain.z)});
  if (domain.walls) {
    attributes.push_back({"y_domain_low", domain.YLOW});
    attributes.push_back({"y_domain_high", domain.YHIGH});
  }
  return attributes;
}

}  // namespace kolvex::netcdf
