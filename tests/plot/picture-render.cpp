/*
 * Runs the plotting program for tests and turns SVG text into things a test can measure: pixels,
 * attribute values, decoded text and the ink of one element. The SVG is handled by plain string
 * search, not an XML parser, so the helpers rely on attributes written as a space, the name and a
 * double-quoted value. Lookups by id go through elementOf, whose character range the callers cut
 * out, search or decode. Pixels come from render, which runs rsvg-convert, or from
 * renderInChromium for a second engine. A missing element or a failed rendering throws, while
 * runJob reports through gtest assertions.
 */
#include "plot/picture-render.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <gtest/gtest.h>

namespace kolvex::test::plot {

namespace fs = std::filesystem;

namespace {

// Margin inkOf adds on each side, so that ink up to 300 pixels outside the canvas is still seen
// instead of clipped.
constexpr int kPadding = 300;

std::string rootTag(const std::string &svg) {
  std::size_t start = svg.find("<svg");
  std::size_t end = svg.find('>', start);
  if (start == std::string::npos || end == std::string::npos)
    throw std::runtime_error("no <svg> root element");
  return svg.substr(start, end - start + 1);
}

// The leading space in the key keeps a search for width from matching inside stroke-width.
std::string attributeText(std::string_view tag, std::string_view name) {
  std::string key = " " + std::string{name} + "=\"";
  std::size_t at = tag.find(key);
  if (at == std::string_view::npos) throw std::runtime_error("no attribute " + std::string{name});
  at += key.size();
  return std::string{tag.substr(at, tag.find('"', at) - at)};
}

// The tag must already carry the attribute: the value between its quotes is swapped, and no
// attribute is added.
void replaceAttribute(std::string &tag, std::string_view name, const std::string &value) {
  std::string key = " " + std::string{name} + "=\"";
  std::size_t at = tag.find(key) + key.size();
  tag.replace(at, tag.find('"', at) - at, value);
}

// The start and end (one past) of the element carrying `id`.
std::pair<std::size_t, std::size_t> elementOf(const std::string &svg, std::string_view id) {
  std::size_t attribute = svg.find(" id=\"" + std::string{id} + "\"");
  if (attribute == std::string::npos) throw std::runtime_error("no element with id " + std::string{id});
  std::size_t start = svg.rfind('<', attribute);
  std::size_t nameEnd = svg.find_first_of(" />", start + 1);
  std::string name = svg.substr(start + 1, nameEnd - start - 1);
  std::size_t tagEnd = svg.find('>', attribute);
  // A self-closing element has no content, so its range ends with its own tag.
  if (svg[tagEnd - 1] == '/') return {start, tagEnd + 1};
  // Elements of the same name may nest: count them to the matching close.
  int depth = 1;
  std::size_t at = tagEnd + 1;
  while (depth > 0) {
    std::size_t open = svg.find("<" + name, at), close = svg.find("</" + name + ">", at);
    if (close == std::string::npos) throw std::runtime_error("unclosed element " + name);
    if (open != std::string::npos && open < close) {
      std::size_t end = svg.find('>', open);
      // A self-closing element of the same name has no closing tag to wait for, so it leaves the
      // depth alone.
      if (svg[end - 1] != '/') ++depth;
      at = end + 1;
    } else {
      --depth;
      // The 3 covers the characters around the name in a closing tag: for g, "</g>" is 1 + 3 = 4
      // long.
      at = close + name.size() + 3;
    }
  }
  return {start, at};
}

}  // namespace

Program plotProgram() {
  Program program;
  program.path = KOLVEX_PLOT_PATH;
  program.emulator = KOLVEX_EMULATOR;
  return program;
}

// Works on a copy, so the caller's program keeps its own arguments. Only a failed start or a
// timeout throws; a nonzero exit status is returned for the test to judge.
ProgramRun runWith(const Program &program, const std::vector<std::string> &arguments,
                   const fs::path &dir) {
  Program withArguments = program;
  withArguments.arguments = arguments;
  const TimedRun timed = runProgramWithin(withArguments, dir, "", std::chrono::minutes(10));
  if (!timed.startError.empty()) throw std::runtime_error(timed.startError);
  if (timed.timedOut) throw std::runtime_error("the plotting program still ran after 10 minutes");
  return timed.run;
}

// Without options the job name is handed over as a line of text; with options it becomes the last
// argument. The ASSERT macros leave only this function, so a caller that must stop on failure has
// to check for it.
void runJob(const fs::path &dir, const std::string &jobId, const std::vector<std::string> &options) {
  if (options.empty()) {
    ProgramRun run = runProgram(dir, jobId + "\n");
    ASSERT_EQ(run.status, 0) << run.err;
    return;
  }
  Program program = builtProgram();
  program.arguments = options;
  program.arguments.push_back(jobId);
  const TimedRun timed = runProgramWithin(program, dir, "", std::chrono::minutes(5));
  ASSERT_EQ(timed.startError, "");
  ASSERT_EQ(timed.run.status, 0) << timed.run.err;
}

Image render(const std::string &svg, int zoom) {
  TempDir dir;
  writeFile(dir / "in.svg", svg);
  std::string command = std::string{KOLVEX_RSVG_CONVERT} + " --zoom " + std::to_string(zoom) + " " +
                        (dir / "in.svg").string() +
                        " -o " + (dir / "out.png").string() + " 2>" + (dir / "err").string();
  // The converter's error output was sent to a file in the temporary directory, so it must be read
  // before dir is destroyed.
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("rsvg-convert refuses the picture: " + readFile(dir / "err"));
  return decodePng(readFile(dir / "out.png"));
}

Image renderInChromium(const std::string &svg, int deviceScale) {
  TempDir dir;
  writeFile(dir / "in.svg", svg);
  Program chromium;
  chromium.path = KOLVEX_CHROMIUM;
  // Headless as root needs --no-sandbox; a fresh profile and no network
  // traffic of its own keep runs independent of each other and of the machine.
  chromium.arguments = {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic",
                        "--no-first-run", "--disable-background-networking",
                        "--disable-component-update", "--disable-sync", "--hide-scrollbars",
                        "--user-data-dir=" + (dir / "profile").string(),
                        "--force-device-scale-factor=" + std::to_string(deviceScale),
                        "--window-size=" + std::to_string(widthOf(svg)) + "," + std::to_string(heightOf(svg)),
                        "--screenshot=" + (dir / "out.png").string(),
                        "file://" + (dir / "in.svg").string()};
  const TimedRun run = runProgramWithin(chromium, dir.path(), "", std::chrono::minutes(2));
  // Success is judged by the screenshot, not by the exit status: a run that timed out after
  // writing it still counts.
  if (!fs::exists(dir / "out.png"))
    throw std::runtime_error("Chromium wrote no screenshot (status " + std::to_string(run.run.status) +
                             (run.timedOut ? ", timed out" : "") + "): " + run.startError + run.run.err);
  return decodePng(readFile(dir / "out.png"));
}

// Size and viewBox grow together, so the scale stays one unit per pixel for a picture whose
// viewBox was "0 0 width height". A 640 by 480 picture with margin 300 becomes 1240 by 1080 with
// viewBox "-300 -300 1240 1080", and its old origin lands on pixel (300, 300).
std::string padded(const std::string &svg, int margin) {
  std::string tag = rootTag(svg);
  int width = widthOf(svg), height = heightOf(svg);
  std::string grown = tag;
  replaceAttribute(grown, "width", std::to_string(width + 2 * margin));
  replaceAttribute(grown, "height", std::to_string(height + 2 * margin));
  replaceAttribute(grown, "viewBox", std::to_string(-margin) + " " + std::to_string(-margin) + " " +
                                         std::to_string(width + 2 * margin) + " " +
                                         std::to_string(height + 2 * margin));
  std::string out = svg;
  out.replace(out.find(tag), tag.size(), grown);
  return out;
}

std::string without(const std::string &svg, std::string_view id) {
  auto [start, end] = elementOf(svg, id);
  return svg.substr(0, start) + svg.substr(end);
}

// The marker is sought only within the element's range, so an image elsewhere in the picture is
// never taken by mistake.
Image embeddedRaster(const std::string &svg, std::string_view id) {
  auto [start, end] = elementOf(svg, id);
  const std::string_view element{svg.data() + start, end - start};
  const std::string_view marker = "data:image/png;base64,";
  const std::size_t at = element.find(marker);
  if (at == std::string_view::npos) throw std::runtime_error("no embedded PNG in " + std::string{id});
  const std::size_t from = at + marker.size();
  return decodePng(base64Decoded(element.substr(from, element.find('"', from) - from)));
}

double attributeOf(const std::string &svg, std::string_view id, std::string_view name) {
  auto [start, end] = elementOf(svg, id);
  // The view stops at the end of the opening tag, so an attribute of a child element cannot answer
  // for this one.
  std::string_view element{svg.data() + start, svg.find('>', start) - start + 1};
  return std::stod(attributeText(element, name));
}

std::string textAttributeOf(const std::string &svg, std::string_view id, std::string_view name) {
  auto [start, end] = elementOf(svg, id);
  std::string_view element{svg.data() + start, svg.find('>', start) - start + 1};
  return attributeText(element, name);
}

// Returns the content with the five named XML entities decoded; tags of child elements and numeric
// references stay as written.
std::string textOf(const std::string &svg, std::string_view id) {
  auto [start, end] = elementOf(svg, id);
  if (svg.compare(start, 5, "<text") != 0) throw std::runtime_error(std::string{id} + " is not a text element");
  const std::size_t from = svg.find('>', start) + 1;
  std::string raw = svg.substr(from, svg.rfind("</text>", end) - from);
  std::string text;
  const std::pair<std::string_view, char> kEntities[]{
      {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&amp;", '&'}};
  // One pass from left to right, never rescanning what was decoded: "&amp;lt;" gives "&" and then
  // the plain characters "lt;", so the result is "&lt;" and not "<".
  for (std::size_t i = 0; i < raw.size();) {
    bool entity = false;
    for (auto [name, c] : kEntities) {
      if (raw.compare(i, name.size(), name) == 0) {
        text += c;
        i += name.size();
        entity = true;
        break;
      }
    }
    if (!entity) text += raw[i++];
  }
  return text;
}

// Finds an element's ink by rendering the picture with and without it and keeping the pixels that
// differ. Parts hidden behind other elements, or of the same colour as what lies beneath,
// therefore do not count. If nothing differs, the pixel list stays empty.
Ink inkOf(const std::string &svg, std::string_view id) {
  Image with = render(padded(svg, kPadding));
  Image withoutIt = render(padded(without(svg, id), kPadding));
  if (with.width != withoutIt.width || with.height != withoutIt.height)
    throw std::runtime_error("the two renderings differ in size");
  Ink ink;
  for (int y = 0; y < with.height; ++y) {
    for (int x = 0; x < with.width; ++x) {
      const Rgba &a = with.at(x, y), &b = withoutIt.at(x, y);
      if (a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) continue;
      // Back to the coordinates of the unpadded picture: column 290 of the padded image becomes
      // -10, which is left of the canvas.
      int px = x - kPadding, py = y - kPadding;
      ink.pixels.emplace_back(px, py);
      if (ink.box.empty()) {
        // Right and bottom name the last inked pixel itself, not one past it: ink in columns 10 to
        // 14 gives left 10 and right 14.
        ink.box = {px, py, px, py};
      } else {
        ink.box.left = std::min(ink.box.left, px);
        ink.box.right = std::max(ink.box.right, px);
        ink.box.top = std::min(ink.box.top, py);
        ink.box.bottom = std::max(ink.box.bottom, py);
      }
    }
  }
  return ink;
}

// Straight-line distance in RGB, with alpha ignored: channel differences of 3, 4 and 0 give 5.
double distance(const Rgba &a, const Rgba &b) {
  return std::sqrt(std::pow(a.r - b.r, 2) + std::pow(a.g - b.g, 2) + std::pow(a.b - b.b, 2));
}

std::string describe(const Rgba &c) {
  return "rgb(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Reads the root tag only, and stoi drops any fraction or unit after the leading whole number.
int widthOf(const std::string &svg) { return std::stoi(attributeText(rootTag(svg), "width")); }
int heightOf(const std::string &svg) { return std::stoi(attributeText(rootTag(svg), "height")); }

}  // namespace kolvex::test::plot
