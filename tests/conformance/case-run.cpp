// Reading a case, running a program on it, and describing differences.
#include "conformance/case-run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "conformance/json-lite.h"

namespace kolvex::test::conformance {

fs::path casesDirectory() { return fs::path(KOLVEX_TEST_DATA) / "conformance" / "cases"; }

std::vector<std::string> caseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(casesDirectory(), ec))
    if (entry.is_directory() && fs::is_regular_file(entry.path() / "meta.json"))
      names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::optional<std::string> optionalString(const json::Value *v) {
  if (!v || v->isNull()) return std::nullopt;
  return v->asString();
}

bool flag(const json::Value &spec, std::string_view key) {
  const json::Value *v = spec.find(key);
  return v && !v->isNull() && v->asBoolean();
}

std::optional<long long> optionalInteger(const json::Value &spec, std::string_view key) {
  const json::Value *v = spec.find(key);
  if (!v) return std::nullopt;
  return v->asInteger();
}

}  // namespace

CaseMeta readMeta(const fs::path &caseDir) {
  const fs::path file = caseDir / "meta.json";
  try {
    const json::Value root = json::parse(readFile(file));
    CaseMeta meta;
    if (const json::Value *name = root.find("name")) meta.name = name->asString();
    if (const json::Value *text = root.find("description")) meta.description = text->asString();
    const json::Value *stdinText = root.find("stdin");
    if (!stdinText) throw std::runtime_error("no \"stdin\"");
    meta.stdinText = stdinText->asString();
    meta.deck = optionalString(root.find("deck"));
    const json::Value *expect = root.find("expect");
    if (!expect || expect->isNull()) return meta;
    expect->asObject();
    meta.exit = optionalInteger(*expect, "exit");
    meta.stdoutFile = optionalString(expect->find("stdout"));
    if (const json::Value *err = expect->find("stderr"); err && !err->isNull()) {
      StderrExpectation s;
      s.kind = err->find("kind") ? err->find("kind")->asString() : "";
      if (s.kind != "empty" && s.kind != "exact" && s.kind != "severe" && s.kind != "severe-prefix")
        throw std::runtime_error("unknown stderr kind \"" + s.kind + "\"");
      if (const json::Value *text = err->find("text")) s.text = text->asString();
      meta.stderrExpectation = s;
    }
    if (const json::Value *files = expect->find("files"); files && !files->isNull()) {
      for (const auto &[name, spec] : files->asObject()) {
        spec.asObject();
        FileExpectation f;
        f.name = name;
        f.absent = flag(spec, "absent");
        f.empty = flag(spec, "empty");
        f.unchanged = flag(spec, "unchanged");
        f.content = optionalString(spec.find("content"));
        f.lines = optionalInteger(spec, "lines");
        f.size = optionalInteger(spec, "size");
        meta.files.push_back(std::move(f));
      }
      std::sort(meta.files.begin(), meta.files.end(),
                [](const FileExpectation &a, const FileExpectation &b) { return a.name < b.name; });
    }
    return meta;
  } catch (const std::exception &e) {
    throw std::runtime_error(file.string() + ": " + e.what());
  }
}

std::vector<std::string> walkFiles(const fs::path &root) {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_symlink() && it->is_regular_file())
      files.push_back(it->path().lexically_relative(root).generic_string());
  }
  if (ec) throw std::runtime_error("cannot list " + root.string() + ": " + ec.message());
  std::sort(files.begin(), files.end());
  return files;
}

CaseRun::CaseRun(const fs::path &caseDir, const CaseMeta &meta, const Program &program,
                 std::chrono::milliseconds limit)
    : runDir_(root_ / "run") {
  fs::create_directory(runDir_);
  const fs::path pre = caseDir / "pre";
  for (const std::string &name : walkFiles(pre)) {
    fs::create_directories((runDir_ / name).parent_path());
    fs::copy_file(pre / name, runDir_ / name);
  }
  if (meta.deck) {
    deckBytes_ = readFile(caseDir / "deck.INP");
    fs::create_directories((runDir_ / *meta.deck).parent_path());
    writeFile(runDir_ / *meta.deck, deckBytes_);
  }
  outcome_ = runProgramWithin(program, runDir_, meta.stdinText, limit);
}

std::string CaseRun::statusText() const {
  if (outcome_.signal != 0) return "signal " + std::to_string(outcome_.signal);
  return std::to_string(outcome_.run.status);
}

std::string CaseRun::failureToRun() const {
  if (!outcome_.startError.empty()) return outcome_.startError;
  if (outcome_.timedOut)
    return "timeout after " +
           std::to_string(
               std::chrono::duration_cast<std::chrono::seconds>(kCaseTimeLimit).count()) +
           " s";
  return "";
}

std::string show(std::string_view bytes, std::size_t limit) {
  std::string s = "\"";
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '\r': s += "\\r"; break;
      case '\n': s += "\\n"; break;
      case '\t': s += "\\t"; break;
      case '\\': s += "\\\\"; break;
      case '"': s += "\\\""; break;
      default:
        if (c >= 0x20 && c < 0x7F) {
          s += static_cast<char>(c);
        } else {
          char hex[5];
          std::snprintf(hex, sizeof hex, "\\x%02x", c);
          s += hex;
        }
    }
  }
  s += '"';
  if (s.size() > limit) s = s.substr(0, limit) + "...";
  return s;
}

namespace {

// The lines of `text`, each with its line feed; the empty piece after a
// final line feed counts as the end of the file.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t from = 0;
  for (;;) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string_view::npos) {
      lines.push_back(text.substr(from));
      return lines;
    }
    lines.push_back(text.substr(from, nl + 1 - from));
    from = nl + 1;
  }
}

}  // namespace

std::optional<std::string> firstDifference(std::string_view label, std::string_view expected,
                                           std::string_view actual, bool binary) {
  if (expected == actual) return std::nullopt;
  const std::string name(label);
  if (binary) {
    std::size_t n = std::min(expected.size(), actual.size()), i = 0;
    while (i < n && expected[i] == actual[i]) ++i;
    return name + ": byte " + std::to_string(i) + ": expected " + show(expected.substr(i, 16)) +
           " got " + show(actual.substr(i, 16)) + " (sizes " + std::to_string(expected.size()) +
           ", " + std::to_string(actual.size()) + ")";
  }
  const auto want = splitLines(expected), got = splitLines(actual);
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const bool haveWant = i < want.size() && !want[i].empty();
    const bool haveGot = i < got.size() && !got[i].empty();
    if (haveWant && haveGot && want[i] == got[i]) continue;
    if (!haveWant && !haveGot) continue;
    const std::string at = name + " line " + std::to_string(i + 1) + ": ";
    if (!haveWant) return at + "expected end of file, got " + show(got[i]);
    if (!haveGot) return at + "expected " + show(want[i]) + ", got end of file";
    return at + "expected " + show(want[i]) + " got " + show(got[i]);
  }
  return name + ": differs";
}

bool isBinaryFile(std::string_view name) {
  return name.size() >= 4 && name.substr(name.size() - 4) == ".UCN";
}

std::string testNameOf(const std::string &caseName) {
  std::string name = caseName;
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name.empty() ? "_" : name;
}

}  // namespace kolvex::test::conformance
