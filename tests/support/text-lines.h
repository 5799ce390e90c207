// The lines of a job's text files for tests that change them: split at the
// line feeds with each CR kept, so that a file joined again is byte for byte
// the one read, and one line edited in place.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/test-support.h"

namespace kolvex::test {

inline std::vector<std::string> linesOf(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in{text};
  for (std::string line; std::getline(in, line);) lines.push_back(line);  // CR kept
  return lines;
}

inline std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) text += line + "\n";
  return text;
}

// Edits line `number` (from 1) of a text file; its CR LF stays.
inline void editLine(const std::filesystem::path &path, std::size_t number,
                     const std::function<void(std::string &)> &edit) {
  std::vector<std::string> lines = linesOf(readFile(path));
  edit(lines.at(number - 1));
  writeFile(path, joined(lines));
}

}  // namespace kolvex::test
