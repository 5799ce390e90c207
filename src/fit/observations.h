// The measured concentrations a fit is made against: a CSV file with a
// header naming at least well,x,y,z,time,concentration (any order; other
// columns are ignored) and optionally weight (1/sigma of the observation).
//
//   well,x,y,z,time,concentration,weight
//   MW-1,50,0,2.5,100,0.0123,1
//   MW-1,50,0,2.5,200,<0.005,1      a non-detect: below the detection limit 0.005
//
// The file is read by the companions' CSV reader (job/csv-reader.h): a
// byte-order mark, quoted fields and headers, CR LF are all taken. Every
// refusal is an ObservationError naming the file, line and column:
//   "site.csv:4:18: x \"0.0x1\" is not a number"
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "job/job-error.h"

namespace kolvex::fit {

using ObservationError = job::UserError;

struct Observation {
  std::string well;
  double x = 0, y = 0, z = 0, time = 0;
  double value = 0;       // the concentration, or the detection limit of a non-detect
  bool censored = false;  // written "<DL"
  double weight = 1;      // 1/sigma
  std::size_t line = 0;   // of the file, for messages
};

// Reads and checks the file: numbers written in full (the C locale), a
// concentration > 0 (an observed 0 must be written as a non-detect <DL,
// with DL > 0), a time > 0, a weight > 0, a well whose coordinates never
// change.
std::vector<Observation> readObservations(const std::filesystem::path &file);

// The same from text, `label` naming it in messages.
std::vector<Observation> parseObservations(const std::string &text, const std::string &label);

}  // namespace kolvex::fit
