// PNG chunks, the stored-block zlib stream and base64.
#include "plot/png-encode.h"

#include <algorithm>
#include <array>
#include <vector>

namespace kolvex::plot {

namespace {

constexpr std::array<std::uint32_t, 256> kCrcTable = [] {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}();

void putBigEndian(std::string &out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t *>(text.data()), text.size()};
}

void putChunk(std::string &out, std::string_view type, std::string_view data) {
  putBigEndian(out, static_cast<std::uint32_t>(data.size()));
  std::string typed{type};
  typed += data;
  out += typed;
  putBigEndian(out, crc32(bytesOf(typed)));
}

}  // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc) {
  crc = ~crc;
  for (std::uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : bytes) {
    a = (a + byte) % 65521u;
    b = (b + a) % 65521u;
  }
  return (b << 16) | a;
}

std::string encodePng(int width, int height, std::span<const Rgb> palette,
                      std::span<const std::uint8_t> pixels) {
  // Each row starts with filter type 0 (none).
  std::string raw;
  std::size_t rowBytes = static_cast<std::size_t>(width);
  raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    raw += '\0';
    raw.append(reinterpret_cast<const char *>(pixels.data()) + row * rowBytes, rowBytes);
  }

  // zlib header 78 01: deflate, 32K window, no preset dictionary, and the
  // check bits that make 0x7801 a multiple of 31.
  std::string zlib{"\x78\x01", 2};
  constexpr std::size_t kMaxStored = 65535;  // a stored block's length field
  std::size_t offset = 0;
  do {
    std::size_t length = std::min(kMaxStored, raw.size() - offset);
    bool last = offset + length == raw.size();
    zlib += static_cast<char>(last ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
    zlib += static_cast<char>(length & 0xFF);
    zlib += static_cast<char>(length >> 8);
    zlib += static_cast<char>(~length & 0xFF);
    zlib += static_cast<char>((~length >> 8) & 0xFF);
    zlib.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  putBigEndian(zlib, adler32(bytesOf(raw)));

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
  putChunk(png, "IDAT", zlib);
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
    std::uint32_t v = (static_cast<std::uint8_t>(bytes[i]) << 16) |
                      (static_cast<std::uint8_t>(bytes[i + 1]) << 8) |
                      static_cast<std::uint8_t>(bytes[i + 2]);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t v = static_cast<std::uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += rest == 2 ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

}  // namespace kolvex::plot
