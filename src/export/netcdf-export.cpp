// The two NetCDF files' dimensions, variables and attributes as tables; the
// names and attributes are what CF-aware readers (xarray, GDAL, Panoply) look
// for: axis and positive on coordinates, featureType and cf_role for the
// time series.
#include "export/netcdf-export.h"

#include <optional>
#include <span>
#include <string>

#include "netcdf/file-attributes.h"
#include "netcdf/grid-coordinates.h"
#include "netcdf/map-placement.h"

namespace kolvex::exporter {

using netcdf::Attribute;
using netcdf::defineGridCoordinates;
using netcdf::fileAttributes;
using netcdf::GridCoordinates;
using netcdf::putGridCoordinates;
using netcdf::strictlyIncreasing;
using netcdf::timeAttributes;

namespace {

std::string readFrom(std::initializer_list<std::filesystem::path> files) {
  std::string text;
  for (const std::filesystem::path &f : files) text += (text.empty() ? "" : ", ") + f.filename().string();
  return text;
}


}  // namespace

// Writes everything but the concentrations, which put() adds a time at a time. The job must have
// distributions, as job.distributions is dereferenced below; exportJob makes this object only when
// it does.
GridNetcdf::GridNetcdf(job::ReplacingFile &pending, const job::OpenedJob &job, const ExportOptions &options)
    : file_(pending),
      NX_(static_cast<std::size_t>(job.grid.NX)),
      NY_(static_cast<std::size_t>(job.grid.NY)),
      NZ_(static_cast<std::size_t>(job.grid.NZ)) {
  const RunInput &deck = job.deck;
  const job::Grid &grid = job.grid;
  const Units &units = options.units;
  // Only the first NTIMES entries of TIMES are used; they give the time coordinate.
  const std::span<const double> times{deck.TIMES.data(), static_cast<std::size_t>(deck.NTIMES)};
  const GridCoordinates c = defineGridCoordinates(file_, grid, times, units, options.startDate);
  const bool increasing = c.increasing;
  const int timeDim = c.timeDim, zDim = c.zDim, yDim = c.yDim, xDim = c.xDim;
  std::vector<Attribute> cAttributes{
      {"long_name", std::string{"concentration"}},
      {"units", units.concentration}};
  // The list must be complete before defineVariable takes it. Whether the times increase and
  // whether there is a map both affect which attributes the variable gets.
  netcdf::addCoordinateAttributes(cAttributes, increasing, options.place.has_value());

  // The order of the dimensions, time slowest and x fastest, is what put() relies on when it
  // copies planes without rearranging them.
  concentration_ = file_.defineVariable("concentration", NC_FLOAT, {timeDim, zDim, yDim, xDim}, cAttributes);
  // The map's variables are defined here, before endDefinitions(), and filled by map->put() after
  // it; without a place the file has none.
  std::optional<netcdf::MapVariables> map;
  if (options.place) map.emplace(file_, yDim, xDim, *options.place, units);

  // The grid description is named as a source only when the job has one.
  std::string files = job.gridDescription
                          ? readFrom({job.jobName + ".INP", job.distributions->path, *job.gridDescription})
                          : readFrom({job.jobName + ".INP", job.distributions->path});
  file_.putAttributes(NC_GLOBAL, fileAttributes(kExportProgram, deck, job.domain, units, files, job.evaluation));
  // Definitions end here and values begin; a new variable or attribute belongs above this line.
  file_.endDefinitions();
  putGridCoordinates(file_, c, grid, times);
  if (map) map->put(file_, grid);
}

// time.n is the index along the time dimension, so a record lands by its own number and not by the
// order of the calls.
void GridNetcdf::put(const job::NodeValues &time) {
  // The stream's node order, x fastest and z slowest, is the C order of
  // concentration(time, z, y, x); a z plane at a time is converted, so no
  // second copy of the whole time is made. Values from .UCN are floats
  // already, so the conversion is exact; values from .ASC become the
  // nearest float.
  const std::size_t plane = NX_ * NY_;
  // The buffer is kept between calls, so after the first one no memory is allocated.
  values_.resize(plane);
  for (std::size_t k = 0; k < NZ_; ++k) {
    // With NX 3 and NY 2 a plane has 6 values, and the plane k = 2 starts at value 12.
    const double *from = time.C.data() + k * plane;
    for (std::size_t n = 0; n < plane; ++n) values_[n] = static_cast<float>(from[n]);
    // One time and one z plane, with the whole of y and x: NY_ * NX_ values, just what the buffer
    // holds.
    const std::size_t start[]{static_cast<std::size_t>(time.n), k, 0, 0};
    const std::size_t count[]{1, 1, NY_, NX_};
    file_.putBlock(concentration_, start, count, values_.data());
  }
}

// Writes the whole file in one call, since the curves are in memory already. job.curves must be
// present; exportJob tests it first.
void writeCurvesNetcdf(job::ReplacingFile &pending, const job::OpenedJob &job, const ExportOptions &options) {
  const RunInput &deck = job.deck;
  const Units &units = options.units;
  const job::Curves &curves = *job.curves;
  netcdf::NetcdfFile file{pending};
  // CF wants a coordinate variable to be strictly monotonic. When a time repeats or goes back, the
  // dimension is called "record" instead, which makes "time" an ordinary variable along it.
  const bool increasing = strictlyIncreasing(curves.T);
  // The count comes from the curves, and that many values are taken from XOBS, YOBS and ZOBS
  // below, so the deck must hold at least as many points, in the same order.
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
  // The station positions have names unlike any dimension, so readers find them through
  // "coordinates"; "time" has to be listed as well once its dimension is "record".
  const Attribute cAttributes[]{
      {"long_name", std::string{"concentration at the observation point"}},
      {"units", units.concentration},
      {"coordinates", std::string{increasing ? "station_x station_y station_z"
                                             : "time station_x station_y station_z"}}};

  const int station = file.defineVariable("station", NC_INT, {stationDim}, stationAttributes);
  const int x = file.defineVariable("station_x", NC_DOUBLE, {stationDim}, xAttributes);
  const int y = file.defineVariable("station_y", NC_DOUBLE, {stationDim}, yAttributes);
  const int z = file.defineVariable("station_z", NC_DOUBLE, {stationDim}, zAttributes);
  const int time = file.defineVariable("time", NC_DOUBLE, {timeDim}, timeAttributes(options.units, options.startDate));
  // Station comes first, so each curve lies in one piece; the flattening of curves.C below follows
  // this order.
  const int c = file.defineVariable("btc_concentration", NC_DOUBLE, {stationDim, timeDim}, cAttributes);

  std::vector<Attribute> attributes = fileAttributes(kExportProgram, deck, job.domain, units, readFrom({job.jobName + ".INP", job.jobName + ".OBS"}), job.evaluation);
  // Goes in second place, so the list from fileAttributes must not be empty.
  attributes.insert(attributes.begin() + 1, {"featureType", std::string{"timeSeries"}});
  file.putAttributes(NC_GLOBAL, attributes);
  file.endDefinitions();

  // Stations count from 1: station 1 is at XOBS[0], YOBS[0], ZOBS[0] and has the curve
  // curves.C[0].
  std::vector<int> numbers;
  for (std::size_t p = 1; p <= NOBS; ++p) numbers.push_back(static_cast<int>(p));
  file.putAll(station, numbers);
  file.putAll(x, std::span{deck.XOBS.data(), NOBS});
  file.putAll(y, std::span{deck.YOBS.data(), NOBS});
  file.putAll(z, std::span{deck.ZOBS.data(), NOBS});
  file.putAll(time, curves.T);
  // The curves are laid end to end: 2 points with 3 times give 6 values, the second point's
  // starting at index 3. Each curve must have as many values as curves.T, or all later ones would
  // shift.
  std::vector<double> values;
  for (const std::vector<double> &point : curves.C) values.insert(values.end(), point.begin(), point.end());
  file.putAll(c, values);
  // Closed before returning, so the file is finished by the time exportJob commits the outputs.
  file.close();
}

}  // namespace kolvex::exporter
