// An output file written under a temporary name in its own directory and put
// in place by a rename when everything of the export is complete: a reader
// never sees half a file, and a failed export leaves the files of the one
// before it as they were.
#pragma once

#include <filesystem>
#include <string>

namespace kolvex::exporter {

class PendingFile {
 public:
  // Creates an empty file beside `finalPath`, named like it plus ".tmp" and
  // the process id ("plume.nc.tmp4711", with a count after it when that is
  // taken), with the permissions of a new file (0666 less the umask). Throws
  // ExportError naming `finalPath` when it cannot be made.
  explicit PendingFile(std::filesystem::path finalPath);
  // Removes the temporary file unless it was put in place.
  ~PendingFile();
  PendingFile(const PendingFile &) = delete;
  PendingFile &operator=(const PendingFile &) = delete;

  const std::filesystem::path &temporaryPath() const { return temporary_; }
  const std::filesystem::path &finalPath() const { return final_; }
  std::string label() const { return final_.filename().string(); }  // for messages

  // Renames the complete file to its final name, replacing a file of that
  // name. Throws ExportError when the rename fails.
  void putInPlace();

 private:
  std::filesystem::path final_, temporary_;
  bool placed_ = false;
};

}  // namespace kolvex::exporter
