// Evaluating the model at the observations.
#include "fit/fit-model.h"

#include <algorithm>
#include <map>

#include "driver/input-checks.h"
#include "driver/run-parameters.h"
#include "solution/accurate-evaluation.h"
#include "solution/parallel-for.h"
#include "solution/point-concentration.h"

namespace kolvex::fit {

namespace {

// The observations' places, among which the run's parameters of each deck
// cut the walls (with the deck's own points and times): at a well the run
// of the deck also evaluates, the fit's value is the run's.
struct ObservedPlaces {
  std::vector<double> y, t;
  explicit ObservedPlaces(std::span<const Observation> observations) {
    for (const Observation &o : observations) {
      y.push_back(o.y);
      t.push_back(o.time);
    }
  }
  MorePlaces places() const { return {y, t}; }
};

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

// Per well (in the order wells first appear) its observations' indices by
// rising time.
std::vector<std::vector<std::size_t>> wellSeries(std::span<const Observation> observations) {
  std::vector<std::vector<std::size_t>> wells;
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < observations.size(); ++i) {
    auto [it, added] = index.try_emplace(observations[i].well, wells.size());
    if (added) wells.emplace_back();
    wells[it->second].push_back(i);
  }
  for (std::vector<std::size_t> &series : wells)
    std::stable_sort(series.begin(), series.end(),
                     [&](std::size_t a, std::size_t b) { return observations[a].time < observations[b].time; });
  return wells;
}

}  // namespace

std::optional<std::string> refusal(const RunInput &deck, const ModelSetting &setting,
                                   std::span<const Observation> observations) {
  if (setting.evaluation == Evaluation::kGaussRule) {
    if (CheckFailure failure = checkGaussPoints(deck)) return std::string{*failure};
  }
  if (CheckFailure failure = checkSolutionDomain(deck)) return std::string{*failure};
  if (setting.domain.bounded()) {
    const Domain domain = withDeckThickness(setting.domain, deck.THICK);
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
  std::vector<std::vector<double>> values;
  simulateMany(std::span<const RunInput>(&deck, 1), setting, observations, values);
  std::copy(values[0].begin(), values[0].end(), out.begin());
}

void simulateMany(std::span<const RunInput> decks, const ModelSetting &setting,
                  std::span<const Observation> observations, std::vector<std::vector<double>> &out) {
  std::vector<SolutionParameters> p;
  out.assign(decks.size(), std::vector<double>(observations.size()));
  const ObservedPlaces observed{observations};
  for (const RunInput &deck : decks) p.push_back(runParameters(deck, setting.domain, observed.places()));
  const std::size_t n = observations.size();
  if (setting.evaluation == Evaluation::kGaussRule) {
    parallelFor(decks.size() * n, [&](std::size_t task) {
      const std::size_t d = task / n, i = task % n;
      out[d][i] = concentrationAt(p[d], decks[d], setting, observations[i]);
    });
    return;
  }
  // The accurate evaluation along each well's times, each time's integral
  // carried forward from the time before (AccurateCurves): a task per deck
  // and well.
  const std::vector<std::vector<std::size_t>> wells = wellSeries(observations);
  parallelFor(decks.size() * wells.size(), [&](std::size_t task) {
    const std::size_t d = task / wells.size();
    const std::vector<std::size_t> &series = wells[task % wells.size()];
    const Observation &first = observations[series.front()];
    const double x[]{first.x}, y[]{first.y}, z[]{first.z};
    AccurateCurves curves(p[d], x, y, z);
    for (std::size_t i : series) {
      double CN = 0;
      curves.advance(observations[i].time, &CN);
      out[d][i] = decks[d].CO * CN;
    }
  });
}

}  // namespace kolvex::fit
