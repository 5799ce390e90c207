// A NetCDF-4 file written through the netCDF-C library: dimensions,
// variables and attributes defined from tables, then the data. A failure of
// the library ends the program at once (job::abandonOutputsAndExit): the
// temporaries are removed and one line names the file and the reason, the
// system's when the library met a full disk, a file size limit or a failed
// device ("plume.nc: cannot be written (No space left on device)"), else the
// library's own words ("NetCDF: HDF error"). Text attributes are written as
// valid UTF-8 (job::validUtf8).
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "job/replacing-file.h"

namespace kolvex::netcdf {

// One attribute: text, a double or a 32-bit integer, as the value's type.
struct Attribute {
  std::string name;
  std::variant<std::string, double, int> value;
};

class NetcdfFile {
 public:
  // Creates `file`'s temporary (ReplacingSet::reserve) as NetCDF-4 (HDF5)
  // without fill values: every value is written, and no _FillValue
  // attribute appears.
  explicit NetcdfFile(job::ReplacingFile &file);
  // A file still open here was not completed; the library is not called
  // again for it (the export then ends by _exit, which leaves it alone).
  ~NetcdfFile() = default;
  NetcdfFile(const NetcdfFile &) = delete;
  NetcdfFile &operator=(const NetcdfFile &) = delete;

  int defineDimension(std::string_view name, std::size_t length);
  // A variable of `type` (NC_FLOAT, NC_DOUBLE, NC_INT) over `dimensions`,
  // outermost first, stored contiguously, with `attributes` in their order.
  int defineVariable(std::string_view name, nc_type type, std::initializer_list<int> dimensions,
                     std::span<const Attribute> attributes);
  // Attributes of the file (NC_GLOBAL) or of a variable.
  void putAttributes(int varid, std::span<const Attribute> attributes);
  void endDefinitions();

  // A whole variable, in C order.
  void putAll(int varid, std::span<const double> values);
  void putAll(int varid, std::span<const int> values);
  // The block of `count` values at `start`, in C order.
  void putBlock(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                const float *values);
  void putBlock(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                const double *values);
  void putBlock(int varid, std::span<const std::size_t> start, std::span<const std::size_t> count,
                const int *values);

  // Completes the file; it may then be put in place.
  void close();

 private:
  void check(int status) const;

  std::string label_;
  int ncid_ = -1;
};

}  // namespace kolvex::netcdf
