// JOBID-mc.svg: the picture of a Monte Carlo study with a threshold, drawn
// with the plot companion's pieces and in its look.
#pragma once

#include <string>

#include "plot/job-pictures.h"
#include "uncertainty/study-results.h"

namespace kolvex::uncertainty {

// One complete SVG file as text:
//   - per observation point (none without points), a panel of concentration
//     against curve time on linear axes: the 5th-95th percentile band (pale),
//     the 25th-75th (darker), the median line and, with a threshold, the
//     threshold as a dashed horizontal line; one legend names them;
//   - with a threshold and a grid, per distribution time, the plan view at
//     z = Z[grid->planK] of the probability of exceedance (exceedPlan[n]),
//     a sharp cell per node on a linear 0-1 colour scale (exactly 0 a colour
//     of its own, 1 the scale's top colour), the source patch outlined and
//     the no-flux walls of the study's domain dashed where they cross it;
//     one colour bar beside the first map.
// Element ids for whoever reads the picture: point-N-band-outer and
// point-N-band-inner (polygons: the upper percentile forward in time, then
// the lower one back), point-N-median, point-N-threshold (a line),
// point-N-axes; map-N-image (the embedded raster, rows from the largest y),
// map-N-source, map-N-planes, map-N-axes; legend-bar-top (the top colour).
// Times, lengths and concentrations are labelled as the plot labels them
// (plot::timeAxisLabel, timeText, axisLabel): "time (d)", "x (m)", "at time
// 3652.5 d", with `picture.years` "time (years)" and "at 10 years
// (3652.5 d)"; the threshold is the study's, not picture.threshold.
std::string drawStudyPicture(const StudyResults &study, const plot::PictureOptions &picture = {});

// The picture's options for the study's files: their units and years.
plot::PictureOptions pictureOptionsOf(const StudyResults &study, const StudyFiles &files);

}  // namespace kolvex::uncertainty
