// A raster picture as a PNG file compressed through zlib, and base64 text for
// embedding it in a picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kolvex::plot {

struct Rgb {
  std::uint8_t r, g, b;
};

// A palette image: `pixels` holds width x height indices into `palette` (at
// most 256 colours), rows from the top, deflated at zlib's best
// compression. Rows that repeat the row above (a raster scaled up by a whole
// factor) cost a few bytes each. Example: a 1 x 1 image of a one-colour
// palette is an 82-byte file.
std::string encodePng(int width, int height, std::span<const Rgb> palette,
                      std::span<const std::uint8_t> pixels);

// Standard base64 with '=' padding: "Man" -> "TWFu", "M" -> "TQ==".
std::string base64(std::string_view bytes);

}  // namespace kolvex::plot
