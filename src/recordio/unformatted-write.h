// One unformatted write statement: one record, framed by its length before
// and after (4 bytes, little-endian), whatever the number of puts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "recordio/unit.h"

namespace kolvex {

class UnformattedWrite {
 public:
  explicit UnformattedWrite(OutputFile &file);
  UnformattedWrite(const UnformattedWrite &) = delete;
  UnformattedWrite &operator=(const UnformattedWrite &) = delete;

  void put(std::int32_t value);
  void put(float value);
  void put(double value);
  void put(std::string_view text);
  // Many 4-byte reals at once (a row of a layer).
  void put(const float *values, std::size_t count);
  // Writes length, data and length.
  void end();

 private:
  void append(const void *data, std::size_t size);

  OutputFile &file_;
  std::string data_;
};

}  // namespace kolvex
