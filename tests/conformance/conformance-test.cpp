// Whole runs of the built program on every case of tests/conformance/cases,
// one test per case: exit status, standard output, standard error and every
// file of the run directory, each checked against expected/ and meta.json.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string_view>

#include "conformance/case-run.h"

namespace kolvex::test::conformance {
namespace {

// Runs the built program once on each case and fails with a list of everything that differs. The
// test reads the case, lets CaseRun run it, and passes both to compare(), which judges the exit
// status, the two output streams and then the files. Two sources say what is right, the optional
// expected/ directory and the expectations of meta.json, and where both speak both are applied.
// Findings gather in one Differences object, so a case reports all of them together instead of
// stopping at the first.
std::string readCaseFile(const fs::path &caseDir, const std::string &relative) {
  return readFile(caseDir / relative);
}

// Collects the differences of one run, each told once, in the order found.
class Differences {
 public:
  // expected/ and meta.json can lead to the same finding with the same words; the set lets it
  // through once. The set takes a copy, so the text may still be moved into the list.
  void add(std::string text) {
    if (seen_.insert(text).second) list_.push_back(std::move(text));
  }
  // Takes the result of firstDifference directly, where no value means that the two sides are
  // equal.
  void add(const std::optional<std::string> &text) {
    if (text) add(*text);
  }
  const std::vector<std::string> &list() const { return list_; }

 private:
  std::set<std::string> seen_;
  std::vector<std::string> list_;
};

// A report on the deck (unit 55) is followed by one more line that says
// where in the deck the read failed: it starts with "kolvex5i: ", holds
// "line " and ends with CR LF. Its wording is not compared; it is taken off
// before the report line is.
std::string withoutDeckPlaceLine(const std::string &err, Differences &diffs) {
  // Acts only when a second line follows and the first one names unit 55; the comparison with
  // `first` also covers npos, when the unit is not named at all. Anything else comes back
  // unchanged.
  const std::size_t first = err.find('\n');
  if (first == std::string::npos || first + 1 == err.size()) return err;
  if (err.find(", unit 55, ") > first) return err;
  const std::string second = err.substr(first + 1);
  // The last condition asks that the only line feed be the final byte, so a third line makes the
  // test fail.
  const bool placeLine = second.rfind("kolvex5i: ", 0) == 0 && second.find("line ") != std::string::npos &&
                         second.size() >= 2 && second.compare(second.size() - 2, 2, "\r\n") == 0 &&
                         second.find('\n') == second.size() - 1;
  if (!placeLine) {
    // The text is returned whole, so the one-line test in checkStderr reports these extra lines as
    // well.
    diffs.add("stderr: the line after a report on the deck must say where the read failed, got " +
              show(second));
    return err;
  }
  return err.substr(0, first + 1);
}

// Standard error without the advisory lines ("kolvex5i: note: ...",
// "kolvex5i: warning: ..."): the program's own additions for its users,
// which its own tests check, and which the cases leave out.
std::string withoutAdvisoryLines(const std::string &err) {
  std::string kept;
  for (std::size_t at = 0; at < err.size();) {
    // A last line without a line feed runs to the end of the text: for "ab\ncd" at 3, find gives
    // npos, min gives 4 and end is 5. size() - 1 cannot wrap, as the loop does not run on an empty
    // text.
    const std::size_t end = std::min(err.find('\n', at), err.size() - 1) + 1;
    const std::string_view line(err.data() + at, end - at);
    if (!line.starts_with("kolvex5i: note: ") && !line.starts_with("kolvex5i: warning: ")) kept += line;
    at = end;
  }
  return kept;
}

// Standard error per kind. A run-time error report is one line ending in
// CR LF; only its part from "severe (" on is fixed, since the program puts
// its own name before it.
void checkStderr(const CaseRun &run, const std::string &kind, const std::string &text,
                 const std::string &realDir, Differences &diffs) {
  // The advisory lines go first, so that one standing between a report and its deck line does not
  // hide the latter. Only the severe kinds drop the deck line; "exact" and "empty" compare all
  // that is left.
  const std::string advised = withoutAdvisoryLines(run.err());
  const std::string err =
      kind == "severe" || kind == "severe-prefix" ? withoutDeckPlaceLine(advised, diffs) : advised;
  if (kind == "empty") {
    if (!err.empty()) diffs.add("stderr: expected nothing, got " + show(err));
    return;
  }
  if (kind == "exact") {
    if (err != text) diffs.add("stderr: expected " + show(text) + " got " + show(err));
    return;
  }
  // The first line feed must also be the last byte, which rules out a second line as well as a
  // missing end.
  const bool oneLine = err.size() >= 2 && err.compare(err.size() - 2, 2, "\r\n") == 0 &&
                       err.find('\n') == err.size() - 1;
  if (!oneLine) {
    diffs.add("stderr: a run-time error report must be one line ending in CR LF, got " +
              show(err));
    return;
  }
  const std::size_t at = err.find("severe (");
  if (at == std::string::npos) {
    diffs.add("stderr: no 'severe (' in " + show(err));
    return;
  }
  const std::string part = err.substr(at);
  std::string want = text;
  // The search goes on behind the inserted path, so a directory name that itself contains {DIR} is
  // not replaced again and the loop ends.
  for (std::size_t p = want.find("{DIR}"); p != std::string::npos;
       p = want.find("{DIR}", p + realDir.size()))
    want.replace(p, 5, realDir);
  // "severe" compares to the end, CR LF included, so its text must carry the line end. For
  // "severe-prefix" a report shorter than the wanted text differs too.
  if (kind == "severe" && part != want)
    diffs.add("stderr: expected " + show(want) + " got " + show(part));
  if (kind == "severe-prefix" && part.compare(0, want.size(), want) != 0)
    diffs.add("stderr: expected a line starting " + show(want) + ", got " + show(part));
}

// Returns the differences in the order found; an empty list means the case passes. `allowed`
// collects the names that may be present after the run, and `covered` those that expected/files or
// meta.json judges; files of pre/ outside `covered` must come through the run unchanged.
std::vector<std::string> compare(const fs::path &caseDir, const CaseMeta &meta,
                                 const CaseRun &run) {
  Differences diffs;
  const fs::path expectedDir = caseDir / "expected";
  const bool haveReference = fs::is_directory(expectedDir);
  // Links in the path of the temporary directory are resolved, since {DIR} stands for the real
  // path.
  const std::string realDir = fs::canonical(run.runDir()).string();
  const bool exited = run.outcome().signal == 0;
  const int status = run.outcome().run.status;

  std::optional<long long> referenceExit;
  if (haveReference) {
    referenceExit = std::stoll(readFile(expectedDir / "exit"));
    // A run ended by a signal fails here whatever its status field holds.
    if (!exited || status != *referenceExit)
      diffs.add("exit status: expected " + std::to_string(*referenceExit) + " got " +
                run.statusText());
  }
  // Left out when meta.json asks for the same status as the reference, as the check above has then
  // judged it. With a reference of 1, a meta exit of 1 and a run that gave 2, one finding is told,
  // not two.
  if (meta.exit && (!exited || status != *meta.exit) && referenceExit != meta.exit)
    diffs.add("exit status: expected " + std::to_string(*meta.exit) + " got " +
              run.statusText());

  if (haveReference) {
    const std::string referenceErr = readFile(expectedDir / "stderr");
    // The kind of check follows from the reference itself: empty text, a run-time error report, or
    // anything else to the byte. For a report, what stands before "severe (" is cut off, as
    // checkStderr does with the run's own.
    const std::size_t severe = referenceErr.find("severe (");
    if (referenceErr.empty())
      checkStderr(run, "empty", "", realDir, diffs);
    else if (severe != std::string::npos)
      checkStderr(run, "severe", referenceErr.substr(severe), realDir, diffs);
    else
      checkStderr(run, "exact", referenceErr, realDir, diffs);
  }
  if (meta.stderrExpectation)
    checkStderr(run, meta.stderrExpectation->kind, meta.stderrExpectation->text, realDir, diffs);

  if (haveReference)
    diffs.add(firstDifference("stdout", readFile(expectedDir / "stdout"), run.out()));
  if (meta.stdoutFile)
    diffs.add(firstDifference("stdout", readCaseFile(caseDir, *meta.stdoutFile), run.out()));

  // The job files. Every file present must be the deck, a file of pre/, a
  // file of expected/files or one named in the meta expectations.
  const std::vector<std::string> presentList = walkFiles(run.runDir());
  const std::set<std::string> present(presentList.begin(), presentList.end());
  std::set<std::string> allowed;
  auto contents = [&](const std::string &name) { return readFile(run.runDir() / name); };
  // The deck must still be there with the bytes CaseRun wrote, whatever the program did.
  if (meta.deck) {
    allowed.insert(*meta.deck);
    if (!present.count(*meta.deck))
      diffs.add(*meta.deck + ": the deck has disappeared");
    else if (contents(*meta.deck) != run.deckBytes())
      diffs.add(*meta.deck + ": the deck was changed");
  }
  const fs::path preDir = caseDir / "pre";
  const std::vector<std::string> preFiles = walkFiles(preDir);
  allowed.insert(preFiles.begin(), preFiles.end());

  std::set<std::string> covered;
  if (haveReference) {
    const fs::path filesDir = expectedDir / "files";
    for (const std::string &name : walkFiles(filesDir)) {
      allowed.insert(name);
      covered.insert(name);
      // The name is already in `allowed` and `covered` when the file is missing, so its absence is
      // told here and not again in the loop over pre/.
      if (!present.count(name)) {
        diffs.add(name + ": missing");
        continue;
      }
      diffs.add(firstDifference(name, readFile(filesDir / name), contents(name),
                                isBinaryFile(name)));
    }
  }
  for (const FileExpectation &f : meta.files) {
    covered.insert(f.name);
    const bool exists = present.count(f.name) > 0;
    // The name goes into `covered` but not into `allowed`. A file of pre/ may therefore be deleted
    // by the program when meta.json says absent; a file that is present all the same can be
    // reported as unexpected too.
    if (f.absent) {
      if (exists) diffs.add(f.name + ": should not exist");
      continue;
    }
    allowed.insert(f.name);
    if (!exists) {
      diffs.add(f.name + ": missing");
      continue;
    }
    // The checks from here on are independent: an entry may ask for several, and each adds its own
    // finding.
    const std::string data = contents(f.name);
    if (f.empty && !data.empty())
      diffs.add(f.name + ": should be empty, holds " + std::to_string(data.size()) +
                " bytes starting " + show(data.substr(0, 60)));
    if (f.unchanged)
      diffs.add(firstDifference(f.name + " (must keep its former content)",
                                readFile(preDir / f.name), data, isBinaryFile(f.name)));
    if (f.lines) {
      long long records = 0;
      // Counts CR LF pairs, not line feeds: "a\r\nb" holds one record, and a lone line feed adds
      // none.
      for (std::size_t p = data.find("\r\n"); p != std::string::npos; p = data.find("\r\n", p + 2))
        ++records;
      if (records != *f.lines)
        diffs.add(f.name + ": expected " + std::to_string(*f.lines) + " lines, got " +
                  std::to_string(records));
    }
    if (f.size && static_cast<long long>(data.size()) != *f.size)
      diffs.add(f.name + ": expected " + std::to_string(*f.size) + " bytes, got " +
                std::to_string(data.size()));
    if (f.content)
      diffs.add(firstDifference(f.name, readCaseFile(caseDir, *f.content), data,
                                isBinaryFile(f.name)));
  }
  // What neither expected/files nor meta.json mentions must survive as it was. The comparison is
  // by bytes even for text, so that the finding gives the position and both sizes.
  for (const std::string &name : preFiles) {
    if (covered.count(name)) continue;
    if (!present.count(name))
      diffs.add(name + ": a file that existed before the run has disappeared");
    else
      diffs.add(firstDifference(name + " (existed before the run)", readFile(preDir / name),
                                contents(name), true));
  }
  // This comes last because `allowed` is complete only after the reference files and the meta
  // expectations have been gone through.
  for (const std::string &name : presentList)
    if (!allowed.count(name)) diffs.add(name + ": unexpected file");
  return diffs.list();
}

class Conformance : public ::testing::TestWithParam<std::string> {};

TEST_P(Conformance, Run) {
  const fs::path caseDir = casesDirectory() / GetParam();
  const CaseMeta meta = readMeta(caseDir);
  const CaseRun run(caseDir, meta, builtProgram());
  const std::string failure = run.failureToRun();
  // A run that timed out or did not start has no result to compare, so the test ends here with
  // that reason alone.
  ASSERT_TRUE(failure.empty()) << GetParam() << ": " << failure;

  const std::vector<std::string> diffs = compare(caseDir, meta, run);
  std::string report;
  for (const std::string &d : diffs) report += "\n  " + d;
  EXPECT_TRUE(diffs.empty()) << GetParam() << ": " << diffs.size() << " difference"
                             << (diffs.size() == 1 ? "" : "s") << " ("
                             << meta.description << ")" << report;
}

// The cases are listed when the tests are registered, so a new directory with a meta.json becomes
// a test without a change here. GoogleTest wants the names in a suite to be unique, so two cases
// must not map to the same testNameOf.
INSTANTIATE_TEST_SUITE_P(Cases, Conformance, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<std::string> &caseInfo) {
                           return testNameOf(caseInfo.param);
                         });

}  // namespace
}  // namespace kolvex::test::conformance
