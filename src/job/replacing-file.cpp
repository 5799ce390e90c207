// Temporaries in a private directory beside their targets, put in place
// together by renames from that directory; a table of what is on the disk
// that a signal handler can clear with system calls alone.
#include "job/replacing-file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace kolvex::job {

namespace fs = std::filesystem;

namespace {

// What a set has made on the disk, as an unlinkat() call each: the
// temporaries (flags 0) are removed before the private directories
// (AT_REMOVEDIR). The table is changed only with the ending signals blocked,
// so the handler never sees an entry half written.
struct Leftover {
  int directoryFd = -1;
  int flags = 0;
  char name[NAME_MAX + 1] = {};
  bool used = false;
};
constexpr std::size_t kLeftovers = 512;
std::array<Leftover, kLeftovers> leftovers;

// The signals that end a companion; they wait while the table changes and
// while a set's renames are made.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~EndingSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked &) = delete;
  EndingSignalsBlocked &operator=(const EndingSignalsBlocked &) = delete;

 private:
  sigset_t saved_;
};

// Call with the ending signals blocked. Returns the entry's index.
std::size_t remember(int directoryFd, const std::string &name, int flags, const fs::path &target) {
  for (std::size_t i = 0; i < kLeftovers; ++i) {
    Leftover &l = leftovers[i];
    if (l.used) continue;
    l.directoryFd = directoryFd;
    l.flags = flags;
    std::snprintf(l.name, sizeof l.name, "%s", name.c_str());
    l.used = true;
    return i;
  }
  throw OutputError(target.string() + ": cannot be written (too many outputs at once)");
}

void forget(int directoryFd, const std::string &name) {
  for (Leftover &l : leftovers)
    if (l.used && l.directoryFd == directoryFd && name == l.name) l.used = false;
}

std::string reason(int errorNumber) { return std::strerror(errorNumber); }

}  // namespace

void abandonAllOutputs() noexcept {
  for (int flags : {0, AT_REMOVEDIR}) {
    for (Leftover &l : leftovers) {
      if (!l.used || l.flags != flags) continue;
      ::unlinkat(l.directoryFd, l.name, flags);
      l.used = false;
    }
  }
}

// The private directory of the targets in one directory.
struct ReplacingSet::PrivateDirectory {
  fs::path directory;  // as the targets name it ("" for the working directory)
  int parentFd = -1;   // that directory
  int fd = -1;         // the private directory in it
  std::string name;    // its name there
  ~PrivateDirectory() {
    if (fd >= 0) ::close(fd);
    if (parentFd >= 0) ::close(parentFd);
  }
};

ReplacingFile::ReplacingFile(fs::path target, std::string name, int directoryFd)
    : target_(std::move(target)), name_(std::move(name)), directoryFd_(directoryFd) {}

ReplacingFile::~ReplacingFile() {
  if (stream_) {
    std::fclose(stream_);
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
}

std::string ReplacingFile::failure(int errorNumber) const {
  return target_.string() + ": cannot be written (" + reason(errorNumber) + ")";
}

std::FILE *ReplacingFile::stream(std::size_t bufferBytes) {
  if (!stream_ && fd_ >= 0) {
    stream_ = ::fdopen(fd_, "wb");
    if (!stream_) throw OutputError(failure(errno));
    if (bufferBytes > 0) {
      buffer_.resize(bufferBytes);
      std::setvbuf(stream_, buffer_.data(), _IOFBF, buffer_.size());
    }
  }
  return stream_;
}

void ReplacingFile::write(std::string_view bytes) {
  if (stream_) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) throw OutputError(failure(errno));
    return;
  }
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw OutputError(failure(n < 0 ? errno : ENOSPC));
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

std::string ReplacingFile::libraryPath() const {
  return "/proc/self/fd/" + std::to_string(directoryFd_) + "/" + name_;
}

void ReplacingFile::complete() {
  int status = 0;
  if (stream_ && std::fflush(stream_) != 0) status = errno;
  // Data on the disk before the name: after a crash the target holds either
  // the old file or the whole new one. A file system that cannot sync
  // (EINVAL) has nothing to flush.
  if (fd_ >= 0 && status == 0 && ::fsync(fd_) != 0 && errno != EINVAL) status = errno;
  if (stream_) {
    if (std::fclose(stream_) != 0 && status == 0) status = errno;
  } else if (fd_ >= 0 && ::close(fd_) != 0 && status == 0) {
    status = errno;
  }
  stream_ = nullptr;
  fd_ = -1;
  if (status != 0) throw OutputError(failure(status));
}

ReplacingSet::ReplacingSet() = default;

ReplacingSet::~ReplacingSet() { abandon(); }

ReplacingSet::PrivateDirectory &ReplacingSet::directoryFor(const fs::path &target) {
  const fs::path directory = target.parent_path();
  for (const auto &d : directories_)
    if (d->directory == directory) return *d;
  auto d = std::make_unique<PrivateDirectory>();
  d->directory = directory;
  d->parentFd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d->parentFd < 0) throw OutputError(target.string() + ": cannot be written (" + reason(errno) + ")");
  // Made and opened through the directory's descriptor, so that a rename of
  // the directory's path meanwhile changes nothing.
  std::string pattern = "/proc/self/fd/" + std::to_string(d->parentFd) + "/.kolvex5i-XXXXXX";
  {
    EndingSignalsBlocked blocked;
    if (!::mkdtemp(pattern.data())) throw OutputError(target.string() + ": cannot be written (" + reason(errno) + ")");
    d->name = pattern.substr(pattern.rfind('/') + 1);
    remember(d->parentFd, d->name, AT_REMOVEDIR, target);
  }
  d->fd = ::openat(d->parentFd, d->name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // Still the directory made above: the user's, closed to everyone else (a
  // name swapped for a link meanwhile fails the open).
  struct stat status {};
  const bool ours = d->fd >= 0 && ::fstat(d->fd, &status) == 0 && status.st_uid == ::geteuid() &&
                    (status.st_mode & 077) == 0;
  if (!ours) {
    const int error = d->fd >= 0 ? EEXIST : errno;
    {
      EndingSignalsBlocked blocked;
      forget(d->parentFd, d->name);
    }
    throw OutputError(target.string() + ": cannot be written (its private directory was replaced while being made: " +
                      reason(error) + ")");
  }
  directories_.push_back(std::move(d));
  return *directories_.back();
}

ReplacingFile &ReplacingSet::make(const fs::path &target, bool open) {
  for (const auto &f : files_)
    if (f->target() == target) throw OutputError(target.string() + ": cannot be written (named twice)");
  PrivateDirectory &d = directoryFor(target);
  auto file = std::unique_ptr<ReplacingFile>(new ReplacingFile(target, "new." + target.filename().string(), d.fd));
  if (file->name_.size() > NAME_MAX) throw OutputError(file->failure(ENAMETOOLONG));
  EndingSignalsBlocked blocked;
  remember(d.fd, file->name_, 0, target);
  if (open) {
    // O_EXCL: never through a name that exists, a link included.
    file->fd_ = ::openat(d.fd, file->name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file->fd_ < 0) {
      const int error = errno;
      forget(d.fd, file->name_);
      throw OutputError(file->failure(error));
    }
  }
  files_.push_back(std::move(file));
  return *files_.back();
}

ReplacingFile &ReplacingSet::add(const fs::path &target) { return make(target, true); }

ReplacingFile &ReplacingSet::reserve(const fs::path &target) { return make(target, false); }

namespace {

// How a target was replaced, so that it can be undone.
enum class Placed { kNot, kExchanged, kNew, kKept };

}  // namespace

void ReplacingSet::commit() {
  // Complete every file first: a failure here replaces nothing.
  for (const auto &f : files_) {
    if (f->fd_ >= 0) {
      f->complete();
    } else {
      const int fd = ::openat(f->directoryFd_, f->name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0) throw OutputError(f->failure(errno));
      const int status = ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
      ::close(fd);
      if (status != 0) throw OutputError(f->failure(status));
    }
  }
  EndingSignalsBlocked blocked;
  std::vector<Placed> placed(files_.size(), Placed::kNot);
  std::string error;
  auto parentOf = [&](const ReplacingFile &f) {
    for (const auto &d : directories_)
      if (d->fd == f.directoryFd_) return d->parentFd;
    return -1;
  };
  auto putInPlace = [&](ReplacingFile &f, Placed &how) -> int {
    const int parent = parentOf(f);
    const std::string target = f.target_.filename().string();
    struct stat there {};
    if (::fstatat(parent, target.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode))
      return EISDIR;
    if (::renameat2(f.directoryFd_, f.name_.c_str(), parent, target.c_str(), RENAME_EXCHANGE) == 0) {
      how = Placed::kExchanged;
      // What came back must be a file: a directory that took the target's
      // name just now goes back.
      if (::fstatat(f.directoryFd_, f.name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(there.st_mode))
        return EISDIR;
      return 0;
    }
    if (const int refused = errno; refused == ENOENT) {
      if (::renameat2(f.directoryFd_, f.name_.c_str(), parent, target.c_str(), RENAME_NOREPLACE) == 0) {
        how = Placed::kNew;
        return 0;
      }
      // A name that appeared just now, or a file system without these
      // renames: the way below keeps what is there.
      if (errno != EEXIST && errno != EINVAL) return errno;
    } else if (refused != EINVAL) {
      return refused;
    }
    // A file system without exchange: the old file is kept under a second
    // name in the private directory, a hard link where the file system has
    // them, else moved there (the target is then missing for a moment).
    const std::string backup = "old." + target;
    remember(f.directoryFd_, backup, 0, f.target_);
    bool kept = ::linkat(parent, target.c_str(), f.directoryFd_, backup.c_str(), 0) == 0;
    if (!kept && errno != ENOENT) {
      kept = ::renameat(parent, target.c_str(), f.directoryFd_, backup.c_str()) == 0;
      if (!kept && errno != ENOENT) return errno;
    }
    how = kept ? Placed::kKept : Placed::kNot;
    if (::renameat(f.directoryFd_, f.name_.c_str(), parent, target.c_str()) != 0) return errno;
    if (!kept) how = Placed::kNew;
    return 0;
  };
  auto putBack = [&](ReplacingFile &f, Placed how) -> int {
    const int parent = parentOf(f);
    const std::string target = f.target_.filename().string();
    int r = 0;
    switch (how) {
      case Placed::kNot:
        return 0;
      case Placed::kExchanged:
        r = ::renameat2(f.directoryFd_, f.name_.c_str(), parent, target.c_str(), RENAME_EXCHANGE);
        break;
      case Placed::kNew:
        r = ::renameat(parent, target.c_str(), f.directoryFd_, f.name_.c_str());
        break;
      case Placed::kKept:  // the kept old file over whatever holds the name
        r = ::renameat(f.directoryFd_, ("old." + target).c_str(), parent, target.c_str());
        break;
    }
    return r == 0 ? 0 : errno;
  };
  for (std::size_t i = 0; i < files_.size() && error.empty(); ++i) {
    if (const int status = putInPlace(*files_[i], placed[i]); status != 0) {
      error = files_[i]->target_.string() + ": cannot be put in place (" + reason(status) + ")";
      for (std::size_t j = i + 1; j-- > 0;) {
        if (const int back = putBack(*files_[j], placed[j]); back != 0)
          error += "; " + files_[j]->target_.string() + ": the earlier file could not be put back (" +
                   reason(back) + "), this run's file is there";
      }
    }
  }
  abandon();  // the old files and whatever else is left in the private directories
  if (!error.empty()) throw OutputError(error);
}

void ReplacingSet::abandon() noexcept {
  if (done_) return;
  done_ = true;
  EndingSignalsBlocked blocked;
  for (const auto &f : files_) {
    ::unlinkat(f->directoryFd_, f->name_.c_str(), 0);
    ::unlinkat(f->directoryFd_, ("old." + f->target_.filename().string()).c_str(), 0);
    forget(f->directoryFd_, f->name_);
    forget(f->directoryFd_, "old." + f->target_.filename().string());
  }
  for (const auto &d : directories_) {
    ::unlinkat(d->parentFd, d->name.c_str(), AT_REMOVEDIR);
    forget(d->parentFd, d->name);
  }
}

}  // namespace kolvex::job
