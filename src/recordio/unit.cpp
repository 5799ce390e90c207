// Files and console streams of a run: opening with the run-time error of each
// failure, buffered whole-block writes, the first-record cut, CR LF records,
// console line control, and line input.
#include "recordio/unit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "recordio/termination.h"
#include "recordio/unit-registry.h"

namespace kolvex {

namespace {

std::vector<Unit *> &openUnits() {
  // Static: every way of ending the run, wherever it starts, must find and close every open unit.
  static std::vector<Unit *> units;
  return units;
}

// Buffered output reaches the system in blocks of this size.
constexpr std::size_t kBlock = 1 << 18;

// All of data to fd; false when a write fails or writes nothing.
bool writeAll(int fd, const char *data, std::size_t left) {
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}
// A full path longer than this is refused at its open (error 43).
constexpr std::size_t kMaxFullPath = 256;

// No file can have a name with a NUL in it (a JOBID typed or piped with one):
// the system would take the name as cut at the NUL and open another file, so
// such a name fails its open (error 30) instead.
bool holdsNul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

}  // namespace

void UnitRegistry::add(Unit *unit) { openUnits().push_back(unit); }

void UnitRegistry::remove(Unit *unit) {
  auto &units = openUnits();
  units.erase(std::remove(units.begin(), units.end(), unit), units.end());
}

Unit *UnitRegistry::firstOpen() {
  auto &units = openUnits();
  return units.empty() ? nullptr : units.front();
}

void Unit::registerOpen(int number, std::string fullPath) {
  number_ = number;
  fullPath_ = std::move(fullPath);
  open_ = true;
  UnitRegistry::add(this);
}

void Unit::unregister() {
  open_ = false;
  UnitRegistry::remove(this);
}

std::string fullPathOf(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string{name};
  std::string cwd;
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr && errno == ERANGE)
    buffer.resize(buffer.size() * 2);
  cwd = buffer.data();
  if (cwd.empty() || cwd.back() != '/') cwd += '/';
  return cwd + std::string{name};
}

void RecordSink::writeRecordBlock(std::string_view block) {
  while (!block.empty()) {
    std::size_t end = block.find("\r\n");
    if (end == std::string_view::npos) end = block.size();
    writeRecord(block.substr(0, end));
    block.remove_prefix(std::min(block.size(), end + 2));
  }
}

// ---------------------------------------------------------------- OutputFile

OutputFile::~OutputFile() {
  if (open_) {
    if (fd_ >= 0) ::close(fd_);
    unregister();
  }
}

void OutputFile::open(int unitNumber, std::string_view name) {
  std::string full = fullPathOf(name);
  if (full.size() > kMaxFullPath) reportRunTimeError(43, unitNumber, full);
  if (holdsNul(name)) reportRunTimeError(30, unitNumber, full);
  std::string path{name};
  // Not emptied here: a file that receives no record keeps what it held.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    int error = errno;
    reportRunTimeError(error == EACCES || error == EPERM ? 9 : 30, unitNumber, full);
  }
  fd_ = fd;
  cut_ = false;
  buffer_.clear();
  buffer_.reserve(kBlock);
  registerOpen(unitNumber, std::move(full));
}

void OutputFile::append(const char *data, std::size_t size) {
  if (!cut_) {
    // The first record of the run cuts off whatever the file held after it.
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd_, 0) != 0)
      failWrite();
    cut_ = true;
  }
  if (buffer_.size() + size > kBlock) {
    if (!flushBuffer()) failWrite();
    // A block at least as large as the buffer goes out from where it is.
    if (size >= kBlock) {
      if (!writeAll(fd_, data, size)) failWrite();
      return;
    }
  }
  buffer_.append(data, size);
}

void OutputFile::writeRecord(std::string_view record) {
  if (buffer_.size() + record.size() + 2 <= kBlock) {
    if (!cut_) append(record.data(), 0);
    buffer_.append(record);
    buffer_.append("\r\n", 2);
    return;
  }
  append(record.data(), record.size());
  append("\r\n", 2);
}

void OutputFile::writeRecordBlock(std::string_view block) { append(block.data(), block.size()); }

void OutputFile::writeBytes(const void *data, std::size_t size) {
  append(static_cast<const char *>(data), size);
}

bool OutputFile::flushBuffer() {
  const bool ok = writeAll(fd_, buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

void OutputFile::failWrite() { reportRunTimeError(38, *this); }

void OutputFile::close() {
  if (!open_) return;
  bool ok = flushBuffer();
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  unregister();
  if (!ok) failWrite();
}

void OutputFile::closeAtEnd(bool reportFailure) {
  if (!open_) return;
  bool ok = flushBuffer();
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  unregister();
  if (!ok && reportFailure) failWrite();
}

// ----------------------------------------------------------------- InputFile

InputFile::~InputFile() {
  if (open_) {
    if (fd_ > 0) ::close(fd_);
    unregister();
  }
}

void InputFile::open(int unitNumber, std::string_view name) {
  if (int number = tryOpen(unitNumber, name); number != 0)
    reportRunTimeError(number, unitNumber, fullPathOf(name));
}

int InputFile::tryOpen(int unitNumber, std::string_view name) {
  std::string full = fullPathOf(name);
  if (full.size() > kMaxFullPath) return 43;
  if (holdsNul(name)) return 30;
  std::string path{name};
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    return error == ENOENT ? 29 : (error == EACCES || error == EPERM) ? 9 : 30;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return 30;
  }
  fd_ = fd;
  eof_ = false;
  readFailed_ = false;
  data_.clear();
  start_ = 0;
  linesRead_ = 0;
  registerOpen(unitNumber, std::move(full));
  return 0;
}

void InputFile::openConsoleInput() {
  fd_ = STDIN_FILENO;
  eof_ = false;
  readFailed_ = false;
  data_.clear();
  start_ = 0;
  linesRead_ = 0;
  // The console input's unit number and name as they show in a report.
  registerOpen(5, "stdin");
}

bool InputFile::fill() {
  if (eof_) return false;
  if (start_ > 0) {
    data_.erase(0, start_);
    start_ = 0;
  }
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd_, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) readFailed_ = true;
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    data_.append(block, static_cast<std::size_t>(n));
    return true;
  }
}

bool InputFile::nextLine(std::string_view &line) {
  std::size_t searched = start_;
  for (;;) {
    std::size_t end = data_.find('\n', searched);
    if (end != std::string::npos) {
      std::size_t stop = end;
      if (stop > start_ && data_[stop - 1] == '\r') --stop;
      line_.assign(data_, start_, stop - start_);
      start_ = end + 1;
      line = line_;
      ++linesRead_;
      return true;
    }
    // Search only the new bytes next time: a line of megabytes costs no more
    // than reading it. fill() moves the unread bytes to the front.
    searched = data_.size() - start_;
    if (!fill()) break;
  }
  if (start_ >= data_.size()) return false;
  // A last line without a line feed still counts as a line.
  std::size_t stop = data_.size();
  if (stop > start_ && data_[stop - 1] == '\r') --stop;
  line_.assign(data_, start_, stop - start_);
  start_ = data_.size();
  line = line_;
  ++linesRead_;
  return true;
}

void InputFile::close() {
  if (!open_) return;
  if (fd_ > 0) ::close(fd_);
  fd_ = -1;
  unregister();
}

void InputFile::closeAtEnd(bool) { close(); }

// -------------------------------------------------------------- ConsoleOutput

ConsoleOutput &ConsoleOutput::instance() {
  // Static: the console is one stream for the whole process, and every way of ending flushes it.
  static ConsoleOutput console;
  return console;
}

ConsoleOutput::ConsoleOutput() {
  terminal_ = ::isatty(STDOUT_FILENO) == 1;
  number_ = 6;
  fullPath_ = "stdout";
  buffer_.reserve(kBlock);
}

void ConsoleOutput::emit(std::string_view text) {
  buffer_.append(text);
  // On a terminal the progress line is shown as it moves; redirected output
  // goes out in whole blocks.
  if (buffer_.size() >= (terminal_ ? 4096 : kBlock)) flush();
}

void ConsoleOutput::writeRecord(std::string_view record) {
  if (!terminal_) {
    buffer_.append(record);
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kBlock) flush();
    return;
  }
  if (!record.empty() && record.front() == '+') {
    if (pending_) emit("\r");
  } else if (pending_) {
    emit("\n");
  }
  if (!record.empty()) record.remove_prefix(1);
  emit(record);
  pending_ = true;
}

void ConsoleOutput::writeRecordBlock(std::string_view block) {
  if (terminal_) {
    RecordSink::writeRecordBlock(block);
    return;
  }
  if (block.size() >= kBlock) {
    flush();
    writeAll(STDOUT_FILENO, block.data(), block.size());
    return;
  }
  buffer_.append(block);
  if (buffer_.size() >= kBlock) flush();
}

void ConsoleOutput::endPendingLine() {
  if (terminal_ && pending_) {
    emit("\n");
    pending_ = false;
  }
}

void ConsoleOutput::flush() {
  // Console output that cannot be shown is lost; the run and its files go on.
  writeAll(STDOUT_FILENO, buffer_.data(), buffer_.size());
  buffer_.clear();
}

void ConsoleOutput::closeAtEnd(bool) {
  endPendingLine();
  flush();
}

// --------------------------------------------------------------- InternalText

void InternalText::writeRecord(std::string_view record) {
  if (written_ || record.size() > text_.size()) reportRunTimeError(66, 0, "internal text");
  std::fill(text_.begin(), text_.end(), ' ');
  std::copy(record.begin(), record.end(), text_.begin());
  written_ = true;
}

}  // namespace kolvex
