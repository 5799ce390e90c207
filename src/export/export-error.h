// The export companion's own failure: an output file that cannot be made,
// written or put in place, told in one line that names it.
#pragma once

#include <stdexcept>

namespace kolvex::exporter {

// what() is the whole message, e.g.
// "plume.nc: cannot be written (NetCDF: HDF error)".
class ExportError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kolvex::exporter
