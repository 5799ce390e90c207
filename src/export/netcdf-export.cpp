// The two NetCDF files' dimensions, variables and attributes as tables; the
// names and attributes are what CF-aware readers (xarray, GDAL, Panoply) look
// for: axis and positive on coordinates, featureType and cf_role for the
// time series.
#include "export/netcdf-export.h"

#include <span>
#include <string>

#include "export/file-attributes.h"
#include "export/georeference.h"
#include "export/grid-coordinates.h"
#include "export/time-axis.h"
#include "export/unit-check.h"
#include "job/result-file-reading.h"

namespace kolvex::exporter {

namespace {

std::string readFrom(std::initializer_list<std::filesystem::path> files) {
  std::string text;
  for (const std::filesystem::path &f : files) text += (text.empty() ? "" : ", ") + f.filename().string();
  return text;
}


// How the nodes were placed, in the easting's and northing's comment.
std::string placementComment(const Georeference &place, const Placement &placement, const Units &units) {
  const std::string s = job::exact(placement.scale);
  return "The map position of the node (x, y): the source's centre (x = 0, y = 0) at (" +
         job::exact(place.easting) + ", " + job::exact(place.northing) + ") " + place.crs.unit +
         " in " + place.crs.id + ", the flow (+x) at azimuth A = " + job::exact(place.azimuth) +
         " degrees clockwise from grid north, +y 90 degrees counter-clockwise from it; with s = " + s + " " +
         place.crs.unit + " per " + units.length + ", easting = " + job::exact(place.easting) +
         " + s (x sin A - y cos A), northing = " + job::exact(place.northing) + " + s (x cos A + y sin A).";
}

}  // namespace

GridNetcdf::GridNetcdf(job::ReplacingFile &pending, const job::OpenedJob &job, const ExportOptions &options)
    : file_(pending),
      NX_(static_cast<std::size_t>(job.grid.NX)),
      NY_(static_cast<std::size_t>(job.grid.NY)),
      NZ_(static_cast<std::size_t>(job.grid.NZ)) {
  const RunInput &deck = job.deck;
  const job::Grid &grid = job.grid;
  const Units &units = options.units;
  const std::span<const double> times{deck.TIMES.data(), static_cast<std::size_t>(deck.NTIMES)};
  const GridCoordinates c = defineGridCoordinates(file_, grid, times, units, options.startDate);
  const bool increasing = c.increasing;
  const int timeDim = c.timeDim, zDim = c.zDim, yDim = c.yDim, xDim = c.xDim;
  std::vector<Attribute> cAttributes{
      {"long_name", std::string{"concentration"}},
      {"units", units.concentration}};
  std::string coordinates = increasing ? "" : "time";
  if (options.place) {
    coordinates += coordinates.empty() ? "easting northing" : " easting northing";
    cAttributes.push_back({"grid_mapping", std::string{"crs: easting northing"}});
  }
  if (!coordinates.empty()) cAttributes.push_back({"coordinates", coordinates});

  concentration_ = file_.defineVariable("concentration", NC_FLOAT, {timeDim, zDim, yDim, xDim}, cAttributes);
  int easting = -1, northing = -1, crs = -1;
  std::vector<double> eastings, northings;
  if (options.place) {
    const Georeference &place = *options.place;
    const Placement placement{place.easting, place.northing, place.azimuth,
                              metresPer(units.length) / place.crs.metresPerUnit};
    const std::string how = placementComment(place, placement, units);
    const Attribute eastingAttributes[]{{"standard_name", std::string{"projection_x_coordinate"}},
                                        {"long_name", std::string{"easting of the node"}},
                                        {"units", place.crs.unit},
                                        {"comment", how}};
    const Attribute northingAttributes[]{{"standard_name", std::string{"projection_y_coordinate"}},
                                         {"long_name", std::string{"northing of the node"}},
                                         {"units", place.crs.unit},
                                         {"comment", how}};
    const Attribute crsAttributes[]{{"long_name", place.crs.id + ", " + place.crs.name},
                                    {"crs_wkt", place.crs.wkt}};
    easting = file_.defineVariable("easting", NC_DOUBLE, {yDim, xDim}, eastingAttributes);
    northing = file_.defineVariable("northing", NC_DOUBLE, {yDim, xDim}, northingAttributes);
    crs = file_.defineVariable("crs", NC_INT, {}, crsAttributes);
    // easting(y, x): x fastest, as the concentrations.
    for (double Y : grid.Y)
      for (double X : grid.X) {
        const MapPoint at = mapPosition(placement, X, Y);
        eastings.push_back(at.easting);
        northings.push_back(at.northing);
      }
  }

  std::string files = job.gridDescription
                          ? readFrom({job.jobName + ".INP", job.distributions->path, *job.gridDescription})
                          : readFrom({job.jobName + ".INP", job.distributions->path});
  file_.putAttributes(NC_GLOBAL, fileAttributes(deck, job.domain, units, files, job.evaluation));
  file_.endDefinitions();
  putGridCoordinates(file_, c, grid, times);
  if (options.place) {
    file_.putAll(easting, eastings);
    file_.putAll(northing, northings);
    const int none[]{0};
    file_.putAll(crs, none);
  }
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

void writeCurvesNetcdf(job::ReplacingFile &pending, const job::OpenedJob &job, const ExportOptions &options) {
  const RunInput &deck = job.deck;
  const Units &units = options.units;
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
  const int c = file.defineVariable("btc_concentration", NC_DOUBLE, {stationDim, timeDim}, cAttributes);

  std::vector<Attribute> attributes = fileAttributes(deck, job.domain, units, readFrom({job.jobName + ".INP", job.jobName + ".OBS"}), job.evaluation);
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
