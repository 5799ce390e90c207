// A companion's output file, written under a temporary name in the directory
// of its final name and renamed onto that name only when it is complete: a
// viewer or a script never sees half a file, and an old file stays whole
// until the new one replaces it (a reader that has it open keeps reading it).
//
//   std::string error;
//   auto file = ReplacingFile::create("plume-btc.svg", error);
//   if (!file || !file->write(svg, error) || !file->commit(error)) ... report error
//
// A library that writes by path (netCDF, ...) writes to temporaryPath() and
// the companion calls commit() after the library has closed the file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kolvex::job {

class ReplacingFile {
 public:
  // Creates an empty temporary file beside `target`, named
  // ".<name>.<process id>.<n>.tmp" and made with the permissions a new file
  // of the user gets (0666 less the umask). Empty, with `error` set to
  // "<target>: cannot be written (<reason>)", when it cannot be made.
  static std::optional<ReplacingFile> create(const std::filesystem::path &target, std::string &error);

  ReplacingFile(ReplacingFile &&other) noexcept;
  ReplacingFile &operator=(ReplacingFile &&) = delete;
  ReplacingFile(const ReplacingFile &) = delete;
  // Removes the temporary file when it was not committed.
  ~ReplacingFile();

  const std::filesystem::path &temporaryPath() const { return temporary_; }
  const std::filesystem::path &target() const { return target_; }

  // Appends `bytes`; false with `error` set when the system refuses them
  // (a full disk, a file size limit).
  bool write(std::string_view bytes, std::string &error);

  // Flushes the file to the disk, closes it and renames it onto the target;
  // false with `error` set (the temporary file is then removed).
  bool commit(std::string &error);

 private:
  ReplacingFile(std::filesystem::path target, std::filesystem::path temporary, int fd);
  std::string failure(int errorNumber) const;

  std::filesystem::path target_, temporary_;
  int fd_ = -1;            // open until commit
  bool committed_ = false;
};

}  // namespace kolvex::job
