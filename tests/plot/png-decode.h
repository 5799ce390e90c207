// Reading the PNG files a renderer writes, for checks on their pixels: the
// zlib stream inflated (stored, fixed and dynamic Huffman blocks), the row
// filters undone, every colour type of 8 bits per sample turned into RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::test::plot {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // rows from the top
  const Rgba &at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// The bytes of a zlib stream, inflated; throws std::runtime_error on a
// damaged stream.
std::string inflateZlib(std::string_view stream);

// Standard base64 text back to its bytes: "TWFu" -> "Man".
std::string base64Decoded(std::string_view text);

// A PNG file of bit depth 8, not interlaced; throws std::runtime_error for
// anything else.
Image decodePng(std::string_view file);

}  // namespace kolvex::test::plot
