// The pictures of a job, each a complete SVG file as text: the breakthrough
// curves, and one plume picture per distribution time.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "plot/colour-scale.h"
#include "job/job-results.h"

namespace kolvex::plot {

// The finished job as the shared job reader gives it.
using job::Curves;
using job::Distribution;
using job::Grid;
using job::JobError;
using job::JobResults;

// Concentration against time, one curve per observation point, the points'
// deck coordinates in the legend; linear axes, and below them a second panel
// with a logarithmic concentration axis when the positive values span more
// than three orders of magnitude. Needs job.curves.
std::string drawCurvePicture(const JobResults &job);

// Distribution `n` (0-based) as a plan view of the node plane nearest the
// middle of the source and a vertical section along the row nearest y = 0,
// coloured on `scale`, with the source patch outlined and the no-flux planes
// of the job's domain that cross a view drawn as dashed lines (the walls in
// the plan view, z = 0 and THICK in the section). One scale for all
// times of a job keeps their colours comparable:
//   LogColourScale scale = plumeScale(job);
//   for (n ...) drawPlumePicture(job, n, scale);
std::string drawPlumePicture(const JobResults &job, std::size_t n, const LogColourScale &scale);
LogColourScale plumeScale(const JobResults &job);

// The title line of the deck without its trailing blanks.
std::string deckTitle(const RunInput &deck);

// Text for a box `width` wide: an attribute list that squeezes the text into
// the box when a rough estimate of its length at `fontSize` says it overflows.
bool textOverflows(std::string_view text, double fontSize, double width);

}  // namespace kolvex::plot
