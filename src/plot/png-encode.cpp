// PNG chunks around a zlib stream; base64.
#include "plot/png-encode.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace kolvex::plot {

namespace {

void putBigEndian(std::string &out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Length, type, data, and the CRC-32 of type and data.
void putChunk(std::string &out, std::string_view type, std::string_view data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  uLong crc = crc32(0L, Z_NULL, 0);
  crc = crc32(crc, reinterpret_cast<const Bytef *>(type.data()), static_cast<uInt>(type.size()));
  // zlib reads a null buffer as "give the initial value": IEND's empty data
  // must not reach it.
  if (!data.empty()) crc = crc32_z(crc, reinterpret_cast<const Bytef *>(data.data()), data.size());
  out += type;
  out += data;
  putBigEndian(out, static_cast<std::uint32_t>(crc));
}

std::string deflated(const std::string &raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string out(size, '\0');
  const int status = compress2(reinterpret_cast<Bytef *>(out.data()), &size,
                               reinterpret_cast<const Bytef *>(raw.data()),
                               static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION);
  // compressBound leaves room for any input; only a lack of memory fails here.
  if (status != Z_OK) throw std::runtime_error("zlib cannot compress the picture's raster");
  out.resize(size);
  return out;
}

}  // namespace

std::string encodePng(int width, int height, std::span<const Rgb> palette,
                      std::span<const std::uint8_t> pixels) {
  // Each row starts with its filter type: 0 (none), since palette indices are
  // labels, not intensities, and differences between them predict nothing;
  // but 2 (up) for a row that repeats the row above, which then deflates as
  // a run of zeros (a tenth smaller pictures of small grids than matches of
  // the whole row).
  std::string raw;
  const std::size_t rowBytes = static_cast<std::size_t>(width);
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    const char *line = reinterpret_cast<const char *>(pixels.data()) + static_cast<std::size_t>(row) * rowBytes;
    if (row > 0 && std::equal(line, line + rowBytes, line - rowBytes)) {
      raw += '\2';
      raw.append(rowBytes, '\0');
    } else {
      raw += '\0';
      raw.append(line, rowBytes);
    }
  }

  std::string header;
  putBigEndian(header, static_cast<std::uint32_t>(width));
  putBigEndian(header, static_cast<std::uint32_t>(height));
  header += std::string{"\x08\x03\x00\x00\x00", 5};  // 8-bit palette indices, no interlace
  std::string colours;
  for (Rgb c : palette) {
    colours += static_cast<char>(c.r);
    colours += static_cast<char>(c.g);
    colours += static_cast<char>(c.b);
  }

  std::string png{"\x89PNG\r\n\x1a\n", 8};
  putChunk(png, "IHDR", header);
  putChunk(png, "PLTE", colours);
  putChunk(png, "IDAT", deflated(raw));
  putChunk(png, "IEND", {});
  return png;
}

std::string base64(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t v = (std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16) |
                      (std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8) |
                      std::uint32_t{static_cast<std::uint8_t>(bytes[i + 2])};
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = std::uint32_t{static_cast<std::uint8_t>(bytes[i])} << 16;
    if (rest == 2) v |= std::uint32_t{static_cast<std::uint8_t>(bytes[i + 1])} << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace kolvex::plot
