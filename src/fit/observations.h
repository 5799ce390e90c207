// The measured concentrations a fit is made against: a CSV file with a
// header naming at least well,x,y,z,time,concentration (any order; other
// columns are carried into JOBID-fit.csv) and optionally weight (1/sigma of
// the observation).
//
//   well,x,y,z,time,concentration,weight
//   MW-1,50,0,2.5,100,0.0123,1
//   MW-1,50,0,2.5,200,<0.005,1      a non-detect: below the detection limit 0.005
//
// As analysts keep them, a file may give the sampling date instead of the
// time and the map position instead of x and y, converted with the job's
// settings file ([site] start-date, time-unit; origin, azimuth, crs and
// length-unit):
//
//   well,easting,northing,z,date,concentration
//   MW-1,500145.5,5400300,2.5,2018-06-23,0.0123
//   MW-1,500145.5,5400300,2.5,2018-09-30T14:30,<0.005
//
// The file is read by the companions' CSV reader (job/csv-reader.h): a
// byte-order mark, quoted fields and headers, CR LF are all taken. Every
// refusal is an ObservationError naming the file, line and column:
//   "site.csv:4:18: x \"0.0x1\" is not a number"
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <utility>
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
  // As the file gives them: the date and the map position when it gives
  // those, and every column the reader does not take, in file order.
  std::string date, easting, northing;
  std::vector<std::string> other;
};

// What a file's columns are beyond the model's: whether it gives dates and
// map positions, and the names of the other columns in file order.
struct ObservationColumns {
  bool date = false, map = false;
  std::vector<std::string> other;
};

// How dates and map positions become the model's time, x and y: the
// settings' start date and time unit, and the placement of the grid on the
// map (as the export places it: easting = E0 + scale (x sin A - y cos A),
// northing = N0 + scale (x cos A + y sin A), inverted). A file that needs
// one that the job lacks is refused with `noDates` or `noPlace`.
struct ObservationFrame {
  std::optional<std::string> startDate;  // YYYY-MM-DD, the deck's t = 0
  double secondsPerUnit = 86400;         // of the time unit; 0: a unit that takes no dates
  std::string timeUnit = "d";
  struct Place {
    double easting = 0, northing = 0;  // of x = 0, y = 0 [CRS unit]
    double sine = 0, cosine = 1;       // of the azimuth
    double scale = 1;                  // CRS units per deck length unit
  };
  std::optional<Place> place;
  std::string noDates = "dates need the settings file's start-date ([site] start-date)";
  std::string noPlace = "map positions need the settings file's origin, azimuth and crs ([site])";
};

// The model's x and y of a map position, and a date's time since the start
// date in the time unit (nothing for a text that is no date or time of
// day, YYYY-MM-DD or YYYY-MM-DDTHH:MM[:SS]).
std::pair<double, double> modelPosition(const ObservationFrame::Place &place, double easting, double northing);
std::optional<double> timeSinceStart(const ObservationFrame &frame, std::string_view date);

// Reads and checks the file: numbers written in full (the C locale), a
// concentration > 0 (an observed 0 must be written as a non-detect <DL,
// with DL > 0), a time > 0, a weight > 0, a well whose coordinates never
// change.
std::vector<Observation> readObservations(const std::filesystem::path &file, const ObservationFrame &frame = {},
                                          ObservationColumns *columns = nullptr);

// The same from text, `label` naming it in messages.
std::vector<Observation> parseObservations(const std::string &text, const std::string &label,
                                           const ObservationFrame &frame = {}, ObservationColumns *columns = nullptr);

}  // namespace kolvex::fit
