// Unformatted records: the data of one statement framed by its length before
// and after, 4 bytes little-endian each (the machine order of x86).
#include "recordio/unformatted-write.h"

#include <cstring>

namespace kolvex {

UnformattedWrite::UnformattedWrite(OutputFile &file) : file_(file) {}

void UnformattedWrite::append(const void *data, std::size_t size) {
  data_.append(static_cast<const char *>(data), size);
}

void UnformattedWrite::put(std::int32_t value) { append(&value, sizeof value); }
void UnformattedWrite::put(float value) { append(&value, sizeof value); }
void UnformattedWrite::put(double value) { append(&value, sizeof value); }
void UnformattedWrite::put(std::string_view text) { append(text.data(), text.size()); }
void UnformattedWrite::put(const float *values, std::size_t count) {
  append(values, count * sizeof(float));
}

void UnformattedWrite::end() {
  file_.writeFramedRecord(data_);
  data_.clear();
}

}  // namespace kolvex
