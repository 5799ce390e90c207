// The fit's report and files.
#include "fit/fit-outputs.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "fit/fit-numbers.h"
#include "job/job-error.h"
#include "plot/svg-document.h"

namespace kolvex::fit {

namespace {

// Aligns to the right. Text already as wide as the column comes back whole, so a long number
// shifts its row instead of losing digits.
std::string padded(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// A missing value and a NaN or infinite one are treated alike: both print `why`.
std::string orWhy(const std::optional<double> &value, const std::string &why, int digits = 6) {
  return value && std::isfinite(*value) ? roundedText(*value, digits) : why;
}

// Leaves the CSV field empty for a missing or non-finite value, so that the tables hold no "nan"
// or "inf" from here.
std::string field(const std::optional<double> &value) {
  return value && std::isfinite(*value) ? digits17(*value) : std::string{};
}

// Quotes only where a comma, quote or line break would split the field, and doubles the quotes
// inside: a"b becomes "a""b".
std::string csvText(const std::string &text) {
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The bounded transforms dereference both limits, so a value with one of them must have low and
// high set.
std::string transformName(const FitValue &v) {
  switch (v.transform) {
    case Transform::kIdentity: return "as it is";
    case Transform::kLog: return "log";
    case Transform::kBounded: return "bounded " + shortestText(*v.low) + ".." + shortestText(*v.high);
    case Transform::kLogBounded: return "log, bounded " + shortestText(*v.low) + ".." + shortestText(*v.high);
  }
  return "";
}

}  // namespace

// result.values and both dimensions of result.correlation are indexed by the position in
// problem.values and must have its length and order.
std::string reportText(const FitProblem &problem, const FitResult &result) {
  std::string out;
  const std::size_t p = problem.values.size();
  out += "Fit of " + std::to_string(p) + " value" + (p == 1 ? "" : "s") + " to " + std::to_string(result.n) +
         " observations (" + std::to_string(result.censored) + " censored: non-detects)\n";
  out += std::string{"Residuals: "} + (problem.scale == Scale::kLog ? "of the logarithms (--scale=log)" : "of the concentrations (--scale=linear)") +
         "; model: " + (problem.setting.evaluation == Evaluation::kAccurate ? "accurate evaluation" : "the deck's Gauss rule") + "\n";
  out += std::string{"Status: "} + (result.converged ? "converged" : "NOT converged") + " (" + result.solverMessage + ")\n";
  out += "Starts: " + std::to_string(result.startsRun) + ", " + std::to_string(result.startsAtBest) +
         " reached the best objective" +
         (result.startsFailed ? ", " + std::to_string(result.startsFailed) + " could not be evaluated" : std::string{}) + "\n";
  // These two can change without being among the fitted values, so they are taken from the fitted
  // deck and not from the table's rows.
  if (keepsDispersivityRatios(problem.values))
    out += "ALPHATH and ALPHATV keep their deck ratios to ALPHAL: ALPHATH = " + roundedText(result.fitted.ALPHATH) +
           ", ALPHATV = " + roundedText(result.fitted.ALPHATV) + "\n";
  out += "\n";
  out += "value       estimate     std error    t-value   95 % interval                 transform\n";
  for (std::size_t k = 0; k < p; ++k) {
    const FitValue &v = problem.values[k];
    const ValueResult &r = result.values[k];
    std::string interval;
    // An interval is printed only with both ends present. Otherwise the row says whether the
    // estimate sits at a bound or the interval was not computed.
    if (r.ciLow && r.ciHigh) {
      interval = roundedText(*r.ciLow) + " .. " + roundedText(*r.ciHigh);
    } else {
      interval = !r.atBound.empty() ? "none: at its " + r.atBound + " bound" : "not computed (see below)";
    }
    std::string name = v.name;
    // Resizing would also cut a longer name. The longest names offered, ALPHATH and ALPHATV, have
    // 7 letters and so keep one space before the next column.
    name.resize(8, ' ');
    out += name + padded(roundedText(r.estimate, 7), 12) + "  " + padded(orWhy(r.stdError, "-", 4), 11) + "  " +
           padded(orWhy(r.tValue, "-", 4), 8) + "   " + interval;
    // Fills the interval column to 30 characters: "not computed (see below)" has 24 and gets 6
    // spaces. An interval of 30 or more still gets one, so it never runs into the transform.
    out += std::string(interval.size() < 30 ? 30 - interval.size() : 1, ' ') + transformName(v) + "\n";
  }
  out += "\nCorrelation matrix (of the transformed values):\n";
  // Eight spaces for the name column of the rows below; each heading is then 9 wide, like the
  // "%9.4f" and the "-" of the cells.
  out += "        ";
  for (const FitValue &v : problem.values) out += padded(v.name, 9);
  out += "\n";
  for (std::size_t a = 0; a < p; ++a) {
    std::string name = problem.values[a].name;
    name.resize(8, ' ');
    out += name;
    for (std::size_t b = 0; b < p; ++b) {
      const std::optional<double> &c = result.correlation[a][b];
      char buffer[32];
      if (c) {
        std::snprintf(buffer, sizeof buffer, "%9.4f", *c);
        out += buffer;
      } else {
        out += padded("-", 9);
      }
    }
    out += "\n";
  }
  out += "\n";
  out += "Weighted sum of squares: " + roundedText(result.ssr, 8) + "\n";
  out += "RMSE: " + orWhy(result.rmse, "not computed") + "\n";
  out += "r^2: " + orWhy(result.rSquared, "not computed (see below)") + "\n";
  out += "AIC: " + orWhy(result.aic, "not computed (see below)") + "\n";
  out += "s^2: " + orWhy(result.s2, "not computed (see below)") + "\n";
  out += "Observations: " + std::to_string(result.n) + " (" + std::to_string(result.censored) +
         " censored), values fitted: " + std::to_string(p) + ", iterations: " + std::to_string(result.iterations) +
         ", model evaluations: " + std::to_string(result.evaluations) + "\n";
  if (result.floored)
    out += "Model values below 1e-30 CO, taken as 1e-30 CO: " + std::to_string(result.floored) + "\n";
  if (result.conditionNumber)
    out += "Condition number of the scaled Jacobian: " + roundedText(*result.conditionNumber, 3) + "\n";
  for (const std::string &note : result.notes) out += "Note: " + note + "\n";
  // The entries marked "see below" refer the reader to this part, so it stays at the end of the
  // report.
  if (result.warnings.empty()) {
    out += "\nNo warnings.\n";
  } else {
    out += "\n";
    for (const std::string &warning : result.warnings) out += "Warning: " + warning + "\n";
  }
  return out;
}

// Serves both modes: run() passes the plain model values for --evaluate and the fit's own for a
// fit. simulated[i] belongs to observations[i], and each observation's `other` must have as many
// entries as columns.other, or its row no longer matches the heading.
std::string observationsCsv(std::span<const Observation> observations, std::span<const double> simulated, Scale scale,
                            double CO, const ObservationColumns &columns) {
  std::string out = "well,x,y,z,time,observed,censored,simulated,residual,weighted_residual";
  if (columns.date) out += ",date";
  if (columns.map) out += ",easting,northing";
  for (const std::string &name : columns.other) out += "," + csvText(name);
  out += "\n";
  for (std::size_t i = 0; i < observations.size(); ++i) {
    const Observation &o = observations[i];
    // residualOf gives the weighted residual, and the plain one is recovered below by dividing by
    // the weight: 0.5 at weight 2 is written as 0.25. The weight must therefore not be zero.
    const double weighted = residualOf(o, simulated[i], scale, CO);
    out += csvText(o.well) + "," + digits17(o.x) + "," + digits17(o.y) + "," + digits17(o.z) + "," + digits17(o.time) +
           "," + digits17(o.value) + "," + (o.censored ? "1" : "0") + "," + digits17(simulated[i]) + "," +
           digits17(weighted / o.weight) + "," + digits17(weighted);
    // As the file gives them.
    if (columns.date) out += "," + csvText(o.date);
    if (columns.map) out += "," + csvText(o.easting) + "," + csvText(o.northing);
    for (const std::string &value : o.other) out += "," + csvText(value);
    out += "\n";
  }
  return out;
}

// A limit or interval end that does not exist is an empty field, while at_bound always has text:
// "no" or the name of the bound.
std::string parametersCsv(const FitProblem &problem, const FitResult &result) {
  std::string out = "name,estimate,std_error,ci_low,ci_high,start,low,high,at_bound\n";
  for (std::size_t k = 0; k < problem.values.size(); ++k) {
    const FitValue &v = problem.values[k];
    const ValueResult &r = result.values[k];
    out += v.name + "," + digits17(r.estimate) + "," + field(r.stdError) + "," + field(r.ciLow) + "," +
           field(r.ciHigh) + "," + digits17(v.start) + "," + field(v.low) + "," + field(v.high) + "," +
           (r.atBound.empty() ? "no" : r.atBound) + "\n";
  }
  return out;
}

std::string fittedDeckText(const std::string &deckText, const RunInput &fitted) {
  // The deck's value lines (the title is line 1).
  const std::map<std::size_t, double> lines{{2, fitted.V},   {3, fitted.ALPHAL}, {4, fitted.ALPHATH},
                                            {5, fitted.ALPHATV}, {6, fitted.DE},  {8, fitted.LAMBDA},
                                            {9, fitted.R},   {12, fitted.W},     {13, fitted.Z1},
                                            {14, fitted.Z2}, {15, fitted.CO},    {16, fitted.GAMMA}};
  std::string out;
  std::size_t at = 0, number = 0;
  while (at < deckText.size()) {
    std::size_t end = deckText.find('\n', at);
    // The piece includes its newline, and a last line without one ends with the text. `at`
    // therefore always moves forward and the loop ends.
    end = end == std::string::npos ? deckText.size() : end + 1;
    std::string line = deckText.substr(at, end - at);
    ++number;
    auto it = lines.find(number);
    if (it != lines.end()) {
      std::size_t b = line.find_first_not_of(" \t");
      // The item ends at a blank, comma, slash or line end. In "0.5  V" it is the first three
      // characters, so a fitted 0.25 gives "0.25  V".
      std::size_t e = b == std::string::npos ? b : line.find_first_of(" \t,/\r\n", b);
      // An empty line that has its newline is found by e == b, since the newline is both the first
      // non-blank and a delimiter; so is a line starting with a comma or slash. The npos test is
      // for blanks at the end of the text.
      if (b == std::string::npos || e == b)
        throw job::UserError("line " + std::to_string(number) + " of the deck holds no value to replace");
      if (e == std::string::npos) e = line.size();
      line.replace(b, e - b, shortestText(it->second));
    }
    out += line;
    at = end;
  }
  return out;
}

namespace {

// Maps a value to a drawing position between `from` (at lo) and `to` (at hi). lo and hi must
// differ, and with `log` set they and the value must be positive. Values outside the range land
// outside the frame; callers limit them where that matters.
struct Axis {
  double lo = 0, hi = 1;
  bool log = false;
  double at(double v, double from, double to) const {
    // On a log axis from 0.01 to 100 the value 1 gives (0 + 2) / (2 + 2) = 0.5, the middle.
    const double f = log ? (std::log10(v) - std::log10(lo)) / (std::log10(hi) - std::log10(lo)) : (v - lo) / (hi - lo);
    return from + (to - from) * f;
  }
};

// Picks the scale from the data. Non-finite values are ignored, and a log axis is used only where
// it is allowed and the largest value is at least 100 times the smallest positive one.
Axis axisOver(std::vector<double> values, bool allowLog) {
  Axis axis;
  double lo = INFINITY, hi = -INFINITY, positiveLo = INFINITY;
  for (double v : values) {
    if (!std::isfinite(v)) continue;
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    if (v > 0) positiveLo = std::min(positiveLo, v);
  }
  // Nothing finite was given; the linear branch below then makes an axis from 0 to 1.05.
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  // The test for a positive value comes first, so the division never sees the infinite start
  // value. The range is widened to whole decades: 0.03 to 50 becomes 0.01 to 100.
  if (allowLog && positiveLo < INFINITY && hi / positiveLo >= 100) {
    axis.log = true;
    axis.lo = std::pow(10, std::floor(std::log10(positiveLo)));
    axis.hi = std::pow(10, std::ceil(std::log10(hi)));
    if (axis.hi <= axis.lo) axis.hi = axis.lo * 10;
    return axis;
  }
  // A linear axis includes zero even when all values lie above it, with 5 % of room at the top: 4
  // to 20 gives 0 to 21. All zeros give 0 to 1, since an axis without length would make at()
  // divide by zero.
  axis.lo = std::min(lo, 0.0);
  axis.hi = hi > axis.lo ? hi * 1.05 : axis.lo + 1;
  return axis;
}

std::string num(double v) { return roundedText(v, 6); }

// The title and the labels lie outside the box, up to 45 to the left and 30 below, so the margins
// and gaps in fitPicture must leave room for them. They are escaped because titles carry well
// names from the observation file.
std::string frame(double x, double y, double w, double h, const Axis &ax, const Axis &ay, const std::string &title,
                  const std::string &xLabel, const std::string &yLabel) {
  std::string s = "<rect x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(w) + "\" height=\"" + num(h) +
                  "\" fill=\"none\" stroke=\"#444\"/>\n";
  s += "<text x=\"" + num(x + w / 2) + "\" y=\"" + num(y - 6) + "\" text-anchor=\"middle\" font-size=\"13\">" +
       plot::xmlEscape(title) + "</text>\n";
  s += "<text x=\"" + num(x + w / 2) + "\" y=\"" + num(y + h + 30) + "\" text-anchor=\"middle\" font-size=\"11\">" +
       plot::xmlEscape(xLabel) + "</text>\n";
  // The rotation is about the label's own anchor point, so the text turns in place.
  s += "<text x=\"" + num(x - 45) + "\" y=\"" + num(y + h / 2) + "\" text-anchor=\"middle\" font-size=\"11\" transform=\"rotate(-90 " +
       num(x - 45) + " " + num(y + h / 2) + ")\">" + plot::xmlEscape(yLabel) + "</text>\n";
  // Only the two ends of each axis get a number. For y the bottom edge is passed as `from`,
  // because SVG's y grows downwards.
  for (int k = 0; k <= 1; ++k) {
    const double vx = k ? ax.hi : ax.lo, vy = k ? ay.hi : ay.lo;
    s += "<text x=\"" + num(ax.at(vx, x, x + w)) + "\" y=\"" + num(y + h + 14) +
         "\" text-anchor=\"middle\" font-size=\"10\">" + roundedText(vx, 3) + "</text>\n";
    s += "<text x=\"" + num(x - 4) + "\" y=\"" + num(ay.at(vy, y + h, y) + 3) + "\" text-anchor=\"end\" font-size=\"10\">" +
         roundedText(vy, 3) + "</text>\n";
  }
  return s;
}

}  // namespace

// Draws a panel per well, two to a row, and below them one square plot of all observations against
// the model. The model is evaluated again here for the curves, with the fitted deck and the
// setting of the fit.
std::string fitPicture(const FitProblem &problem, const FitResult &result) {
  // The wells in the order they first appear.
  std::vector<std::string> wells;
  for (const Observation &o : problem.observations)
    if (std::find(wells.begin(), wells.end(), o.well) == wells.end()) wells.push_back(o.well);
  const double panelW = 360, panelH = 200, marginL = 70, marginT = 40, gapX = 90, gapY = 80;
  // Rounds up, so that 5 wells take 3 rows.
  const std::size_t columns = 2, rows = (wells.size() + columns - 1) / columns;
  const double width = marginL + columns * (panelW + gapX);
  const double oneToOneTop = marginT + static_cast<double>(rows) * (panelH + gapY);
  // The lower plot is 320 high; the remaining 100 hold its labels and the bottom margin.
  const double height = oneToOneTop + 360 + 60;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    num(width) + "\" height=\"" + num(height) + "\" viewBox=\"0 0 " + num(width) + " " + num(height) +
                    "\" font-family=\"sans-serif\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  const bool logScale = problem.scale == Scale::kLog;
  for (std::size_t w = 0; w < wells.size(); ++w) {
    std::vector<Observation> points;
    for (const Observation &o : problem.observations)
      if (o.well == wells[w]) points.push_back(o);
    double tMax = 0;
    for (const Observation &o : points) tMax = std::max(tMax, o.time);
    // The fitted curve at 120 times up to the last observation.
    std::vector<Observation> curve;
    // Starts at 1, so the model is not asked for time 0, and k = 120 falls exactly on the last
    // observation.
    for (int k = 1; k <= 120; ++k) {
      // Copying the first observation gives the curve its well name and place, so the curve is
      // drawn for that one point even if the well's rows differ in x, y or z.
      Observation c = points.front();
      c.time = tMax * k / 120.0;
      c.censored = false;
      curve.push_back(c);
    }
    std::vector<double> simulated(curve.size());
    simulate(result.fitted, problem.setting, curve, simulated);
    std::vector<double> ys;
    for (const Observation &o : points) ys.push_back(o.value);
    double peak = 0;
    for (double v : simulated) peak = std::max(peak, v);
    // On the log scale, model values up to a millionth of the peak do not count for the axis; the
    // tiny concentrations before arrival would otherwise stretch it over many decades. With a peak
    // of 5 the cut is at 5e-6. Observations always count.
    for (double v : simulated)
      if (!logScale || v > peak * 1e-6) ys.push_back(v);
    Axis ax;
    ax.lo = 0;
    // Keeps the axis from having no length when the latest time is 0.
    ax.hi = tMax > 0 ? tMax : 1;
    // A log fit can still get a linear axis when the values span less than a factor of 100, so the
    // drawing below asks ay.log and not logScale.
    const Axis ay = axisOver(ys, logScale);
    // Wells fill the rows from left to right: index 3 is in column 1 of row 1, at x0 = 70 + 450 =
    // 520 and y0 = 40 + 280 = 320.
    const double x0 = marginL + static_cast<double>(w % columns) * (panelW + gapX);
    const double y0 = marginT + static_cast<double>(w / columns) * (panelH + gapY);
    svg += frame(x0, y0, panelW, panelH, ax, ay, "well " + wells[w], "time", "concentration");
    std::string path;
    for (std::size_t k = 0; k < curve.size(); ++k) {
      const double v = simulated[k];
      // Written as a negation so that a NaN is skipped too. On a log axis this also keeps zero and
      // negative values away from the logarithm.
      if (ay.log && !(v >= ay.lo)) continue;
      // The path begins with "M" at the first point actually drawn, whichever that is, so skipped
      // early points do no harm.
      path += (path.empty() ? "M" : " L") + num(ax.at(curve[k].time, x0, x0 + panelW)) + " " +
              num(ay.at(std::min(v, ay.hi), y0 + panelH, y0));
    }
    if (!path.empty()) svg += "<path d=\"" + path + "\" fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\"/>\n";
    for (const Observation &o : points) {
      const double cx = ax.at(o.time, x0, x0 + panelW), cy = ay.at(o.value, y0 + panelH, y0);
      // A non-detect is a triangle pointing down at its limit, as the concentration itself lies
      // somewhere below.
      if (o.censored) {
        svg += "<path d=\"M" + num(cx - 4) + " " + num(cy - 3) + " L" + num(cx + 4) + " " + num(cy - 3) + " L" + num(cx) +
               " " + num(cy + 4) + " Z\" fill=\"none\" stroke=\"#b02020\"><title>non-detect &lt;" + num(o.value) +
               "</title></path>\n";
      } else {
        svg += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"3\" fill=\"#222\"/>\n";
      }
    }
  }
  // Observed against simulated.
  // The axes span the observations and the model values within a factor
  // of 100 below the smallest of them; a model value further below is drawn
  // at the axis' start.
  std::vector<double> all;
  double smallest = INFINITY;
  for (const Observation &o : problem.observations) {
    all.push_back(o.value);
    smallest = std::min(smallest, o.value);
  }
  for (double s : result.simulated)
    if (s >= smallest / 100) all.push_back(s);
  // One axis serves both directions, which is what makes the dashed diagonal the line where model
  // and observation agree.
  const Axis a = axisOver(all, true);
  const double x0 = marginL, y0 = oneToOneTop, size = 320;
  svg += frame(x0, y0, size, size, a, a, "observed against simulated (non-detects: triangles at the limit)",
               "simulated", "observed");
  svg += "<line x1=\"" + num(x0) + "\" y1=\"" + num(y0 + size) + "\" x2=\"" + num(x0 + size) + "\" y2=\"" + num(y0) +
         "\" stroke=\"#888\" stroke-dasharray=\"4 3\"/>\n";
  for (std::size_t i = 0; i < problem.observations.size(); ++i) {
    const Observation &o = problem.observations[i];
    double s = result.simulated[i];
    // The negated test catches a NaN as well, and a zero is raised to the axis' start before a log
    // axis takes its logarithm.
    if (!(s >= a.lo)) s = a.lo;
    const double cx = a.at(std::min(s, a.hi), x0, x0 + size), cy = a.at(o.value, y0 + size, y0);
    if (o.censored) {
      svg += "<path d=\"M" + num(cx - 4) + " " + num(cy - 3) + " L" + num(cx + 4) + " " + num(cy - 3) + " L" + num(cx) +
             " " + num(cy + 4) + " Z\" fill=\"none\" stroke=\"#b02020\"/>\n";
    } else {
      svg += "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"2.5\" fill=\"#222\"/>\n";
    }
  }
  svg += "</svg>\n";
  return svg;
}

}  // namespace kolvex::fit
