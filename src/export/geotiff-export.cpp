// GDAL's C API, its GeoTIFF driver alone, and its error reports in one place.
#include "export/geotiff-export.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_frmts.h>
#include <ogr_srs_api.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "job/result-file-reading.h"
#include "netcdf/time-axis.h"

namespace kolvex::exporter {

namespace {

// The first failure GDAL reported since the last reset, with the errno of
// that moment: a failed write is followed by failed reads whose words would
// hide the cause.
struct FirstFailure {
  bool seen = false;
  int errorNumber = 0;
  std::string message;
};
FirstFailure firstFailure;  // GDAL calls its error handler without a context

void CPL_STDCALL recordFailure(CPLErr kind, CPLErrorNum, const char *message) {
  if (kind < CE_Failure || firstFailure.seen) return;
  firstFailure = {true, errno, message ? message : ""};
}

// GDAL is set up once per process: the GeoTIFF driver registered, its
// messages kept from standard error (the failures say them, naming the
// file), and no .aux.xml beside a file (it would be left in the private
// directory).
void startGdal() {
  static const bool started = [] {
    CPLSetErrorHandler(recordFailure);
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    GDALRegister_GTiff();
    return true;
  }();
  (void)started;
}

bool isWriteFailure(int errorNumber) {
  return errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG || errorNumber == EIO;
}

// Throws when a GDAL call failed (`ok` false) or reported a failure: the
// system's reason for a full disk or a file size limit, else GDAL's own
// words of its first failure.
void check(bool ok, const job::ReplacingFile &file) {
  const int cause = errno;
  if (ok && !firstFailure.seen) return;
  const int errorNumber = firstFailure.seen ? firstFailure.errorNumber : cause;
  if (isWriteFailure(errorNumber)) throw job::OutputError(file.failure(errorNumber));
  if (isWriteFailure(cause)) throw job::OutputError(file.failure(cause));
  const std::string said = firstFailure.message;
  throw job::OutputError(file.target().string() + ": cannot be written (" +
                         (said.empty() ? std::string{"GDAL failed"} : said) + ")");
}

}  // namespace

int planeIndex(const job::Grid &grid, std::optional<double> z, const std::string &deckName) {
  if (!z) return grid.planK;
  std::size_t best = 0;
  for (std::size_t k = 1; k < grid.Z.size(); ++k)
    if (std::fabs(grid.Z[k] - *z) < std::fabs(grid.Z[best] - *z)) best = k;
  if (!grid.Z.empty() && std::fabs(grid.Z[best] - *z) <= 1e-6 * grid.DZ) return static_cast<int>(best);
  throw job::JobError(deckName + ": no grid plane at z = " + job::exact(*z) + " (--plane): the planes run from z = " +
                      planeName(grid.Z.front(), grid.DZ) + " to " + planeName(grid.Z.back(), grid.DZ) + " by DZ " +
                      job::exact(grid.DZ));
}

std::string planeName(double z, double step) {
  char text[64];
  for (int digits = 1; digits < 17; ++digits) {
    const auto end = std::to_chars(text, text + sizeof text, z, std::chars_format::general, digits).ptr;
    double back = 0;
    std::from_chars(text, end, back);
    if (std::fabs(back - z) <= 1e-6 * step) return {text, end};
  }
  return job::exact(z);
}

GeotiffPlane::GeotiffPlane(const job::Grid &grid, const std::string &deckName, const std::string &jobId,
                           const Georeference &place, const job::Units &units, const std::string &startDate,
                           std::optional<double> plane)
    : grid_(grid), jobId_(jobId) {
  startGdal();
  k_ = static_cast<std::size_t>(planeIndex(grid_, plane, deckName));
  z_ = planeName(grid_.Z[k_], grid_.DZ);
  geotransform_ = geotransformOf(placementOf(place, units.length), grid_);
  wkt_ = place.crs.wkt;
  concentrationUnit_ = units.concentration;
  timeUnits_ = netcdf::timeAxisOf(units.time, startDate).units;
  lengthUnit_ = units.length;
}

std::string GeotiffPlane::fileName(double T, std::string_view kind) const {
  return jobId_ + std::string{kind} + "-" + job::exact(T) + "-z" + z_ + ".tif";
}

void GeotiffPlane::write(job::ReplacingFile &file, const job::NodeValues &time) {
  write(file, time.T, time.C, {"concentration", concentrationUnit_});
}

void GeotiffPlane::write(job::ReplacingFile &file, double T, std::span<const double> values,
                         const GeotiffBand &content) {
  written_.insert(T);
  const int NX = grid_.NX, NY = grid_.NY;
  GDALDriverH driver = GDALGetDriverByName("GTiff");
  firstFailure = {};
  errno = 0;
  check(driver != nullptr, file);
  // DEFLATE with the floating-point predictor: a plume's smooth planes
  // shrink to a fraction; no time stamp is written.
  char compress[] = "COMPRESS=DEFLATE", predictor[] = "PREDICTOR=3";
  char *creation[]{compress, predictor, nullptr};
  GDALDatasetH tiff = GDALCreate(driver, file.libraryPath().c_str(), NX, NY, 1, GDT_Float32, creation);
  check(tiff != nullptr, file);
  check(GDALSetGeoTransform(tiff, geotransform_.data()) == CE_None, file);
  OGRSpatialReferenceH crs = OSRNewSpatialReference(nullptr);
  std::vector<char> wkt(wkt_.begin(), wkt_.end());
  wkt.push_back('\0');
  char *text = wkt.data();
  const bool read = OSRImportFromWkt(crs, &text) == OGRERR_NONE;
  // Easting first, as the geotransform is, whatever the CRS's axis order.
  OSRSetAxisMappingStrategy(crs, OAMS_TRADITIONAL_GIS_ORDER);
  const bool set = read && GDALSetSpatialRef(tiff, crs) == CE_None;
  OSRDestroySpatialReference(crs);
  check(set, file);
  const std::string time = job::exact(T), z = job::exact(grid_.Z[k_]);
  check(GDALSetMetadataItem(tiff, "time", time.c_str(), nullptr) == CE_None, file);
  check(GDALSetMetadataItem(tiff, "time_units", timeUnits_.c_str(), nullptr) == CE_None, file);
  check(GDALSetMetadataItem(tiff, "z", z.c_str(), nullptr) == CE_None, file);
  check(GDALSetMetadataItem(tiff, "z_units", lengthUnit_.c_str(), nullptr) == CE_None, file);
  GDALRasterBandH band = GDALGetRasterBand(tiff, 1);
  GDALSetDescription(band, content.description.c_str());
  check(GDALSetRasterUnitType(band, content.unit.c_str()) == CE_None, file);

  // Values from .UCN are floats already, so the conversion is exact; values
  // from .ASC (and the study's statistics) become the nearest float, as in
  // JOBID.nc.
  const std::size_t nx = static_cast<std::size_t>(NX), ny = static_cast<std::size_t>(NY);
  std::vector<float> row(nx);
  for (std::size_t r = 0; r < ny; ++r) {
    const std::size_t j = ny - 1 - r;
    const double *from = values.data() + nx * (j + ny * k_);
    for (std::size_t i = 0; i < nx; ++i) row[i] = static_cast<float>(from[i]);
    check(GDALRasterIO(band, GF_Write, 0, static_cast<int>(r), NX, 1, row.data(), NX, 1, GDT_Float32, 0, 0) ==
              CE_None,
          file);
  }
  GDALFlushCache(tiff);
  check(true, file);
  // GDAL 3.6's GDALClose returns nothing: a failure is its last error.
  GDALClose(tiff);
  check(true, file);
}

}  // namespace kolvex::exporter
