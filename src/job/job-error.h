// The one failure of the companion programs' job reader: a job file that is
// missing or does not read, told in one line that names the file and the line
// or record.
#pragma once

#include <stdexcept>

namespace kolvex::job {

// what() is the whole message, e.g.
// "plume.OBS, line 7: columns 21-33 hold \"   1.2x3E+01\", not a number".
class JobError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kolvex::job
