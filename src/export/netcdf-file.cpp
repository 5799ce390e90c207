// The netCDF-C calls and their status codes, in one place.
#include "export/netcdf-file.h"

#include "export/export-error.h"

namespace kolvex::exporter {

// NC_CLOBBER is needed because PendingFile has already created an empty file under the temporary
// name. From here the object owns the open id until close() or the destructor gives it up.
NetcdfFile::NetcdfFile(const PendingFile &file) : label_(file.label()) {
  int ncid = -1;
  check(nc_create(file.temporaryPath().c_str(), NC_NETCDF4 | NC_CLOBBER, &ncid));
  ncid_ = ncid;
  int previous = 0;
  // Without prefilling, an element that is never put has no defined value, so callers must write
  // each variable in full.
  check(nc_set_fill(ncid_, NC_NOFILL, &previous));
}

NetcdfFile::~NetcdfFile() {
  // The id is negative once close() has run, so only a file left unfinished, as by an exception,
  // is aborted.
  if (ncid_ >= 0) nc_abort(ncid_);
}

void NetcdfFile::check(int status) const {
  if (status != NC_NOERR)
    throw ExportError(label_ + ": cannot be written (" + nc_strerror(status) + ")");
}

int NetcdfFile::defineDimension(std::string_view name, std::size_t length) {
  int dimid = -1;
  // A string_view need not end in a NUL, which the C call requires, hence the copy.
  check(nc_def_dim(ncid_, std::string{name}.c_str(), length, &dimid));
  return dimid;
}

int NetcdfFile::defineVariable(std::string_view name, nc_type type, std::initializer_list<int> dimensions,
                               std::span<const Attribute> attributes) {
  int varid = -1;
  check(nc_def_var(ncid_, std::string{name}.c_str(), type, static_cast<int>(dimensions.size()),
                   dimensions.begin(), &varid));
  // A scalar has no layout to choose. Contiguous storage requires fixed lengths, so the dimensions
  // cannot be NC_UNLIMITED.
  if (dimensions.size() > 0) check(nc_def_var_chunking(ncid_, varid, NC_CONTIGUOUS, nullptr));
  putAttributes(varid, attributes);
  return varid;
}

void NetcdfFile::putAttributes(int varid, std::span<const Attribute> attributes) {
  for (const Attribute &a : attributes) {
    const char *name = a.name.c_str();
    if (const std::string *text = std::get_if<std::string>(&a.value)) {
      check(nc_put_att_text(ncid_, varid, name, text->size(), text->data()));
    } else if (const double *number = std::get_if<double>(&a.value)) {
      check(nc_put_att_double(ncid_, varid, name, NC_DOUBLE, 1, number));
    } else {
      check(nc_put_att_int(ncid_, varid, name, NC_INT, 1, &std::get<int>(a.value)));
    }
  }
}

void NetcdfFile::endDefinitions() { check(nc_enddef(ncid_)); }

void NetcdfFile::putAll(int varid, std::span<const double> values) {
  // The library reads as many values as the variable's shape holds; a non-empty span must not be
  // shorter.
  if (!values.empty()) check(nc_put_var_double(ncid_, varid, values.data()));
}

void NetcdfFile::putAll(int varid, std::span<const int> values) {
  if (!values.empty()) check(nc_put_var_int(ncid_, varid, values.data()));
}

void NetcdfFile::putBlock(int varid, std::span<const std::size_t> start,
                          std::span<const std::size_t> count, const float *values) {
  check(nc_put_vara_float(ncid_, varid, start.data(), count.data(), values));
}

void NetcdfFile::close() {
  int ncid = ncid_;
  // Given up before the call, so that the destructor does not abort the same id when nc_close
  // fails and check() throws.
  ncid_ = -1;
  check(nc_close(ncid));
}

}  // namespace kolvex::exporter
