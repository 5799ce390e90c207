// Files and console streams of a run: opening with the run-time error of each
// failure, buffered whole-block writes, the first-record cut, CR LF records,
// console line control, and line input.
#include "recordio/unit.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <vector>

#include "recordio/termination.h"
#include "recordio/interruption.h"
#include "recordio/unit-io.h"
#include "recordio/unit-registry.h"

namespace kolvex {

namespace {

std::vector<Unit *> &openUnits() {
  // Static: every way of ending the run, wherever it starts, must find and close every open unit.
  static std::vector<Unit *> units;
  return units;
}

struct FileId {
  dev_t device;
  ino_t inode;
};

std::vector<FileId> &openedFiles() {
  // Static: the files of the run so far, closed ones included, for every open to compare with.
  static std::vector<FileId> files;
  return files;
}

}  // namespace

namespace unitio {

std::size_t writeAll(int fd, const char *data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

bool rememberFileOf(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return true;
  for (const FileId &f : openedFiles())
    if (f.device == info.st_dev && f.inode == info.st_ino) return false;
  openedFiles().push_back(FileId{info.st_dev, info.st_ino});
  return true;
}

void forgetFiles() { openedFiles().clear(); }

RunLock lockForRun(int fd) {
  // Static: the lock belongs to the run, not to the unit whose file holds it.
  static int held = -1;
  if (held >= 0) return RunLock::kLocked;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return RunLock::kNone;
  const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock < 0) return RunLock::kNone;
  if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
    held = lock;
    return RunLock::kLocked;
  }
  const int error = errno;
  ::close(lock);
  return error == EWOULDBLOCK ? RunLock::kHeld : RunLock::kNone;
}

}  // namespace unitio

using unitio::kBlock;
using unitio::writeAll;

void openMissingStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is this one, the lower ones being open.
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened != fd && opened >= 0) ::close(opened);
  }
}

void beginRunFiles() { unitio::forgetFiles(); }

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

bool Unit::lockRunOn(int fd) const {
  const unitio::RunLock lock = unitio::lockForRun(fd);
  if (lock == unitio::RunLock::kHeld) reportRunTimeError(53, *this);
  return lock == unitio::RunLock::kLocked;
}

void Unit::unregister() {
  open_ = false;
  UnitRegistry::remove(this);
}

std::string fullPathOf(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string{name};
  std::vector<char> buffer(4096);
  const char *cwd = nullptr;
  while ((cwd = ::getcwd(buffer.data(), buffer.size())) == nullptr && errno == ERANGE)
    buffer.resize(buffer.size() * 2);
  // A directory that has been removed has no path: the name as given is the
  // best a report can say.
  if (cwd == nullptr || cwd[0] != '/') return std::string{name};
  std::string full{cwd};
  if (full.back() != '/') full += '/';
  return full + std::string{name};
}

void RecordSink::writeRecordBlock(std::string_view block) {
  while (!block.empty()) {
    std::size_t end = block.find("\r\n");
    if (end == std::string_view::npos) end = block.size();
    writeRecord(block.substr(0, end));
    block.remove_prefix(std::min(block.size(), end + 2));
  }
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
  if (full.size() > unitio::kMaxFullPath) return 43;
  if (unitio::holdsNul(name)) return 30;
  std::string path{name};
  // A named pipe waits here for its writer: a signal meanwhile ends the run.
  const int fd = static_cast<int>(endingOnSignal([&] { return long{::open(path.c_str(), O_RDONLY | O_CLOEXEC)}; }));
  if (fd < 0) {
    int error = errno;
    return error == ENOENT ? 29 : (error == EACCES || error == EPERM) ? 9 : 30;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return 30;
  }
  unitio::rememberFileOf(fd);
  fd_ = fd;
  waits_ = !S_ISREG(info.st_mode);
  eof_ = false;
  readError_ = 0;
  data_.clear();
  start_ = 0;
  linesRead_ = 0;
  registerOpen(unitNumber, std::move(full));
  return 0;
}

bool InputFile::lockForRun() { return open_ && lockRunOn(fd_); }

void InputFile::openConsoleInput() {
  fd_ = STDIN_FILENO;
  waits_ = false;
  eof_ = false;
  readError_ = 0;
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
  // Reading the console may wait for the user: a signal meanwhile ends the
  // run from its handler (nothing is open to be completed yet).
  const bool console = fd_ == STDIN_FILENO;
  if (console) beginConsoleWait();
  for (;;) {
    // A named pipe whose writer stays silent: a signal ends the run there.
    const ssize_t n = waits_ && !console
                          ? static_cast<ssize_t>(endingOnSignal([&] { return long{::read(fd_, block, sizeof block)}; }))
                          : ::read(fd_, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (console) endConsoleWait();
    if (n < 0) readError_ = 39;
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
    // Memory stays bounded whatever the input (/dev/zero has no line end).
    if (searched > kMaxLine) {
      readError_ = 67;
      eof_ = true;
      data_.clear();
      start_ = 0;
      return false;
    }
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

namespace {

// The interval within which a terminal's overprinted records may be left out.
constexpr std::int64_t kFrameNanoseconds = 1'000'000'000 / 30;

std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

void ConsoleOutput::writeRecord(std::string_view record) {
  pollInterruption();
  if (!terminal_) {
    buffer_.append(record);
    buffer_.append("\r\n", 2);
    if (buffer_.size() >= kBlock) flush();
    return;
  }
  if (!record.empty() && record.front() == '+') {
    // A held record that this one covers whole is left out; one it would
    // not cover goes to the screen first.
    if (holding_ && held_.size() > record.size()) release();
    held_.assign(record);
    holding_ = true;
    // At most one frame each 1/30 s reaches the terminal.
    if (steadyNanoseconds() - lastShown_ >= kFrameNanoseconds) flush();
    return;
  }
  release();
  show(record);
}

void ConsoleOutput::release() {
  if (!holding_) return;
  holding_ = false;
  show(held_);
}

void ConsoleOutput::show(std::string_view record) {
  if (!record.empty() && record.front() == '+') {
    if (pending_) emit("\r");
  } else if (pending_) {
    emit("\n");
  }
  if (!record.empty()) record.remove_prefix(1);
  emit(record);
  pending_ = true;
  lastShown_ = steadyNanoseconds();
}

void ConsoleOutput::writeRecordBlock(std::string_view block) {
  if (terminal_) {
    RecordSink::writeRecordBlock(block);
    return;
  }
  if (block.size() >= kBlock) {
    flush();
    pollInterruption();
    if (writeAll(STDOUT_FILENO, block.data(), block.size()) < block.size() && !runIsEnding()) failWrite();
    return;
  }
  buffer_.append(block);
  if (buffer_.size() >= kBlock) flush();
}

void ConsoleOutput::endPendingLine() {
  release();
  if (terminal_ && pending_) {
    emit("\n");
    pending_ = false;
  }
}

void ConsoleOutput::flush() {
  if (!send() && !runIsEnding()) failWrite();
}

bool ConsoleOutput::send() {
  release();
  const bool sent = writeAll(STDOUT_FILENO, buffer_.data(), buffer_.size()) == buffer_.size();
  buffer_.clear();
  return sent;
}

void ConsoleOutput::failWrite() {
  // Shown output (a terminal, even one hung up since: EIO) and a pipe or a
  // socket whose reader has gone are lost, and the run and its files go on.
  // Standard output kept in a file or on a device is the run's record:
  // error 38, with nothing cut from it (it may be shared).
  if (terminal_) return;
  struct stat info {};
  if (::fstat(STDOUT_FILENO, &info) != 0 || S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode)) return;
  if (S_ISCHR(info.st_mode) && ::isatty(STDOUT_FILENO) == 0 && errno == EIO) return;
  reportRunTimeError(38, *this);
}

void ConsoleOutput::closeAtEnd(bool reportFailure) {
  endPendingLine();
  if (!send() && reportFailure) failWrite();
}

// --------------------------------------------------------------- InternalText

void InternalText::writeRecord(std::string_view record) {
  if (written_ || record.size() > text_.size()) reportRunTimeError(66, 0, "internal text");
  std::fill(text_.begin(), text_.end(), ' ');
  std::copy(record.begin(), record.end(), text_.begin());
  written_ = true;
}

}  // namespace kolvex
