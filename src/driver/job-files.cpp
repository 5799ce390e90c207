/*
 * Cuts JOBID at its first blank to give the job's files their common base name.
 */
#include "driver/job-files.h"

namespace kolvex {

std::string baseName(std::string_view JOBID) {
  std::size_t blank = JOBID.find(' ');
  if (blank == std::string_view::npos) return {};
  return std::string{JOBID.substr(0, blank)};
}

}  // namespace kolvex
