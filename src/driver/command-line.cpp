// Parsing the command line; the texts of --help and --version.
#include "driver/command-line.h"

#include <algorithm>
#include <charconv>
#include <algorithm>
#include <cmath>
#include <vector>

#include "recordio/number-text.h"

namespace kolvex {

namespace {

// The messages in parseCommandLine spell out 4096 and 80 as text, so a change to either constant
// has to be made there too.
constexpr unsigned kMaxThreads = 4096;
constexpr std::size_t kJobIdLength = 80;

// The result starts from a fresh CommandLine, so options and a JOBID taken before the error are
// dropped and only action and error carry information.
CommandLine usageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

// A number as every command line takes it (recordio/number-text.h).
bool readNumber(std::string_view text, double &value) {
  // On failure value keeps what it held; callers must look at the result before using it.
  const std::optional<double> number = finiteNumber(text);
  if (number) value = *number;
  return number.has_value();
}

// "semi-infinite" and the others; nothing for anything else.
std::optional<ZDomain> zDomainOf(std::string_view text) {
  if (text == "infinite") return ZDomain::kInfinite;
  if (text == "semi-infinite") return ZDomain::kSemiInfinite;
  if (text == "finite") return ZDomain::kFinite;
  return std::nullopt;
}

// "YLOW,YHIGH": two numbers and one comma; "none": no walls, not even the
// settings file's.
bool readWalls(std::string_view text, DomainChoice &domain) {
  // "none" sets a flag of its own instead of leaving walls empty, because empty walls also mean
  // that the option was not given.
  if (text == "none") {
    domain.noWalls = true;
    return true;
  }
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  // Both numbers are read into a local pair first, so a bad second number leaves domain untouched.
  // For "-50,50" the comma is at index 3 and the pair becomes -50 and 50.
  std::pair<double, double> walls;
  if (!readNumber(text.substr(0, comma), walls.first) || !readNumber(text.substr(comma + 1), walls.second))
    return false;
  domain.walls = walls;
  return true;
}

// An option with a value, "--name=value" or "--name value": true when
// arguments[i] is the option, with its value, the argument after it taken
// (i moves to it). Without that argument i ends at arguments.size().
bool valuedOption(std::span<const std::string_view> arguments, std::size_t &i, std::string_view name,
                  std::string_view &value) {
  const std::string_view a = arguments[i];
  // The size test comes first so that a[name.size()] stays in range. For "--threads=2" the name
  // has 9 characters, a[9] is '=' and the value starts at index 10. "--threadsX=2" does not match.
  if (a.size() > name.size() && a.starts_with(name) && a[name.size()] == '=') {
    value = a.substr(name.size() + 1);
    return true;
  }
  if (a != name) return false;
  ++i;
  // The next argument is taken whatever it looks like, so "--y-domain -50,50" works although the
  // value starts with a dash, and "--settings --quiet" names a file called "--quiet". With no
  // argument left, value is not written.
  if (i < arguments.size()) value = arguments[i];
  return true;
}

// The option with a value that `argument` is ("--threads" for "--threads"
// and "--threads=2"), or "".
std::string_view valuedOptionName(std::string_view argument) {
  // A new option with a value has to be added to this list and also get its own branch in
  // parseCommandLine, where the last else takes whatever is not matched by name as --settings.
  for (std::string_view name : {"--threads", "--z-domain", "--y-domain", "--settings"}) {
    if (argument == name || (argument.starts_with(name) && argument.size() > name.size() && argument[name.size()] == '='))
      return name;
  }
  return {};
}

// from_chars accepts no blank and no sign for an unsigned count, and stops at the first character
// that is no digit. So "2x" fails because at is not end, an empty text and a number too large for
// unsigned fail through error, and "0" and "4097" fail the range test.
bool readCount(std::string_view text, unsigned &count) {
  const char *end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, count);
  return error == std::errc{} && at == end && count >= 1 && count <= kMaxThreads;
}

}  // namespace

// One pass from left to right; the first error found ends it. With "--threads 2 plume", i is 0 at
// the option, valuedOption moves it to 1 for the "2", and the loop's own step goes on to "plume",
// which becomes the JOBID.
CommandLine parseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  // Turned off by the first "--". Every option branch tests it, so later arguments, even "--quiet"
  // or a second "--", fall through to the JOBID checks.
  bool options = true;
  std::vector<std::string_view> given;  // the options taken, to refuse a second one
  // Compares bare option names, so "--threads=2" and "--threads 3" count as the same option. The
  // views point into the arguments or at literals, both of which outlive this call.
  auto once = [&](std::string_view name) {
    if (std::find(given.begin(), given.end(), name) != given.end()) return false;
    given.push_back(name);
    return true;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view a = arguments[i];
    std::string_view value;
    if (options && a == "--") {
      options = false;
    } else if (options && (a == "--help" || a == "-h")) {
      // The first of --help and --version decides, and repeating them is no error. Parsing goes
      // on, so a wrong argument after --help still gives a usage error.
      if (line.action == CommandLine::Action::kRun) line.action = CommandLine::Action::kHelp;
    } else if (options && a == "--version") {
      if (line.action == CommandLine::Action::kRun) line.action = CommandLine::Action::kVersion;
    } else if (options && (a == "--accurate" || a == "--gauss-rule" || a == "--quiet" || a == "--no-asc")) {
      if (!once(a)) return usageError(std::string{a} + " is given twice");
      if (a == "--accurate" || a == "--gauss-rule") {
        // once sees two different names here and lets the pair through, so the conflict needs this
        // separate test.
        if (line.evaluation) return usageError("--accurate and --gauss-rule exclude each other");
        line.evaluation = a == "--accurate" ? Evaluation::kAccurate : Evaluation::kTabulated;
      } else if (a == "--quiet") {
        line.quiet = true;
      } else {
        line.writeASC = false;
      }
    } else if (std::string_view name = valuedOptionName(a); options && !name.empty()) {
      if (!once(name)) return usageError(std::string{name} + " is given twice");
      // The result can be ignored: name came from valuedOptionName, which applies the same match,
      // so the call succeeds. It is made for its effect on value and i.
      valuedOption(arguments, i, name, value);
      if (name == "--threads") {
        // i reaches arguments.size() only in the two-argument form with nothing after the option.
        // "--threads=" leaves i in place with an empty value, which readCount refuses. Each branch
        // below has to return in the first case, before value is used.
        if (i == arguments.size()) return usageError("--threads needs a count");
        if (!readCount(value, line.threads))
          return usageError("--threads takes a count from 1 to 4096, not \"" + std::string{value} + "\"");
      } else if (name == "--z-domain") {
        if (i == arguments.size()) return usageError("--z-domain needs infinite, semi-infinite or finite");
        line.domain.z = zDomainOf(value);
        if (!line.domain.z)
          return usageError("--z-domain takes infinite, semi-infinite or finite, not \"" + std::string{value} + "\"");
      } else if (name == "--y-domain") {
        if (i == arguments.size()) return usageError("--y-domain needs YLOW,YHIGH or none");
        if (!readWalls(value, line.domain))
          return usageError("--y-domain takes two numbers YLOW,YHIGH or none, not \"" + std::string{value} + "\"");
      } else {
        // The empty test covers "--settings=" and an empty argument after "--settings"; neither is
        // treated as the option being absent.
        if (i == arguments.size() || value.empty()) return usageError("--settings needs a file name");
        if (value.find_first_of("\r\n") != std::string_view::npos)
          return usageError("--settings takes a file name of one line");
        line.settings = std::string{value};
      }
    } else if (options && a.starts_with("-") && a.size() > 1) {
      // Misspelled options end here, and so does "--quiet=1", since flags match only as whole
      // arguments. The size test lets a single "-" pass on as a JOBID.
      return usageError("unknown option \"" + std::string{a} + "\"");
    } else if (line.JOBID) {
      // Tested before length and line ends, so a second name is reported as such even when it is
      // also too long.
      return usageError("one JOBID only, but \"" + std::string{a} + "\" follows \"" + *line.JOBID + "\"");
    } else if (a.size() > kJobIdLength) {
      return usageError("a JOBID has at most 80 characters; this one has " + std::to_string(a.size()));
    } else if (a.find_first_of("\r\n") != std::string_view::npos) {
      return usageError("a JOBID is one line");
    } else {
      // An empty argument passes all the tests above and is stored as an empty JOBID, which still
      // counts as given.
      line.JOBID = std::string{a};
    }
  }
  // For help or version the other fields hold whatever was parsed as well, so the caller has to
  // look at action first.
  return line;
}

std::string usageLine(std::string_view program) {
  // Ends with a line end, which helpText relies on: the "\n" it adds next makes the blank line
  // below the usage.
  return "usage: " + std::string{program} +
         " [--accurate | --gauss-rule] [--z-domain=KIND] [--y-domain=YLOW,YHIGH]\n"
         "       [--settings FILE] [--threads N] [--quiet] [--no-asc] [JOBID]\n";
}

std::string helpText(std::string_view program) {
  // The option names, the limits and the exit statuses are written by hand here. A new option has
  // to be entered in this text, in usageLine and in the parser; nothing ties them together.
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
         "  --gauss-rule the deck's NGAUSS-point Gauss rule (the default), also\n"
         "               where the settings file says accurate = true\n"
         "  --z-domain=infinite | semi-infinite | finite\n"
         "               the aquifer in z (z points up). infinite (the default):\n"
         "               unbounded above and below the source. semi-infinite: a\n"
         "               no-flux plane at z = 0; the domain is the side that holds\n"
         "               the source: z >= 0 above an aquifer base (Z1 >= 0), or\n"
         "               z <= 0 below a water table (Z2 <= 0). finite: no-flux\n"
         "               planes at z = 0, the base, and z = THICK, the top\n"
         "               (0 <= Z1 <= Z2 <= THICK). The listing names the planes\n"
         "  --y-domain=YLOW,YHIGH | none\n"
         "               no-flux walls at y = YLOW and y = YHIGH (YLOW <= -W/2,\n"
         "               W/2 <= YHIGH); without it y is unbounded; none: no\n"
         "               walls, not even the settings file's\n"
         "  --settings FILE\n"
         "               the job's settings file (TOML) instead of JOBID.toml,\n"
         "               which is used when it is a file: the aquifer's\n"
         "               boundaries ([aquifer] z-domain, y-domain) and the\n"
         "               evaluation ([evaluation] accurate); an option given\n"
         "               here overrides the file. The listing names the file\n"
         "               and its fingerprint\n"
         "  --threads N  use at most N threads (default: every CPU the process may\n"
         "               use); the results are the same byte for byte\n"
         "  --quiet      no progress records on the console (the times and nodes\n"
         "               as they are computed); the headings stay, and every file\n"
         "               is the same byte for byte\n"
         "  --no-asc     no JOBID.ASC: the distributions are in JOBID.UCN only;\n"
         "               a JOBID.ASC of an earlier run is removed, so that none\n"
         "               is left beside this run's files\n"
         "  --help       this text\n"
         "  --version    the program's version\n"
         "\n"
         "Exit status: 0 complete run; 1 the deck or the settings file failed a\n"
         "check (message on standard error), the quadrature could not be\n"
         "evaluated (report on standard output), or a concentration written is\n"
         "not a finite number;\n"
         "2 wrong command line; otherwise the run-time error number (24, 29, 30,\n"
         "38, 59, 64, ...) with its report on standard error.\n";
}

std::string versionText(std::string_view program) {
  return std::string{program} + " " + KOLVEX_VERSION + "\n";
}

}  // namespace kolvex
