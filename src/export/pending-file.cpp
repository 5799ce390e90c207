// Temporary names made with O_EXCL, so that two exports of the same job never
// write into one file, and renamed in the same directory, which the system
// does in one step.
#include "export/pending-file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export/export-error.h"

namespace kolvex::exporter {

namespace fs = std::filesystem;

PendingFile::PendingFile(fs::path finalPath) : final_(std::move(finalPath)) {
  const std::string stem = final_.string() + ".tmp" + std::to_string(::getpid());
  for (int attempt = 0;; ++attempt) {
    temporary_ = attempt == 0 ? stem : stem + "." + std::to_string(attempt);
    int fd = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return;
    }
    if (errno != EEXIST || attempt == 100)
      throw ExportError(label() + ": cannot be written (" + std::strerror(errno) + ")");
  }
}

PendingFile::~PendingFile() {
  if (!placed_) ::unlink(temporary_.c_str());
}

void PendingFile::putInPlace() {
  if (std::rename(temporary_.c_str(), final_.c_str()) != 0)
    throw ExportError(label() + ": cannot be put in place (" + std::strerror(errno) + ")");
  placed_ = true;
}

}  // namespace kolvex::exporter
