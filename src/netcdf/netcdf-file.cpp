// The netCDF-C calls and their status codes, in one place.
#include "netcdf/netcdf-file.h"

#include <cerrno>
#include <cstring>

#include "job/companion-process.h"
#include "job/valid-utf8.h"

namespace kolvex::netcdf {

namespace {

// What a failed call's errno says, when it is the system's word for a full
// disk or a failed device: netCDF reports such a failure as an HDF error,
// or at create as "Permission denied".
bool isWriteFailure(int errorNumber) {
  return errorNumber == ENOSPC || errorNumber == EDQUOT || errorNumber == EFBIG || errorNumber == EIO;
}

}  // namespace

NetcdfFile::NetcdfFile(job::ReplacingFile &file) : label_(file.target().string()) {
  int ncid = -1;
  // NC_NOCLOBBER: created exclusively, in the set's private directory.
  errno = 0;
  check(nc_create(file.libraryPath().c_str(), NC_NETCDF4 | NC_NOCLOBBER, &ncid));
  ncid_ = ncid;
  int previous = 0;
  check(nc_set_fill(ncid_, NC_NOFILL, &previous));
}

void NetcdfFile::check(int status) const {
  const int cause = errno;
  if (status == NC_NOERR) {
    errno = 0;  // so that the next failure's errno is its own
    return;
  }
  const std::string reason = isWriteFailure(cause) ? std::strerror(cause) : nc_strerror(status);
  // Neither closing nor aborting the file: after a failed write the library
  // may crash in either, or in its exit handler.
  job::abandonOutputsAndExit(label_ + ": cannot be written (" + reason + ")");
}

int NetcdfFile::defineDimension(std::string_view name, std::size_t length) {
  int dimid = -1;
  check(nc_def_dim(ncid_, std::string{name}.c_str(), length, &dimid));
  return dimid;
}

int NetcdfFile::defineVariable(std::string_view name, nc_type type, std::initializer_list<int> dimensions,
                               std::span<const Attribute> attributes) {
  int varid = -1;
  check(nc_def_var(ncid_, std::string{name}.c_str(), type, static_cast<int>(dimensions.size()),
                   dimensions.begin(), &varid));
  if (dimensions.size() > 0) check(nc_def_var_chunking(ncid_, varid, NC_CONTIGUOUS, nullptr));
  putAttributes(varid, attributes);
  return varid;
}

void NetcdfFile::putAttributes(int varid, std::span<const Attribute> attributes) {
  for (const Attribute &a : attributes) {
    const char *name = a.name.c_str();
    if (const std::string *text = std::get_if<std::string>(&a.value)) {
      const std::string utf8 = job::validUtf8(*text);
      check(nc_put_att_text(ncid_, varid, name, utf8.size(), utf8.data()));
    } else if (const double *number = std::get_if<double>(&a.value)) {
      check(nc_put_att_double(ncid_, varid, name, NC_DOUBLE, 1, number));
    } else {
      check(nc_put_att_int(ncid_, varid, name, NC_INT, 1, &std::get<int>(a.value)));
    }
  }
}

void NetcdfFile::endDefinitions() { check(nc_enddef(ncid_)); }

void NetcdfFile::putAll(int varid, std::span<const double> values) {
  if (!values.empty()) check(nc_put_var_double(ncid_, varid, values.data()));
}

void NetcdfFile::putAll(int varid, std::span<const int> values) {
  if (!values.empty()) check(nc_put_var_int(ncid_, varid, values.data()));
}

void NetcdfFile::putBlock(int varid, std::span<const std::size_t> start,
                          std::span<const std::size_t> count, const float *values) {
  check(nc_put_vara_float(ncid_, varid, start.data(), count.data(), values));
}

void NetcdfFile::putBlock(int varid, std::span<const std::size_t> start,
                          std::span<const std::size_t> count, const double *values) {
  check(nc_put_vara_double(ncid_, varid, start.data(), count.data(), values));
}

void NetcdfFile::putBlock(int varid, std::span<const std::size_t> start,
                          std::span<const std::size_t> count, const int *values) {
  check(nc_put_vara_int(ncid_, varid, start.data(), count.data(), values));
}

void NetcdfFile::close() {
  check(nc_close(ncid_));
  ncid_ = -1;
}

}  // namespace kolvex::netcdf
