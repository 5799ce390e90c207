// The companions' readers on bytes given by the fuzzer. The input's first
// byte (modulo kModes) chooses the reader, the rest is the file:
//    0  the job's settings file (parseJobSettings); a file it takes, written
//       back by settingsFileText, must read back to the same values
//    1  an observation CSV of the fit, without a frame (no dates, no map)
//    2  the same with a frame: start date 2018-03-15 in days, the grid
//       placed on the map (dates and easting,northing taken)
//    3  the companions' CSV reader, without remarks
//    4  the same, with # remarks
//    5  a study's parameter file (and whether it is a table of parameter sets)
//    6  a study set up from it: the parameter file or the CSV of parameter
//       sets, drawn and checked on a valid deck
//    7  a study's settings as a shard carries them, built from the bytes:
//       settingsText must read back to the same settings
//    8  a study's settings text (settingsFromText)
//    9  a shard's file (JOBID-mc-shard-I-of-N.bin): header, settings, two
//       rows of three point values, two distribution times of two nodes
//   10 to 16  one file of a finished job, the others those of a valid run
//       (the conformance case v_mixed_04): .LST, .OBS, .UCN, .ASC (then
//       without .UCN), .CNF, a settings file given as --settings, .INP;
//       the job read with readJobResults
// A refusal is the reader's own exception type (UserError, SettingsError);
// any other exception, a sanitizer report or a value that does not read
// back is a crash.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "driver/job-settings.h"
#include "fit/observations.h"
#include "fuzz-support.h"
#include "job/csv-reader.h"
#include "job/job-definition.h"
#include "job/job-results.h"
#include "uncertainty/parameter-file.h"
#include "uncertainty/shard-file.h"
#include "uncertainty/study-setup.h"

namespace {

namespace fs = std::filesystem;
using kolvex::fuzz::fail;
using kolvex::job::UserError;

constexpr unsigned kModes = 17;

// The valid job: its directory, and the bytes of each of its files.
std::string jobDir, jobBase, studyBase, shardPath;
struct JobFile {
  const char *extension;
  std::string bytes;
};
std::vector<JobFile> jobFiles;

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

template <typename T>
bool sameSetting(const kolvex::Setting<T> &a, const kolvex::Setting<T> &b) {
  if (a.value.has_value() != b.value.has_value()) return false;
  if (!a) return true;
  if constexpr (std::is_same_v<T, double>) {
    return sameBits(*a, *b);
  } else if constexpr (std::is_same_v<T, std::pair<double, double>>) {
    return sameBits(a->first, b->first) && sameBits(a->second, b->second);
  } else {
    return *a == *b;
  }
}

void settingsFile(std::string_view bytes) {
  kolvex::JobSettings read;
  try {
    read = kolvex::parseJobSettings(bytes, "f.toml");
  } catch (const kolvex::SettingsError &) {
    return;
  }
  const kolvex::Domain domain = kolvex::domainOf(&read, {}, 10.0);
  const bool accurate = read.accurate ? *read.accurate : false;
  const std::string text = kolvex::settingsFileText(read, domain, accurate);
  kolvex::JobSettings back;
  try {
    back = kolvex::parseJobSettings(text, "f.toml");
  } catch (const kolvex::SettingsError &error) {
    fail(std::string{"the written settings do not read back: "} + error.what() + "\n" + text);
  }
  auto differs = [&](const char *what) { fail(std::string{what} + " does not read back:\n" + text); };
  if (!back.zDomain || *back.zDomain != domain.z) differs("z-domain");
  if (back.yDomain.value.has_value() != domain.walls ||
      (domain.walls && !(sameBits(back.yDomain->first, domain.YLOW) && sameBits(back.yDomain->second, domain.YHIGH))))
    differs("y-domain");
  if (!back.accurate || *back.accurate != accurate) differs("accurate");
  if (!sameSetting(back.startDate, read.startDate)) differs("start-date");
  if (!sameSetting(back.origin, read.origin)) differs("origin");
  if (!sameSetting(back.azimuth, read.azimuth)) differs("azimuth");
  if (!sameSetting(back.crs, read.crs)) differs("crs");
  if (!sameSetting(back.lengthUnit, read.lengthUnit)) differs("length-unit");
  if (!sameSetting(back.timeUnit, read.timeUnit)) differs("time-unit");
  if (!sameSetting(back.concentrationUnit, read.concentrationUnit)) differs("concentration-unit");
  if (back.species.size() != read.species.size()) differs("species");
  for (std::size_t n = 0; n < read.species.size(); ++n) {
    if (!sameSetting(back.species[n].name, read.species[n].name)) differs("species' name");
    if (!sameSetting(back.species[n].standard, read.species[n].standard)) differs("species' standard");
  }
}

void observations(const std::string &text, bool framed) {
  kolvex::fit::ObservationFrame frame;
  if (framed) {
    frame.startDate = "2018-03-15";
    frame.place = kolvex::fit::ObservationFrame::Place{500120.0, 5400300.0, 0.8660254037844386, 0.5, 1.0};
  }
  kolvex::fit::ObservationColumns columns;
  try {
    const auto read = kolvex::fit::parseObservations(text, "f.csv", frame, &columns);
    for (const auto &o : read) {
      if (!(std::isfinite(o.x) && std::isfinite(o.y) && std::isfinite(o.z) && std::isfinite(o.time) &&
            std::isfinite(o.value) && std::isfinite(o.weight)))
        fail("an observation taken with a value that is no finite number");
      if (!(o.time > 0) || !(o.value > 0) || !(o.weight > 0)) fail("an observation taken with a value <= 0");
      if (o.other.size() != columns.other.size()) fail("an observation with other columns than the header's");
    }
  } catch (const UserError &) {
  }
}

void csv(std::string_view text, bool remarks) {
  try {
    const auto rows = kolvex::job::readCsv(text, "f.csv", {.remarks = remarks});
    for (const auto &row : rows) {
      if (row.fields.size() != rows.front().fields.size()) fail("a row taken with another count of fields");
      for (const auto &field : row.fields)
        if (field.line < row.line || field.line == 0 || field.column == 0) fail("a field's place is wrong");
    }
  } catch (const UserError &) {
  }
}

void parameterFile(std::string_view text) {
  (void)kolvex::uncertainty::isParameterTable(text);
  const auto result = kolvex::uncertainty::readParameterFile(text, "f.txt");
  if (!result.error) {
    const auto &file = result.file;
    if (file.names.empty() || file.names.size() != file.distributions.size())
      fail("a parameter file taken without a distribution for every name");
  }
}

void study(const std::string &text) {
  kolvex::uncertainty::StudySettings settings;
  settings.parametersName = "f.txt";
  settings.parametersText = text;
  settings.realizations = 20;
  try {
    (void)kolvex::uncertainty::setUpStudy(studyBase, settings);
  } catch (const UserError &) {
  }
}

// Bytes taken one field at a time; zeros past the end.
class ByteSource {
 public:
  ByteSource(const std::uint8_t *data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t word(std::size_t bytes) {
    std::uint64_t value = 0;
    for (std::size_t k = 0; k < bytes; ++k) value = value << 8 | (at_ < size_ ? data_[at_++] : 0u);
    return value;
  }
  std::string rest() {
    std::string text(reinterpret_cast<const char *>(data_ + at_), size_ - at_);
    at_ = size_;
    return text;
  }

 private:
  const std::uint8_t *data_;
  std::size_t size_, at_ = 0;
};

void studySettingsRoundTrip(const std::uint8_t *data, std::size_t size) {
  using kolvex::uncertainty::Sampling;
  ByteSource in{data, size};
  kolvex::uncertainty::StudySettings s;
  const std::uint64_t flags = in.word(1);
  s.sampling = static_cast<Sampling>(flags % 3);
  s.accurate = (flags & 4) != 0;
  s.values = (flags & 8) != 0;
  s.domain.z = static_cast<kolvex::ZDomain>((flags >> 4) % 3);
  s.domain.walls = (flags & 64) != 0;
  s.seed = in.word(8);
  s.realizations = in.word(8);
  s.deckHash = in.word(8);
  if ((flags & 128) != 0) s.threshold = std::bit_cast<double>(in.word(8));
  if (s.domain.walls) {
    s.domain.YLOW = std::bit_cast<double>(in.word(8));
    s.domain.YHIGH = std::bit_cast<double>(in.word(8));
  }
  std::string text = in.rest();
  const std::size_t nul = text.find('\0');
  s.parametersName = text.substr(0, nul);
  if (nul != std::string::npos) s.parametersText = text.substr(nul + 1);

  const std::string written = kolvex::uncertainty::settingsText(s);
  kolvex::uncertainty::StudySettings back;
  try {
    back = kolvex::uncertainty::settingsFromText(written, "f.bin");
  } catch (const UserError &error) {
    fail(std::string{"a study's settings do not read back: "} + error.what());
  }
  if (back.parametersName != s.parametersName || back.parametersText != s.parametersText ||
      back.sampling != s.sampling || back.seed != s.seed || back.realizations != s.realizations ||
      back.threshold.has_value() != s.threshold.has_value() ||
      (s.threshold && !sameBits(*back.threshold, *s.threshold)) || back.accurate != s.accurate ||
      back.domain.z != s.domain.z || back.domain.walls != s.domain.walls ||
      !sameBits(back.domain.YLOW, s.domain.YLOW) || !sameBits(back.domain.YHIGH, s.domain.YHIGH) ||
      back.values != s.values || back.deckHash != s.deckHash)
    fail("a study's settings read back to other values");
}

void studySettingsText(std::string_view text) {
  try {
    (void)kolvex::uncertainty::settingsFromText(text, "f.bin");
  } catch (const UserError &) {
  }
}

void shard(const std::uint8_t *data, std::size_t size) {
  kolvex::fuzz::writeWholeFile(shardPath, data, size);
  try {
    kolvex::uncertainty::ShardReader reader{shardPath};
    studySettingsText(reader.settings());
    std::vector<double> values;
    reader.readPoints(2, 3, values);
    if (values.size() != 6) fail("a shard's points read into another count of values");
    std::vector<std::uint32_t> counts(2 * kolvex::uncertainty::Ladder::kCounts), exceed(2);
    reader.addDistribution(0, counts, {});
    reader.addDistribution(1, counts, exceed);
    reader.finish();
  } catch (const UserError &) {
  }
}

void job(unsigned mode, const std::uint8_t *data, std::size_t size) {
  const char *const kFuzzed[]{".LST", ".OBS", ".UCN", ".ASC", ".CNF", ".toml", ".INP"};
  const std::string fuzzed = kFuzzed[mode];
  std::error_code ignored;
  fs::remove(jobBase + ".toml", ignored);
  for (const JobFile &file : jobFiles) {
    const std::string path = jobBase + file.extension;
    if (fuzzed == ".ASC" && std::strcmp(file.extension, ".UCN") == 0) {
      fs::remove(path, ignored);
      continue;
    }
    kolvex::fuzz::writeWholeFile(path, reinterpret_cast<const std::uint8_t *>(file.bytes.data()), file.bytes.size());
  }
  std::optional<std::string> settings;
  if (fuzzed == ".toml") {
    settings = jobDir + "/site.toml";
    kolvex::fuzz::writeWholeFile(*settings, data, size);
  } else {
    kolvex::fuzz::writeWholeFile(jobBase + fuzzed, data, size);
  }
  try {
    (void)kolvex::job::readJobResults(jobBase, settings);
  } catch (const UserError &) {
  } catch (const kolvex::SettingsError &) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  kolvex::fuzz::setUpProcess();
  jobDir = kolvex::fuzz::workPath("job");
  jobBase = jobDir + "/case";
  studyBase = kolvex::fuzz::workPath("study");
  shardPath = kolvex::fuzz::workPath("f-mc-shard-1-of-2.bin");
  fs::create_directory(jobDir);
  const fs::path from = KOLVEX_FUZZ_JOB_CASE;
  const std::string deck = kolvex::fuzz::readWholeFile((from / "deck.INP").string());
  if (deck.empty()) fail("the job's case is missing: " + from.string());
  jobFiles.push_back({".INP", deck});
  // The listing first: the results must not be older than it.
  for (const char *extension : {".LST", ".OBS", ".UCN", ".ASC", ".CNF", ".MSH"})
    jobFiles.push_back({extension, kolvex::fuzz::readWholeFile((from / "expected/files" / ("case" + std::string{extension})).string())});
  kolvex::fuzz::writeWholeFile(studyBase + ".INP", reinterpret_cast<const std::uint8_t *>(deck.data()), deck.size());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned mode = data[0] % kModes;
  ++data;
  --size;
  const std::string text(reinterpret_cast<const char *>(data), size);
  kolvex::fuzz::QuietStderr quiet;
  switch (mode) {
    case 0: settingsFile(text); break;
    case 1: observations(text, false); break;
    case 2: observations(text, true); break;
    case 3: csv(text, false); break;
    case 4: csv(text, true); break;
    case 5: parameterFile(text); break;
    case 6: study(text); break;
    case 7: studySettingsRoundTrip(data, size); break;
    case 8: studySettingsText(text); break;
    case 9: shard(data, size); break;
    default: job(mode - 10, data, size); break;
  }
  return 0;
}
