// The one failure that a user's input causes in the companion programs: a
// job file that is missing or does not read, a CSV, parameter file or deck
// value refused, told in one line that names the file and the line (or
// record, or column). Every program reports it as "<program>: <message>"
// with exit status 1.
#pragma once

#include <stdexcept>

namespace kolvex::job {

// what() is the whole message, e.g.
// "plume.OBS, line 7: columns 21-33 hold \"   1.2x3E+01\", not a number".
class UserError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The job reader's name for it.
using JobError = UserError;

}  // namespace kolvex::job
