// The temporary file beside the target, and the rename that completes it.
#include "job/replacing-file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kolvex::job {

namespace fs = std::filesystem;

namespace {

// Tries this many names (the process id and a counter) before giving up: a
// name is taken only by a file another run of the same id left behind.
constexpr int kNameTries = 100;

}  // namespace

std::optional<ReplacingFile> ReplacingFile::create(const fs::path &target, std::string &error) {
  const fs::path directory = target.parent_path();
  const std::string stem = "." + target.filename().string() + "." + std::to_string(::getpid()) + ".";
  for (int n = 0; n < kNameTries; ++n) {
    fs::path temporary = directory / (stem + std::to_string(n) + ".tmp");
    // O_EXCL: never write through a name that exists, a link included.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return ReplacingFile{target, std::move(temporary), fd};
    if (errno != EEXIST) {
      error = target.string() + ": cannot be written (" + std::strerror(errno) + ")";
      return std::nullopt;
    }
  }
  error = target.string() + ": cannot be written (no free temporary name beside it)";
  return std::nullopt;
}

ReplacingFile::ReplacingFile(fs::path target, fs::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

ReplacingFile::ReplacingFile(ReplacingFile &&other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      fd_(other.fd_),
      committed_(other.committed_) {
  other.fd_ = -1;
  other.committed_ = true;  // the moved-from object owns no file any more
}

ReplacingFile::~ReplacingFile() {
  if (fd_ >= 0) ::close(fd_);
  if (!committed_) ::unlink(temporary_.c_str());
}

std::string ReplacingFile::failure(int errorNumber) const {
  return target_.string() + ": cannot be written (" + std::strerror(errorNumber) + ")";
}

bool ReplacingFile::write(std::string_view bytes, std::string &error) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = failure(n < 0 ? errno : ENOSPC);
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool ReplacingFile::commit(std::string &error) {
  // Data on the disk before the name: after a crash the target holds either
  // the old file or the whole new one. A file system that cannot sync
  // (EINVAL) has nothing to flush.
  int status = ::fsync(fd_) == 0 || errno == EINVAL ? 0 : errno;
  if (::close(fd_) != 0 && status == 0) status = errno;
  fd_ = -1;
  if (status == 0 && ::rename(temporary_.c_str(), target_.c_str()) != 0) status = errno;
  if (status != 0) {
    error = failure(status);
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace kolvex::job
