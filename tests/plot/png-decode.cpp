// Inflate after RFC 1951 and the PNG row filters after the PNG specification;
// written for the tests, which must not depend on an image library.
#include "plot/png-decode.h"

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace kolvex::test::plot {

namespace {

class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  unsigned bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) {
      if (byte_ >= bytes_.size()) throw std::runtime_error("inflate: the stream ends early");
      unsigned bit = (static_cast<std::uint8_t>(bytes_[byte_]) >> bit_) & 1u;
      value |= bit << i;
      if (++bit_ == 8) {
        bit_ = 0;
        ++byte_;
      }
    }
    return value;
  }
  void alignToByte() {
    if (bit_ != 0) {
      bit_ = 0;
      ++byte_;
    }
  }
  std::uint8_t byte() {
    if (byte_ >= bytes_.size()) throw std::runtime_error("inflate: the stream ends early");
    return static_cast<std::uint8_t>(bytes_[byte_++]);
  }

 private:
  std::string_view bytes_;
  std::size_t byte_ = 0;
  int bit_ = 0;
};

// A canonical Huffman code from its code lengths, decoded bit by bit.
class Huffman {
 public:
  explicit Huffman(const std::vector<int> &lengths) {
    for (int length : lengths) ++count_[static_cast<std::size_t>(length)];
    count_[0] = 0;
    std::array<int, 16> offset{};
    for (int l = 1; l < 16; ++l) offset[l] = offset[l - 1] + count_[l - 1];
    symbols_.resize(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] != 0) symbols_[static_cast<std::size_t>(offset[lengths[s]]++)] = static_cast<int>(s);
  }
  int decode(BitReader &in) const {
    int code = 0, first = 0, index = 0;
    for (int l = 1; l < 16; ++l) {
      code |= static_cast<int>(in.bits(1));
      int count = count_[static_cast<std::size_t>(l)];
      if (code - count < first) return symbols_[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first += count;
      first <<= 1;
      code <<= 1;
    }
    throw std::runtime_error("inflate: no such Huffman code");
  }

 private:
  std::array<int, 16> count_{};
  std::vector<int> symbols_;
};

constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase{1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                            33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                            1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

void inflateBlock(BitReader &in, std::string &out, const Huffman &literals, const Huffman &distances) {
  for (;;) {
    int symbol = literals.decode(in);
    if (symbol < 256) {
      out += static_cast<char>(symbol);
    } else if (symbol == 256) {
      return;
    } else {
      std::size_t s = static_cast<std::size_t>(symbol - 257);
      if (s >= kLengthBase.size()) throw std::runtime_error("inflate: bad length symbol");
      int length = kLengthBase[s] + static_cast<int>(in.bits(kLengthExtra[s]));
      std::size_t d = static_cast<std::size_t>(distances.decode(in));
      if (d >= kDistanceBase.size()) throw std::runtime_error("inflate: bad distance symbol");
      std::size_t distance =
          static_cast<std::size_t>(kDistanceBase[d]) + in.bits(kDistanceExtra[d]);
      if (distance > out.size()) throw std::runtime_error("inflate: distance beyond the output");
      for (int i = 0; i < length; ++i) out += out[out.size() - distance];
    }
  }
}

std::uint32_t bigEndian(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at])) << 24 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 1])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 2])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[at + 3]));
}

int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

}  // namespace

std::string inflateZlib(std::string_view stream) {
  if (stream.size() < 6) throw std::runtime_error("inflate: too short for a zlib stream");
  BitReader in{stream.substr(2)};
  std::string out;
  for (bool last = false; !last;) {
    last = in.bits(1) != 0;
    unsigned type = in.bits(2);
    if (type == 0) {
      in.alignToByte();
      unsigned length = in.byte() | static_cast<unsigned>(in.byte()) << 8;
      in.byte();
      in.byte();
      for (unsigned i = 0; i < length; ++i) out += static_cast<char>(in.byte());
    } else if (type == 1) {
      std::vector<int> lengths(288, 8);
      for (int s = 144; s < 256; ++s) lengths[static_cast<std::size_t>(s)] = 9;
      for (int s = 256; s < 280; ++s) lengths[static_cast<std::size_t>(s)] = 7;
      inflateBlock(in, out, Huffman{lengths}, Huffman{std::vector<int>(30, 5)});
    } else if (type == 2) {
      int literalCount = static_cast<int>(in.bits(5)) + 257;
      int distanceCount = static_cast<int>(in.bits(5)) + 1;
      int codeCount = static_cast<int>(in.bits(4)) + 4;
      static constexpr std::array<int, 19> kOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                  11, 4,  12, 3, 13, 2, 14, 1, 15};
      std::vector<int> codeLengths(19, 0);
      for (int i = 0; i < codeCount; ++i)
        codeLengths[static_cast<std::size_t>(kOrder[static_cast<std::size_t>(i)])] = static_cast<int>(in.bits(3));
      Huffman codes{codeLengths};
      std::vector<int> lengths;
      while (static_cast<int>(lengths.size()) < literalCount + distanceCount) {
        int symbol = codes.decode(in);
        if (symbol < 16) {
          lengths.push_back(symbol);
        } else if (symbol == 16) {
          if (lengths.empty()) throw std::runtime_error("inflate: repeat with nothing before");
          int previous = lengths.back();
          for (unsigned n = 3 + in.bits(2); n > 0; --n) lengths.push_back(previous);
        } else {
          unsigned n = symbol == 17 ? 3 + in.bits(3) : 11 + in.bits(7);
          lengths.insert(lengths.end(), n, 0);
        }
      }
      std::vector<int> literal(lengths.begin(), lengths.begin() + literalCount);
      std::vector<int> distance(lengths.begin() + literalCount, lengths.end());
      inflateBlock(in, out, Huffman{literal}, Huffman{distance});
    } else {
      throw std::runtime_error("inflate: block type 3");
    }
  }
  return out;
}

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
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

Image decodePng(std::string_view file) {
  if (file.substr(0, 8) != std::string_view{"\x89PNG\r\n\x1a\n", 8})
    throw std::runtime_error("png: no PNG signature");
  Image image;
  int colourType = -1;
  std::string idat, palette;
  for (std::size_t at = 8; at + 12 <= file.size();) {
    std::size_t length = bigEndian(file, at);
    std::string_view type = file.substr(at + 4, 4);
    std::string_view data = file.substr(at + 8, length);
    if (type == "IHDR") {
      image.width = static_cast<int>(bigEndian(data, 0));
      image.height = static_cast<int>(bigEndian(data, 4));
      colourType = static_cast<std::uint8_t>(data[9]);
      if (data[8] != 8 || data[12] != 0) throw std::runtime_error("png: not 8-bit or interlaced");
    } else if (type == "PLTE") {
      palette = data;
    } else if (type == "IDAT") {
      idat += data;
    }
    at += 12 + length;
  }
  int channels = colourType == 0 ? 1 : colourType == 2 ? 3 : colourType == 3 ? 1 : colourType == 4 ? 2 : 4;
  std::string raw = inflateZlib(idat);
  std::size_t stride = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  if (raw.size() != (stride + 1) * static_cast<std::size_t>(image.height))
    throw std::runtime_error("png: the image data has the wrong size");
  std::vector<std::uint8_t> previous(stride, 0), row(stride);
  image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
  for (int y = 0; y < image.height; ++y) {
    const char *line = raw.data() + static_cast<std::size_t>(y) * (stride + 1);
    int filter = static_cast<std::uint8_t>(line[0]);
    for (std::size_t i = 0; i < stride; ++i) {
      int x = static_cast<std::uint8_t>(line[1 + i]);
      int a = i >= static_cast<std::size_t>(channels) ? row[i - static_cast<std::size_t>(channels)] : 0;
      int b = previous[i];
      int c = i >= static_cast<std::size_t>(channels) ? previous[i - static_cast<std::size_t>(channels)] : 0;
      int predictor = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : paeth(a, b, c);
      row[i] = static_cast<std::uint8_t>(x + predictor);
    }
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t *p = row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(channels);
      Rgba &out = image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
      switch (colourType) {
        case 0: out = {p[0], p[0], p[0], 255}; break;
        case 2: out = {p[0], p[1], p[2], 255}; break;
        case 3: {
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

}  // namespace kolvex::test::plot
