// A companion's output files, written under temporary names and put in place
// together when every one of them is complete: a viewer or a script never
// sees half a file, a failed run leaves the files of the run before it as
// they were, and a set of outputs (the export's NetCDF and CSV files, the
// plot's pictures of one job) is replaced whole or not at all.
//
// The temporaries live in a private directory that the set makes beside its
// targets (mkdtemp, mode 0700, kept open as a directory descriptor); each is
// created there exclusively and renamed from it onto its target by renameat.
// Another process that can rename entries of the job's directory can then
// neither make a companion write through a symbolic link nor slip a file of
// its own into the set: the job's other files stay as they are, and each
// target ends as the new regular file or the old one.
//
//   ReplacingSet outputs;                            // nothing on the disk yet
//   ReplacingFile &svg = outputs.add("plume-btc.svg");   // an open temporary
//   svg.write(text);                                 // or svg.stream(), svg.descriptor()
//   ReplacingFile &nc = outputs.reserve("plume.nc");  // a name only, for a library:
//   nc_create(nc.libraryPath().c_str(), NC_NETCDF4 | NC_NOCLOBBER, &id); ... nc_close(id);
//   outputs.commit();                                // all in place, or none
//
// Every failure throws OutputError naming the target: "plume.nc: cannot be
// written (No space left on device)". A set that is destroyed before its
// commit removes its temporaries and its private directory; so does
// abandonAllOutputs(), which is safe in a signal handler, for every set of
// the process (companion-process.h ends a companion that way).
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kolvex::job {

// An output that cannot be made, written or put in place; what() is the one
// line to show after the program's name.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ReplacingSet;

// One output of a set: its target's temporary in the set's private directory.
class ReplacingFile {
 public:
  ReplacingFile(const ReplacingFile &) = delete;
  ReplacingFile &operator=(const ReplacingFile &) = delete;
  ~ReplacingFile();

  // The name the file gets, as the program gave it ("run/plume.nc").
  const std::filesystem::path &target() const { return target_; }

  // The temporary's open descriptor (made by add(); -1 after complete()).
  int descriptor() const { return fd_; }
  // The temporary as a stdio stream over that descriptor, made at the first
  // call, with a buffer of `bufferBytes` that the file owns (0: stdio's own).
  std::FILE *stream(std::size_t bufferBytes = 0);
  // Appends `bytes` through the descriptor (or the stream, once there is
  // one). Throws OutputError when the system refuses them (a full disk, a
  // file size limit).
  void write(std::string_view bytes);
  // The temporary's name through the private directory's descriptor,
  // "/proc/self/fd/5/plume.nc", for a library that creates its file by name
  // (reserve()): that name resolves into the private directory whatever
  // happens to the job's directory meanwhile, and nothing exists under it
  // until the library creates it (exclusively: NC_NOCLOBBER, O_EXCL).
  std::string libraryPath() const;

  // Flushes the temporary to the disk and closes it; commit() does this
  // for a file that is still open. Throws OutputError.
  void complete();

  // "<target>: cannot be written (<reason of errorNumber>)".
  std::string failure(int errorNumber) const;

 private:
  friend class ReplacingSet;
  ReplacingFile(std::filesystem::path target, std::string name, int directoryFd);

  std::filesystem::path target_;
  std::string name_;       // the temporary's name inside the private directory
  int directoryFd_;        // the private directory
  int fd_ = -1;
  std::FILE *stream_ = nullptr;
  std::vector<char> buffer_;  // the stream's, while it is open
};

class ReplacingSet {
 public:
  ReplacingSet();
  // Abandons the set unless it was committed.
  ~ReplacingSet();
  ReplacingSet(const ReplacingSet &) = delete;
  ReplacingSet &operator=(const ReplacingSet &) = delete;

  // A target's temporary, created empty and open for writing, with the
  // permissions a new file of the user gets (0666 less the umask). The
  // reference lives as long as the set. Throws OutputError.
  ReplacingFile &add(const std::filesystem::path &target);
  // A target's temporary name, for a library that creates the file itself
  // through libraryPath(); the set takes whatever is there at commit().
  ReplacingFile &reserve(const std::filesystem::path &target);

  // Completes every file still open, then renames each onto its target,
  // exchanging it with the old file where there is one. When a rename fails
  // (the target became a directory, the disk went away), every target
  // replaced before it gets its old file back and OutputError says which
  // target failed and why, and names any old file that could not be put
  // back. Signals that end the program wait until the renames are done. The
  // private directory and the old files are removed afterwards.
  void commit();

  // Removes the temporaries and the private directory (idempotent).
  void abandon() noexcept;

  const std::vector<std::unique_ptr<ReplacingFile>> &files() const { return files_; }

 private:
  struct PrivateDirectory;
  ReplacingFile &make(const std::filesystem::path &target, bool open);
  PrivateDirectory &directoryFor(const std::filesystem::path &target);

  std::vector<std::unique_ptr<PrivateDirectory>> directories_;
  std::vector<std::unique_ptr<ReplacingFile>> files_;
  bool done_ = false;
};

// Removes the temporaries and private directories of every set of the
// process that is not committed yet, with system calls only: safe in a
// signal handler and after a library failure that leaves the heap in doubt.
void abandonAllOutputs() noexcept;

}  // namespace kolvex::job
