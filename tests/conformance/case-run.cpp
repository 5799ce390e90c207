// Reading a case, running a program on it, and describing differences.
#include "conformance/case-run.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace kolvex::test::conformance {

// Supplies the conformance tests with their cases, their runs and their wording of differences.
// readMeta turns a case's meta.json into a CaseMeta, which the CaseRun constructor uses to fill a
// run directory and run the program there at once. Paths and texts stay plain bytes throughout,
// and the listings are sorted so that reports do not depend on the order of the file system.
// firstDifference and show then reduce two outputs to a single readable line.
fs::path casesDirectory() { return fs::path(KOLVEX_TEST_DATA) / "conformance" / "cases"; }

// With the error code, a cases directory that does not exist gives an empty iteration instead of
// an exception. Directories without a meta.json are passed over.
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

using Json = nlohmann::json;

// Texts are bytes: a \u00XX escape stands for the one byte XX, the way the
// case runner writes texts to the program (nlohmann-json hands it over as
// UTF-8). Anything beyond \u00FF, and raw bytes above 0x7F in the file, are
// refused rather than guessed at.
std::string bytesOf(const Json &v) {
  // get_ref throws when the value is not a string; readMeta catches that and puts the file's path
  // before the message.
  const std::string &utf8 = v.get_ref<const std::string &>();
  std::string bytes;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size()) {
      bytes += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    } else {
      throw std::runtime_error("a text holds a character beyond \\u00FF");
    }
  }
  return bytes;
}

// Returns null both for a missing key and for a value that is no object, so callers can look into
// a value without checking its type first. The pointer goes into `object` and is good only as long
// as that lives unchanged.
const Json *find(const Json &object, const char *key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> optionalString(const Json *v) {
  if (!v || v->is_null()) return std::nullopt;
  return bytesOf(*v);
}

// Missing and null both read as false; get<bool> throws for a value of another type, such as 1 or
// "true".
bool flag(const Json &object, const char *key) {
  const Json *v = find(object, key);
  return v && !v->is_null() && v->get<bool>();
}

// A count written as a whole number: 48 is 48; 4.5 is refused.
std::optional<long long> optionalInteger(const Json &object, const char *key) {
  // Only a missing key means no expectation here. A null is refused like 4.5, unlike in
  // optionalString and flag.
  const Json *v = find(object, key);
  if (!v) return std::nullopt;
  if (!v->is_number_integer()) throw std::runtime_error(std::string{"\""} + key + "\" is no whole number");
  return v->get<long long>();
}

void requireObject(const Json &v, const std::string &what) {
  if (!v.is_object()) throw std::runtime_error(what + " is no object but " + v.type_name());
}

}  // namespace

// Checks the raw bytes, parses, then fills the fields one by one. "stdin" is the one key that must
// be present; without "expect" the case carries no expectations from this file. Every
// std::exception thrown inside the try block leaves as a runtime_error that begins with the file's
// path.
CaseMeta readMeta(const fs::path &caseDir) {
  const fs::path file = caseDir / "meta.json";
  try {
    const std::string text = readFile(file);
    for (std::size_t i = 0; i < text.size(); ++i)
      if (static_cast<unsigned char>(text[i]) > 0x7F)
        throw std::runtime_error("a byte above 0x7F at offset " + std::to_string(i) + "; write it as \\u00XX");
    const Json root = Json::parse(text);
    requireObject(root, "the file");
    CaseMeta meta;
    if (const Json *name = find(root, "name")) meta.name = bytesOf(*name);
    if (const Json *description = find(root, "description")) meta.description = bytesOf(*description);
    const Json *stdinText = find(root, "stdin");
    if (!stdinText) throw std::runtime_error("no \"stdin\"");
    meta.stdinText = bytesOf(*stdinText);
    meta.deck = optionalString(find(root, "deck"));
    const Json *expect = find(root, "expect");
    if (!expect || expect->is_null()) return meta;
    requireObject(*expect, "\"expect\"");
    meta.exit = optionalInteger(*expect, "exit");
    meta.stdoutFile = optionalString(find(*expect, "stdout"));
    if (const Json *err = find(*expect, "stderr"); err && !err->is_null()) {
      StderrExpectation s;
      // A missing "kind" becomes the empty text, which the next test refuses as unknown, so a
      // stderr expectation cannot pass without a kind.
      s.kind = find(*err, "kind") ? bytesOf(*find(*err, "kind")) : "";
      if (s.kind != "empty" && s.kind != "exact" && s.kind != "severe" && s.kind != "severe-prefix")
        throw std::runtime_error("unknown stderr kind \"" + s.kind + "\"");
      if (const Json *errText = find(*err, "text")) s.text = bytesOf(*errText);
      meta.stderrExpectation = s;
    }
    if (const Json *files = find(*expect, "files"); files && !files->is_null()) {
      requireObject(*files, "\"files\"");
      for (const auto &[name, entry] : files->items()) {
        requireObject(entry, "\"" + name + "\"");
        FileExpectation f;
        // The key is wrapped as a JSON value so that bytesOf turns its escapes into bytes as it
        // does for the other texts.
        f.name = bytesOf(Json(name));
        f.absent = flag(entry, "absent");
        f.empty = flag(entry, "empty");
        f.unchanged = flag(entry, "unchanged");
        f.content = optionalString(find(entry, "content"));
        f.lines = optionalInteger(entry, "lines");
        f.size = optionalInteger(entry, "size");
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

// A root that is missing or no directory gives an empty list, which lets callers pass an optional
// directory such as pre/ unchecked. Paths come back relative to the root with '/' between their
// parts.
std::vector<std::string> walkFiles(const fs::path &root) {
  std::vector<std::string> files;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return files;
  // Errors go into `ec` and end the loop; they are thrown after it, so a listing cut short is not
  // taken for a complete one. Directories that may not be read are skipped instead.
  for (auto it = fs::recursive_directory_iterator(
           root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // is_regular_file follows links, so a link to a file would pass for one without the first
    // test.
    if (!it->is_symlink() && it->is_regular_file())
      files.push_back(it->path().lexically_relative(root).generic_string());
  }
  if (ec) throw std::runtime_error("cannot list " + root.string() + ": " + ec.message());
  std::sort(files.begin(), files.end());
  return files;
}

// Fills the run directory and runs the program to its end before the constructor returns. runDir_
// is built from root_, which is therefore declared before it in the class. The files of pre/ go in
// first, then the deck, whose bytes are kept so that a later comparison can tell whether the
// program changed it.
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

// The signal is looked at first, since a run ended by one has no exit status of its own to report.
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

// The limit counts characters after escaping, the opening quote included, so a zero byte, shown as
// \x00, uses four. A text cut short ends in "..." without its closing quote.
std::string show(std::string_view bytes, std::size_t limit) {
  std::string s = "\"";
  for (const char byte : bytes) {
    // As a plain char, a byte above 0x7F may be negative and would print with leading f digits,
    // too long for the buffer.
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
          // Holds the backslash, the x, two digits and the terminating zero.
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
  // "a\nb" gives "a\n" and "b"; "a\n" gives "a\n" and an empty piece; the empty text gives one
  // empty piece. The views point into `text`, which must outlive them.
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
    // i ends at the first differing byte, or at the shorter size when one side is the beginning of
    // the other. substr allows a start equal to the size, so the shorter side then shows as "".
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

// The ending is compared with its case: "x.ucn" counts as text.
bool isBinaryFile(std::string_view name) {
  return name.size() >= 4 && name.substr(name.size() - 4) == ".UCN";
}

// Different cases can map to the same name, as "a-b" and "a_b" do. The cast is needed because
// isalnum is undefined for negative values other than EOF.
std::string testNameOf(const std::string &caseName) {
  std::string name = caseName;
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name.empty() ? "_" : name;
}

}  // namespace kolvex::test::conformance
