// The frame in which an observation file's dates and map positions become
// the model's times and coordinates: the job's settings file's [site].
#pragma once

#include "driver/job-settings.h"
#include "fit/observations.h"

namespace kolvex::fit {

// From the settings file (none: neither dates nor map positions). A value
// that does not check (a time unit that takes no dates, a CRS that PROJ
// does not know) makes the frame refuse the columns that need it, naming
// the file's place:
//   "site.toml:12:13: time-unit \"yr\": dates need times in d, h, min or s"
ObservationFrame observationFrameOf(const JobSettings *settings);

}  // namespace kolvex::fit
