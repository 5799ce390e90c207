// The two NetCDF files' dimensions, variables and attributes as tables; the
// names and attributes are what CF-aware readers (xarray, GDAL, Panoply) look
// for: axis and positive on coordinates, featureType and cf_role for the
// time series.
#include "export/netcdf-export.h"

#include <span>
#include <string>

#include "export/file-attributes.h"

namespace kolvex::exporter {

namespace {

std::string readFrom(std::initializer_list<std::filesystem::path> files) {
  std::string text;
  for (const std::filesystem::path &f : files) text += (text.empty() ? "" : ", ") + f.filename().string();
  return text;
}

const std::string kElapsed = "time since the source began";

}  // namespace

GridNetcdf::GridNetcdf(job::ReplacingFile &pending, const job::OpenedJob &job, const Units &units)
    : file_(pending),
      NX_(static_cast<std::size_t>(job.grid.NX)),
      NY_(static_cast<std::size_t>(job.grid.NY)),
      NZ_(static_cast<std::size_t>(job.grid.NZ)) {
  const RunInput &deck = job.deck;
  const job::Grid &grid = job.grid;
  const std::span<const double> times{deck.TIMES.data(), static_cast<std::size_t>(deck.NTIMES)};
  const bool increasing = strictlyIncreasing(times);
  const int timeDim = file_.defineDimension(increasing ? "time" : "record", times.size());
  const int zDim = file_.defineDimension("z", NZ_);
  const int yDim = file_.defineDimension("y", NY_);
  const int xDim = file_.defineDimension("x", NX_);

  const std::string &L = units.length;
  const Attribute xAttributes[]{{"long_name", std::string{"x, along the flow"}},
                                {"units", L},
                                {"axis", std::string{"X"}}};
  const Attribute yAttributes[]{{"long_name", std::string{"y, across the flow"}},
                                {"units", L},
                                {"axis", std::string{"Y"}}};
  // The listing calls Z1 the bottom and Z2 the top of the source.
  const Attribute zAttributes[]{{"long_name", std::string{"z, upward"}},
                                {"units", L},
                                {"axis", std::string{"Z"}},
                                {"positive", std::string{"up"}}};
  const Attribute timeAttributes[]{
      {"long_name", kElapsed}, {"units", units.time}, {"axis", std::string{"T"}}};
  std::vector<Attribute> cAttributes{
      {"long_name", std::string{"concentration"}},
      {"units", units.concentration}};
  if (!increasing) cAttributes.push_back({"coordinates", std::string{"time"}});

  const int x = file_.defineVariable("x", NC_DOUBLE, {xDim}, xAttributes);
  const int y = file_.defineVariable("y", NC_DOUBLE, {yDim}, yAttributes);
  const int z = file_.defineVariable("z", NC_DOUBLE, {zDim}, zAttributes);
  const int time = file_.defineVariable("time", NC_DOUBLE, {timeDim}, timeAttributes);
  concentration_ = file_.defineVariable("concentration", NC_FLOAT, {timeDim, zDim, yDim, xDim}, cAttributes);

  std::string files = job.gridDescription
                          ? readFrom({job.jobName + ".INP", job.distributions->path, *job.gridDescription})
                          : readFrom({job.jobName + ".INP", job.distributions->path});
  file_.putAttributes(NC_GLOBAL, fileAttributes(deck, job.domain, units, files));
  file_.endDefinitions();
  file_.putAll(x, grid.X);
  file_.putAll(y, grid.Y);
  file_.putAll(z, grid.Z);
  file_.putAll(time, times);
}

void GridNetcdf::put(const job::NodeValues &time) {
  // The stream's node order, x fastest and z slowest, is the C order of
  // concentration(time, z, y, x); a z plane at a time is converted, so no
  // second copy of the whole time is made. Values from .UCN are floats
  // already, so the conversion is exact; values from .ASC become the
  // nearest float.
  const std::size_t plane = NX_ * NY_;
  values_.resize(plane);
  for (std::size_t k = 0; k < NZ_; ++k) {
    const double *from = time.C.data() + k * plane;
    for (std::size_t n = 0; n < plane; ++n) values_[n] = static_cast<float>(from[n]);
    const std::size_t start[]{static_cast<std::size_t>(time.n), k, 0, 0};
    const std::size_t count[]{1, 1, NY_, NX_};
    file_.putBlock(concentration_, start, count, values_.data());
  }
}

void writeCurvesNetcdf(job::ReplacingFile &pending, const job::OpenedJob &job, const Units &units) {
  const RunInput &deck = job.deck;
  const job::Curves &curves = *job.curves;
  NetcdfFile file{pending};
  const bool increasing = strictlyIncreasing(curves.T);
  const std::size_t NOBS = curves.C.size();
  const int stationDim = file.defineDimension("station", NOBS);
  const int timeDim = file.defineDimension(increasing ? "time" : "record", curves.T.size());

  const std::string &L = units.length;
  const Attribute stationAttributes[]{
      {"long_name", std::string{"observation point, numbered in deck order"}},
      {"cf_role", std::string{"timeseries_id"}}};
  const Attribute xAttributes[]{{"long_name", std::string{"x of the observation point"}},
                                {"units", L},
                                {"axis", std::string{"X"}}};
  const Attribute yAttributes[]{{"long_name", std::string{"y of the observation point"}},
                                {"units", L},
                                {"axis", std::string{"Y"}}};
  const Attribute zAttributes[]{{"long_name", std::string{"z of the observation point"}},
                                {"units", L},
                                {"axis", std::string{"Z"}},
                                {"positive", std::string{"up"}}};
  const Attribute timeAttributes[]{
      {"long_name", kElapsed}, {"units", units.time}, {"axis", std::string{"T"}}};
  const Attribute cAttributes[]{
      {"long_name", std::string{"concentration at the observation point"}},
      {"units", units.concentration},
      {"coordinates", std::string{increasing ? "station_x station_y station_z"
                                             : "time station_x station_y station_z"}}};

  const int station = file.defineVariable("station", NC_INT, {stationDim}, stationAttributes);
  const int x = file.defineVariable("station_x", NC_DOUBLE, {stationDim}, xAttributes);
  const int y = file.defineVariable("station_y", NC_DOUBLE, {stationDim}, yAttributes);
  const int z = file.defineVariable("station_z", NC_DOUBLE, {stationDim}, zAttributes);
  const int time = file.defineVariable("time", NC_DOUBLE, {timeDim}, timeAttributes);
  const int c = file.defineVariable("btc_concentration", NC_DOUBLE, {stationDim, timeDim}, cAttributes);

  std::vector<Attribute> attributes = fileAttributes(deck, job.domain, units, readFrom({job.jobName + ".INP", job.jobName + ".OBS"}));
  attributes.insert(attributes.begin() + 1, {"featureType", std::string{"timeSeries"}});
  file.putAttributes(NC_GLOBAL, attributes);
  file.endDefinitions();

  std::vector<int> numbers;
  for (std::size_t p = 1; p <= NOBS; ++p) numbers.push_back(static_cast<int>(p));
  file.putAll(station, numbers);
  file.putAll(x, std::span{deck.XOBS.data(), NOBS});
  file.putAll(y, std::span{deck.YOBS.data(), NOBS});
  file.putAll(z, std::span{deck.ZOBS.data(), NOBS});
  file.putAll(time, curves.T);
  std::vector<double> values;
  for (const std::vector<double> &point : curves.C) values.insert(values.end(), point.begin(), point.end());
  file.putAll(c, values);
  file.close();
}

}  // namespace kolvex::exporter
