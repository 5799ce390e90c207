// Evaluating the model at the observations.
#include "fit/fit-model.h"

#include "driver/input-checks.h"
#include "solution/accurate-evaluation.h"
#include "solution/parallel-for.h"
#include "solution/point-concentration.h"

namespace kolvex::fit {

namespace {

SolutionParameters parametersOf(const RunInput &deck, const ModelSetting &setting) {
  SolutionParameters p = deriveSolutionParameters(deck);
  p.domain = setting.domain;
  if (p.domain.z == ZDomain::kFinite) p.domain.THICK = deck.THICK;
  return p;
}

double concentrationAt(const SolutionParameters &p, const RunInput &deck, const ModelSetting &setting,
                       const Observation &o) {
  double CN = 0;
  if (setting.evaluation == Evaluation::kAccurate) {
    CN = accurateConcentration(p, o.x, o.y, o.z, o.time);
  } else {
    QuadratureScratch scratch;
    PTCONC(p, scratch, o.x, o.y, o.z, o.time, CN);
  }
  return deck.CO * CN;
}

}  // namespace

std::optional<std::string> refusal(const RunInput &deck, const ModelSetting &setting,
                                   std::span<const Observation> observations) {
  if (setting.evaluation == Evaluation::kGaussRule) {
    if (CheckFailure failure = checkGaussPoints(deck)) return std::string{*failure};
  }
  if (CheckFailure failure = checkSolutionDomain(deck)) return std::string{*failure};
  if (setting.domain.bounded()) {
    Domain domain = setting.domain;
    if (domain.z == ZDomain::kFinite) domain.THICK = deck.THICK;
    std::vector<double> y, z;
    for (const Observation &o : observations) {
      y.push_back(o.y);
      z.push_back(o.z);
    }
    // The observation points stand in for the deck's own points.
    RunInput points = deck;
    points.NOBS = 0;
    points.NTIMES = 0;
    if (CheckFailure failure = checkBoundaries(points, domain, y, z)) return std::string{*failure};
  }
  return std::nullopt;
}

void simulate(const RunInput &deck, const ModelSetting &setting, std::span<const Observation> observations,
              std::span<double> out) {
  const SolutionParameters p = parametersOf(deck, setting);
  parallelFor(observations.size(), [&](std::size_t i) { out[i] = concentrationAt(p, deck, setting, observations[i]); });
}

void simulateMany(std::span<const RunInput> decks, const ModelSetting &setting,
                  std::span<const Observation> observations, std::vector<std::vector<double>> &out) {
  std::vector<SolutionParameters> p;
  out.assign(decks.size(), std::vector<double>(observations.size()));
  for (const RunInput &deck : decks) p.push_back(parametersOf(deck, setting));
  const std::size_t n = observations.size();
  parallelFor(decks.size() * n, [&](std::size_t task) {
    const std::size_t d = task / n, i = task % n;
    out[d][i] = concentrationAt(p[d], decks[d], setting, observations[i]);
  });
}

}  // namespace kolvex::fit
