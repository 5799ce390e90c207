// Reading the PNG files a renderer writes, and the ones the plotting program
// embeds, for checks on their pixels: every chunk's CRC checked, the image
// data inflated by zlib, the row filters undone, every colour type of 8 bits
// per sample turned into RGBA.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::test::plot {

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba &) const = default;
};

struct Image {
  int width = 0, height = 0;
  std::vector<Rgba> pixels;  // rows from the top
  const Rgba &at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

// Standard base64 text back to its bytes: "TWFu" -> "Man".
std::string base64Decoded(std::string_view text);

// A PNG file of bit depth 8, not interlaced; throws std::runtime_error for
// anything else, for a chunk whose CRC does not match and for image data
// that zlib cannot inflate to exactly the rows the header asks for.
Image decodePng(std::string_view file);

// The compression of the first deflate block of a PNG file's image data:
// 0 stored, 1 fixed Huffman codes, 2 dynamic Huffman codes.
int firstDeflateBlockType(std::string_view file);

}  // namespace kolvex::test::plot
