// The job's file names from the JOBID typed at the console.
#pragma once

#include <string>
#include <string_view>

namespace kolvex {

// Unit numbers that name the job's files in run-time error reports.
enum JobUnit : int {
  kUnitINP = 55,
  kUnitLST = 60,
  kUnitOBS = 61,
  kUnitCNF = 62,
  kUnitMSH = 63,
  kUnitASC = 64,
  kUnitUCN = 65,
};

// The base name is the text before the first blank of the 80-character
// JOBID; it is empty when JOBID starts with a blank or holds no blank at all.
// Examples: "case 1" -> "case"; "job.1" -> "job.1"; 80 non-blanks -> "".
std::string baseName(std::string_view JOBID);

// Base name followed directly by the extension: no dot, case or path
// handling ("job.1" + ".INP" = "job.1.INP").
inline std::string jobFileName(std::string_view base, std::string_view extension) {
  return std::string{base} + std::string{extension};
}

}  // namespace kolvex
