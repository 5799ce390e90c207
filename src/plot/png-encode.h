// A raster picture as a PNG file, made without a compression library: one
// palette index per pixel in stored (uncompressed) deflate blocks, so the file
// is about one byte per pixel; and base64 text for embedding it in a picture.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kolvex::plot {

// CRC-32 of PNG chunks (polynomial 0xEDB88320): crc32("IEND") = 0xAE426082.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
// Adler-32 of zlib streams: adler32("Wikipedia") = 0x11E60398.
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

struct Rgb {
  std::uint8_t r, g, b;
};

// A palette image: `pixels` holds width x height indices into `palette` (at
// most 256 colours), rows from the top. Example: a 1 x 1 image of a one-colour
// palette is an 85-byte file.
std::string encodePng(int width, int height, std::span<const Rgb> palette,
                      std::span<const std::uint8_t> pixels);

// Standard base64 with '=' padding: "Man" -> "TWFu", "M" -> "TQ==".
std::string base64(std::string_view bytes);

}  // namespace kolvex::plot
