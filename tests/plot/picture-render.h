// What the plotting tests share: running the plotting program with its
// argument, rendering SVG text with rsvg-convert and with headless Chromium,
// and finding where in the rendering an element's ink lies, by rendering the
// picture with and without the element and comparing pixels.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "plot/png-decode.h"
#include "support/test-support.h"

namespace kolvex::test::plot {

// A source 6 wide (y -3 to 3) from z 0 to 4, a grid that puts y = 0 and
// z = 2 low in their panels, so that a picture drawn upside down shows it.
// Curves at x = 10 and x = 40 on the centre line; one distribution at 60,
// when the front (x = 30) is many dispersion lengths short of x = 100.
// The grid has 41 x 21 x 11 nodes.
inline constexpr const char *kPlumeDeck =
    "Plot test: a plume low in y and z\n"
    "0.5\n2.0\n0.2\n0.02\n0.0\n10.0\n0.0\n1.0\n15\n10\n"
    "6.0\n0.0\n4.0\n50.0\n0.0\n"
    "2\n10.0 0.0 2.0\n40.0 0.0 2.0\n"
    "0.0 150.0 2.0\n"
    "1\n60.0\n"
    "0.0 100.0 2.5\n-10.0 40.0 2.5\n0.0 20.0 2.0\n";

// kolvex5i-plot of this build.
Program plotProgram();

// Runs `program` with `arguments` in `dir`; standard input is empty, standard
// output and standard error are files read back.
ProgramRun runWith(const Program &program, const std::vector<std::string> &arguments,
                   const std::filesystem::path &dir);

// Runs the built program on the deck `jobId`.INP of `dir`, with `options`
// before the JOBID when there are any (e.g. "--z-domain=finite"), and fails
// the calling test when the run does not end with status 0.
void runJob(const std::filesystem::path &dir, const std::string &jobId,
            const std::vector<std::string> &options = {});

// The SVG text rendered at its own size, or `zoom` times it; throws
// std::runtime_error when rsvg-convert refuses it (the message holds what
// rsvg-convert said).
Image render(const std::string &svg, int zoom = 1);

// The SVG text as headless Chromium shows it in a window of the picture's
// size, on a screen of `deviceScale` device pixels per picture pixel (the
// image is deviceScale times the picture's size); throws std::runtime_error
// when Chromium writes no screenshot. About a second per picture.
Image renderInChromium(const std::string &svg, int deviceScale = 1);

// The picture's canvas grown by `margin` on every side, its content where it
// was relative to the original frame: ink drawn outside the picture shows up.
std::string padded(const std::string &svg, int margin);

// The picture without the element whose id is `id` (with all it contains);
// throws std::runtime_error when there is no such element.
std::string without(const std::string &svg, std::string_view id);

// The PNG raster embedded as a data: URL in the element whose id is `id`,
// decoded.
Image embeddedRaster(const std::string &svg, std::string_view id);

// A numeric attribute of the element whose id is `id`, and any attribute's
// text as written (entities not decoded).
double attributeOf(const std::string &svg, std::string_view id, std::string_view name);
std::string textAttributeOf(const std::string &svg, std::string_view id, std::string_view name);

// The text of the <text> element whose id is `id`, with the five XML
// entities decoded: "concentration (mg/L)".
std::string textOf(const std::string &svg, std::string_view id);

struct Box {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive pixel bounds
  bool empty() const { return right < left; }
};

// Where the element `id` puts ink: the pixels that change when it is taken
// out, in the picture's own coordinates (they may reach beyond its frame).
struct Ink {
  Box box;
  std::vector<std::pair<int, int>> pixels;  // (x, y)
};
Ink inkOf(const std::string &svg, std::string_view id);

// The distance of two colours in RGB space, and a colour as "rgb(1, 2, 3)".
double distance(const Rgba &a, const Rgba &b);
std::string describe(const Rgba &c);

// The picture's size from its root element.
int widthOf(const std::string &svg);
int heightOf(const std::string &svg);

}  // namespace kolvex::test::plot
