// The PNG chunks and row filters after the PNG specification, the image
// data inflated by zlib, as the plotting program deflates it.
#include "plot/png-decode.h"

#include <zlib.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace kolvex::test::plot {

namespace {

// Turns a PNG file back into RGBA pixels for the tests. chunksOf walks the file, checks every
// chunk's CRC and collects the header, palette and joined image data. decodePng inflates that data
// with zlib, undoes the row filters from top to bottom and converts each pixel by its colour type,
// while firstDeflateBlockType only looks at how the same data was packed. Both report damage by
// throwing std::runtime_error. base64Decoded stands apart from these and keeps no state either.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
  // The cast to an unsigned byte comes first: where char is signed, a byte such as 0x89 would
  // otherwise fill the upper bits with ones. The caller makes sure that four bytes are there.
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
}

// Picks the neighbour (a left, b above, c above left) closest to a + b - c. For 10, 20, 12 that is
// 18, so b wins. Ties must go to a, then b, or the rows come out different from what was encoded.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

struct Chunks {
  std::string header, palette, data;  // IHDR, PLTE, the IDAT chunks joined
};

Chunks chunksOf(std::string_view file) {
  if (file.substr(0, 8) != std::string_view{"\x89PNG\r\n\x1a\n", 8})
    throw std::runtime_error("png: no PNG signature");
  Chunks chunks;
  // Length, type and CRC take 4 bytes each, 12 besides the data: an IHDR with 13 bytes of data at
  // 8 puts the next chunk at 33.
  for (std::size_t at = 8; at + 12 <= file.size();) {
    const std::size_t length = bigEndian(file, at);
    if (at + 12 + length > file.size()) throw std::runtime_error("png: a chunk runs past the end");
    // The CRC covers type and data but not the length field.
    const std::string_view typed = file.substr(at + 4, 4 + length);
    const uLong crc = crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef *>(typed.data()), typed.size());
    if (crc != bigEndian(file, at + 8 + length))
      throw std::runtime_error("png: chunk " + std::string{typed.substr(0, 4)} + " has a wrong CRC");
    const std::string_view type = typed.substr(0, 4), data = typed.substr(4);
    if (type == "IHDR") chunks.header = data;
    if (type == "PLTE") chunks.palette = data;
    // Appended, because the IDAT chunks are slices of one zlib stream and cannot be inflated one
    // by one.
    if (type == "IDAT") chunks.data += data;
    at += 12 + length;
  }
  // decodePng reads up to header[12] without checking again.
  if (chunks.header.size() != 13) throw std::runtime_error("png: no IHDR chunk");
  return chunks;
}

}  // namespace

std::string base64Decoded(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = c >= 'A' && c <= 'Z'   ? c - 'A'
            : c >= 'a' && c <= 'z' ? c - 'a' + 26
            : c >= '0' && c <= '9' ? c - '0' + 52
            : c == '+'             ? 62
            : c == '/'             ? 63
                                   : -1;
    if (v < 0) continue;  // padding
    bits = bits << 6 | static_cast<unsigned>(v);
    count += 6;
    // "TQ==" gives 19 and 16, so bits is 1232 with 12 bits held; shifted right by 4 that is 77,
    // the letter M. The 4 bits left over are dropped.
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

Image decodePng(std::string_view file) {
  const Chunks chunks = chunksOf(file);
  const std::string &header = chunks.header, &palette = chunks.palette;
  Image image;
  image.width = static_cast<int>(bigEndian(header, 0));
  image.height = static_cast<int>(bigEndian(header, 4));
  const int colourType = static_cast<std::uint8_t>(header[9]);
  // The code below takes one byte per sample and rows in plain order, so other depths and
  // interlacing are refused.
  if (header[8] != 8 || header[12] != 0) throw std::runtime_error("png: not 8-bit or interlaced");
  int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : 4;
  std::size_t stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  // One byte more than the rows need: a stream that inflates to more is
  // caught as well as one that inflates to less.
  std::string raw((stride + 1) * static_cast<std::size_t>(image.height) + 1, '\0');
  uLongf size = static_cast<uLongf>(raw.size());
  const int status = uncompress(reinterpret_cast<Bytef *>(raw.data()), &size,
                                reinterpret_cast<const Bytef *>(chunks.data.data()),
                                static_cast<uLong>(chunks.data.size()));
  if (status != Z_OK) throw std::runtime_error("png: zlib cannot inflate the image data (" + std::to_string(status) + ")");
  // One byte too many fills the spare byte and is caught here; still more makes uncompress fail
  // above.
  if (size != raw.size() - 1) throw std::runtime_error("png: the image data has the wrong size");
  // The row above the first counts as all zeros.
  std::vector<std::uint8_t> previous(stride, 0), row(stride);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const char *line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    int filter = static_cast<std::uint8_t>(line[0]);
    for (std::size_t i = 0; i < stride; ++i) {
      int x = static_cast<std::uint8_t>(line[1 + i]);
      // The same channel one pixel to the left, taken from the bytes already rebuilt, not the
      // filtered ones.
      int a = i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
      int b = previous[i];
      int c = i >= static_cast<std::size_t>(channels) ? previous[i - static_cast<std::size_t>(channels)] : 0;
      int predictor = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
      // Filters work modulo 256: 250 with a predictor of 10 gives 260, stored as 4.
      row[i] = static_cast<std::uint8_t>(x + predictor);
    }
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t *p = row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      Rgba &out = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
      switch (colourType) {
        case 0: out = {p[0], p[0], p[0], 255}; break;
        case 2: out = {p[0], p[1], p[2], 255}; break;
        case 3: {
          // Three bytes per palette entry, so index 2 starts at byte 6.
          std::size_t e = static_cast<std::size_t>(p[0]) * 3;
          if (e + 3 > palette.size()) throw std::runtime_error("png: index beyond the palette");
          out = {static_cast<std::uint8_t>(palette[e]), static_cast<std::uint8_t>(palette[e + 1]),
                 static_cast<std::uint8_t>(palette[e + 2]), 255};
          break;
        }
        case 4: out = {p[0], p[0], p[0], p[1]}; break;
        default: out = {p[0], p[1], p[2], p[3]}; break;
      }
    }
    previous = row;
  }
  return image;
}

int firstDeflateBlockType(std::string_view file) {
  const std::string data = chunksOf(file).data;
  // Two bytes of zlib header, then the block's BFINAL bit and two BTYPE bits.
  if (data.size() < 3) throw std::runtime_error("png: no image data");
  // Bits count from the lowest: 5 is binary 101, a final block of type 2.
  return (static_cast<std::uint8_t>(data[2]) >> 1) & 3;
}

}  // namespace kolvex::test::plot
