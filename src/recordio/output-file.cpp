// Output files: opening with the run-time error of each failure, the
// first-record cut, buffered writes of whole records, and the cut back to the
// last complete record when the system refuses a write (a full disk, a file
// size limit): a file never ends inside a record.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "recordio/interruption.h"
#include "recordio/termination.h"
#include "recordio/unit-io.h"
#include "recordio/unit.h"

namespace kolvex {

using unitio::kBlock;

namespace {

// The end of the last whole record within the first `done` bytes of a chunk
// whose appended pieces end at pieces[k].end: a text piece may hold many
// records (each ends with CR LF), a framed piece is one record.
std::size_t lastRecordEnd(const char *data, std::size_t done,
                          const std::vector<OutputFile::Piece> &pieces) {
  std::size_t kept = 0;
  for (const OutputFile::Piece &piece : pieces) {
    if (piece.end <= done) {
      kept = piece.end;
      continue;
    }
    if (piece.text) {
      for (std::size_t at = done; at >= kept + 2; --at)
        if (data[at - 2] == '\r' && data[at - 1] == '\n') return at;
    }
    break;
  }
  return kept;
}

}  // namespace

OutputFile::~OutputFile() {
  if (open_) {
    if (fd_ >= 0) ::close(fd_);
    unregister();
  }
}

void OutputFile::open(int unitNumber, std::string_view name) {
  std::string full = fullPathOf(name);
  if (full.size() > unitio::kMaxFullPath) reportRunTimeError(43, unitNumber, full);
  if (unitio::holdsNul(name)) reportRunTimeError(30, unitNumber, full);
  std::string path{name};
  // Not emptied here: a file that receives no record keeps what it held. A
  // named pipe waits here for its reader: a signal meanwhile ends the run.
  const int fd = static_cast<int>(
      endingOnSignal([&] { return long{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666)}; }));
  if (fd < 0) {
    int error = errno;
    reportRunTimeError(error == EACCES || error == EPERM ? 9 : 30, unitNumber, full);
  }
  // The same file as the deck or another job file, under another name: a
  // record would overwrite what the run reads or writes there.
  if (!unitio::rememberFileOf(fd)) {
    ::close(fd);
    reportRunTimeError(30, unitNumber, full);
  }
  fd_ = fd;
  struct stat info {};
  waits_ = ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
  abandoned_ = false;
  cut_ = false;
  written_ = 0;
  buffer_.clear();
  buffer_.reserve(kBlock);
  pieces_.clear();
  registerOpen(unitNumber, std::move(full));
}

bool OutputFile::lockForRun() { return open_ && lockRunOn(fd_); }

void OutputFile::cutOnce() {
  if (cut_) return;
  // The first record of the run cuts off whatever the file held after it.
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(fd_, 0) != 0) failWrite();
  cut_ = true;
}

void OutputFile::append(const char *data, std::size_t size, bool text) {
  pollInterruption();
  cutOnce();
  if (buffer_.size() + size > kBlock) {
    if (!flushBuffer()) failWrite();
    // A block at least as large as the buffer goes out from where it is.
    if (size >= kBlock) {
      if (!writeChunk(data, size, {Piece{size, text}})) failWrite();
      return;
    }
  }
  buffer_.append(data, size);
  pieces_.push_back(Piece{buffer_.size(), text});
}

void OutputFile::writeRecord(std::string_view record) {
  pollInterruption();
  if (cut_ && buffer_.size() + record.size() + 2 <= kBlock) {
    buffer_.append(record);
    buffer_.append("\r\n", 2);
    pieces_.push_back(Piece{buffer_.size(), true});
    return;
  }
  std::string whole;
  whole.reserve(record.size() + 2);
  whole.append(record).append("\r\n");
  append(whole.data(), whole.size(), true);
}

void OutputFile::writeRecordBlock(std::string_view block) { append(block.data(), block.size(), true); }

void OutputFile::writeFramedRecord(std::string_view data) {
  const std::uint32_t length = static_cast<std::uint32_t>(data.size());
  std::string record(sizeof length, '\0');
  std::memcpy(record.data(), &length, sizeof length);
  record.append(data);
  record.append(record.data(), sizeof length);
  append(record.data(), record.size(), false);
}

bool OutputFile::writeChunk(const char *data, std::size_t size, const std::vector<Piece> &pieces) {
  // A named pipe whose reader stopped waits here: a signal ends the run,
  // and this chunk is then abandoned whole (what of it went out is unknown).
  std::size_t done = 0;
  if (waits_) {
    abandoned_ = true;
    done = static_cast<std::size_t>(endingOnSignal([&] { return static_cast<long>(unitio::writeAll(fd_, data, size)); }));
    abandoned_ = false;
  } else {
    done = unitio::writeAll(fd_, data, size);
  }
  if (done == size) {
    written_ += size;
    return true;
  }
  // Cut back to the last whole record, which frees the space of the cut part
  // on a full disk; a file that cannot be cut (a device) keeps what it got.
  const std::size_t kept = lastRecordEnd(data, done, pieces);
  written_ += kept;
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) {
    if (::ftruncate(fd_, static_cast<off_t>(written_)) == 0)
      ::lseek(fd_, static_cast<off_t>(written_), SEEK_SET);
  }
  return false;
}

bool OutputFile::flushBuffer() {
  if (buffer_.empty()) return true;
  const bool ok = writeChunk(buffer_.data(), buffer_.size(), pieces_);
  buffer_.clear();
  pieces_.clear();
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
  if (!reportFailure && waits_) {
    // A run that is already ending does not wait for a pipe's reader: what
    // the pipe takes at once goes, the rest is lost.
    if (abandoned_) buffer_.clear();
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
  }
  bool ok = flushBuffer();
  ok = (::close(fd_) == 0) && ok;
  fd_ = -1;
  unregister();
  if (!ok && reportFailure) failWrite();
}

}  // namespace kolvex
