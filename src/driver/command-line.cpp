// Parsing the command line; the texts of --help and --version.
#include "driver/command-line.h"

#include <charconv>

namespace kolvex {

namespace {

constexpr unsigned kMaxThreads = 4096;
constexpr std::size_t kJobIdLength = 80;

CommandLine usageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

bool readCount(std::string_view text, unsigned &count) {
  const char *end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, count);
  return error == std::errc{} && at == end && count >= 1 && count <= kMaxThreads;
}

}  // namespace

CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  bool options = true;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      if (line.action == CommandLine::Action::kRun) line.action = CommandLine::Action::kHelp;
    } else if (options && a == "--version") {
      if (line.action == CommandLine::Action::kRun) line.action = CommandLine::Action::kVersion;
    } else if (options && a == "--accurate") {
      line.evaluation = Evaluation::kAccurate;
    } else if (options && (a == "--threads" || a.starts_with("--threads="))) {
      std::string_view count;
      if (a == "--threads") {
        if (i + 1 == arguments.size()) return usageError("--threads needs a count");
        count = arguments[++i];
      } else {
        count = a.substr(10);
      }
      if (!readCount(count, line.threads))
        return usageError("--threads takes a count from 1 to 4096, not \"" + std::string{count} + "\"");
    } else if (options && a.starts_with("-") && a.size() > 1) {
      return usageError("unknown option \"" + std::string{a} + "\"");
    } else if (line.JOBID) {
      return usageError("one JOBID only, but \"" + std::string{a} + "\" follows \"" + *line.JOBID + "\"");
    } else if (a.size() > kJobIdLength) {
      return usageError("a JOBID has at most 80 characters; this one has " + std::to_string(a.size()));
    } else if (a.find_first_of("\r\n") != std::string_view::npos) {
      return usageError("a JOBID is one line");
    } else {
      line.JOBID = std::string{a};
    }
  }
  return line;
}

std::string usageLine(std::string_view program) {
  return "usage: " + std::string{program} + " [--accurate] [--threads N] [JOBID]\n";
}

std::string helpText(std::string_view program) {
  return usageLine(program) +
         "\n"
         "Concentrations of a dissolved contaminant from a rectangular patch source\n"
         "whose strength decays in time (analytical 3-D transport solution).\n"
         "\n"
         "Without JOBID the program asks for it at the console; with JOBID it runs\n"
         "exactly as if it had been typed there. It reads the deck JOBID.INP and\n"
         "writes JOBID.LST (the listing), JOBID.OBS (breakthrough curves),\n"
         "JOBID.CNF and JOBID.MSH (the grid), JOBID.ASC and JOBID.UCN (the\n"
         "concentration distributions as text and as binary layer records).\n"
         "\n"
         "Options:\n"
         "  --accurate   compute every concentration as the integral itself, to a\n"
         "               relative error below 1e-9 (absolute 1e-21 CO below\n"
         "               1e-12 CO), instead of the fixed NGAUSS-point Gauss rule;\n"
         "               NGAUSS is still read, listed and checked but not used,\n"
         "               and the listing ends with a line saying so\n"
         "  --threads N  use at most N threads (default: every CPU the process may\n"
         "               use); the results are the same byte for byte\n"
         "  --help       this text\n"
         "  --version    the program's version\n"
         "\n"
         "Exit status: 0 complete run; 1 the deck failed a check (message on\n"
         "standard error), the quadrature could not be evaluated (report on\n"
         "standard output), or a concentration written is not a finite number;\n"
         "2 wrong command line; otherwise the run-time error number (24, 29, 30,\n"
         "38, 59, 64, ...) with its report on standard error.\n";
}

std::string versionText(std::string_view program) {
  return std::string{program} + " " + KOLVEX_VERSION + "\n";
}

}  // namespace kolvex
