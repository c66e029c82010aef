// Drives pelmora-dispatch as a child process, the way a script would, with its
// data folder in a fresh temporary XDG_DATA_HOME.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "file_bytes.h"
#include "folder_contents.h"
#include "sanitizer.h"
#include "temp_folder.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using testing_support::ChildRun;
using testing_support::names_in;
using testing_support::read_bytes;
using testing_support::run_child;
using testing_support::TempFolder;
using testing_support::write_bytes;

constexpr const char* kDispatch = PELMORA_DISPATCH_PATH;
const fs::path kFixtures = PELMORA_FIXTURES_DIR;

std::string fixture(std::string_view name) { return (kFixtures / name).string(); }

// Builds the quick_diff argument object; the json library escapes any backslashes or quotes in the
// paths.
std::string quick_diff_args(const std::string& old_path, const std::string& new_path) {
  return json{{"old", old_path}, {"new", new_path}}.dump();
}

// `faketime` marks a run wrapped in a faketime prefix, whose preloaded library needs an extra
// sanitizer option.
enum class Preload { none, faketime };

// This process's environment with the child's data folder and time zone.
std::vector<std::string> child_environment(const std::filesystem::path& data_home, Preload preload) {
  // XDG_DATA_HOME points the child's data folder into the test's own temporary folder, and TZ=UTC
  // makes the times given to faketime read as UTC.
  std::vector<std::string> overrides = {"XDG_DATA_HOME=" + data_home.string(), "TZ=UTC"};
  if (preload == Preload::faketime) {
    // libfaketime is preloaded ahead of the sanitizer runtime; let ASan accept that.
    std::string asan_options = "ASAN_OPTIONS=verify_asan_link_order=0";
    // Sanitizer options already set for this process are appended after the override rather than
    // dropped.
    if (const char* own = std::getenv("ASAN_OPTIONS")) asan_options += std::string(":") + own;
    overrides.push_back(asan_options);
  }
  return testing_support::environment_with(overrides);
}

class Dispatch : public ::testing::Test {
 protected:
  // Runs `pelmora-dispatch words...`, behind `prefix` (such as faketime) when given.
  ChildRun run_words(const std::vector<std::string>& words, const std::vector<std::string>& prefix = {}) {
    // Prefix words come first, so a wrapper such as faketime starts the binary; any non-empty
    // prefix gets the faketime environment.
    std::vector<std::string> argv_words = prefix;
    argv_words.push_back(kDispatch);
    argv_words.insert(argv_words.end(), words.begin(), words.end());
    ChildRun result =
        run_child(std::move(argv_words),
                  child_environment(home_.path(), prefix.empty() ? Preload::none : Preload::faketime), io_.path());
    // A negative exit code means the child did not run; this is reported here, and the result is
    // still returned so the caller's own checks fail too.
    if (result.exit_code < 0) ADD_FAILURE() << "pelmora-dispatch did not run: " << result.err;
    return result;
  }

  // The argument word is always passed, even the default "{}", so each call here has exactly a
  // name and one argument.
  ChildRun run(std::string name, std::string args = "{}", const std::vector<std::string>& prefix = {}) {
    return run_words({std::move(name), std::move(args)}, prefix);
  }

  // A successful answer, parsed; a failed call fails the test.
  json answer(std::string name, std::string args = "{}", const std::vector<std::string>& prefix = {}) {
    const ChildRun result = run(name, args, prefix);
    EXPECT_EQ(result.exit_code, 0) << name << " " << args << ": " << result.err;
    EXPECT_EQ(result.err, "");
    // Returns null instead of parsing when the call failed or the output lacks its trailing
    // newline, so a bad call fails an expectation rather than throwing from the parser.
    if (result.exit_code != 0 || result.out.empty() || result.out.back() != '\n') return json();
    return json::parse(result.out);
  }

  // An error must be exactly one line on stderr, with stdout empty.
  void expect_error(const std::string& name, const std::string& args, int exit_code, const std::string& message) {
    const ChildRun result = run(name, args);
    EXPECT_EQ(result.exit_code, exit_code) << name << " " << args;
    EXPECT_EQ(result.err, message + "\n") << name << " " << args;
    EXPECT_EQ(result.out, "") << name << " " << args;
  }

  // The child's data lives under this fixed subpath of XDG_DATA_HOME; devices and reports sit
  // beneath it.
  fs::path data() const { return home_.path() / "Quorvane" / "Pelmora"; }
  fs::path devices() const { return data() / "devices"; }
  fs::path run_folder(const json& output) const {
    // Each comparison's files go in reports/diff-N, where N is result.compared_at; for example,
    // compared_at 1714564800 gives diff-1714564800.
    return data() / "reports" / ("diff-" + std::to_string(output["result"]["compared_at"].get<int64_t>()));
  }

  void add_device(const std::string& name) {
    // add_device answers JSON null on success.
    EXPECT_EQ(answer("add_device", json{{"name", name}}.dump()), json(nullptr)) << name;
  }

  TempFolder home_;  // XDG_DATA_HOME of the child
  TempFolder io_;    // its output, and input files made by a test
};

// The answer matches diff.json except that unchanged sections carry no lines.
void expect_answer_is_trimmed_report(const json& output, const fs::path& folder) {
  // diff.json keeps the lines of every section, while the answer empties the lines of unchanged
  // sections; blanking those lines in a copy of the file makes the two comparable as whole JSON.
  const json on_disk = json::parse(read_bytes(folder / "diff.json"));
  json trimmed = on_disk;
  for (json& section : trimmed["sections"]) {
    if (section["status"] == "unchanged") section["lines"] = json::array();
  }
  EXPECT_EQ(output["result"], trimmed);
}

struct FormatCase {
  const char* old_file;
  const char* new_file;
  const char* format;
  std::vector<std::pair<std::string, std::string>> statuses;  // section name, status, in order
  std::string unchanged_with_lines;                           // a section whose lines only diff.json keeps
};

TEST_F(Dispatch, QuickDiffOfEachFormatAnswersAndWritesThreeFiles) {
  const FormatCase cases[] = {
      {"ios_old.cfg",
       "ios_new.cfg",
       "cisco-ios",
       {{"version 15.2", "unchanged"},
        {"hostname edge1", "unchanged"},
        {"interface Gi0/1", "unchanged"},
        {"interface Gi0/2", "modified"},
        {"logging host", "removed"},
        {"end", "unchanged"}},
       "interface Gi0/1"},
      {"junos_set_old.cfg",
       "junos_set_new.cfg",
       "junos-set",
       {{"version", "unchanged"},
        {"system host-name", "unchanged"},
        {"interfaces ge-0/0/0", "unchanged"},
        {"interfaces ge-0/0/1", "modified"}},
       "system host-name"},
      {"junos_hierarchical_old.conf",
       "junos_hierarchical_new.conf",
       "junos-hierarchical",
       {{"version", "unchanged"},
        {"system host-name", "unchanged"},
        {"system services", "unchanged"},
        {"interfaces ge-0/0/0", "modified"}},
       "system services"},
      {"generic_old.txt",
       "generic_new.txt",
       "generic",
       {{"router settings", "modified"}, {"system", "unchanged"}, {"banner lab", "unchanged"}},
       "system"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format);
    // Fixtures are passed as full paths, yet the labels in the answer are only the file names.
    const ChildRun result = run("quick_diff", quick_diff_args(fixture(c.old_file), fixture(c.new_file)));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // The answer names report.html and changes.csv but never diff.json.
    EXPECT_EQ(result.out.find("diff.json"), std::string::npos);
    const json output = json::parse(result.out);
    const json& diff = output["result"];
    EXPECT_EQ(diff["old_label"], c.old_file);
    EXPECT_EQ(diff["new_label"], c.new_file);
    EXPECT_EQ(diff["format"], c.format);
    ASSERT_EQ(diff["sections"].size(), c.statuses.size());
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      const json& section = diff["sections"][i];
      EXPECT_EQ(section["name"], c.statuses[i].first);
      EXPECT_EQ(section["status"], c.statuses[i].second) << c.statuses[i].first;
      // Exactly the unchanged sections arrive with empty lines in the answer.
      EXPECT_EQ(section["lines"].empty(), c.statuses[i].second == "unchanged") << c.statuses[i].first;
    }

    const fs::path folder = run_folder(output);
    EXPECT_EQ(output["report"], (folder / "report.html").string());
    EXPECT_EQ(output["csv"], (folder / "changes.csv").string());
    EXPECT_TRUE(fs::is_regular_file(folder / "report.html"));
    EXPECT_TRUE(fs::is_regular_file(folder / "changes.csv"));
    expect_answer_is_trimmed_report(output, folder);
    const json on_disk = json::parse(read_bytes(folder / "diff.json"));
    // Each format names one unchanged section whose lines must still be on disk, showing that the
    // trimming applies only to the answer.
    bool found = false;
    for (const json& section : on_disk["sections"]) {
      if (section["name"] != c.unchanged_with_lines) continue;
      found = true;
      EXPECT_FALSE(section["lines"].empty()) << "diff.json keeps the lines of " << c.unchanged_with_lines;
    }
    EXPECT_TRUE(found) << c.unchanged_with_lines;
  }
}

TEST_F(Dispatch, QuickDiffOfOneFileWithItselfChangesNothing) {
  const json output = answer("quick_diff", quick_diff_args(fixture("ios_old.cfg"), fixture("ios_old.cfg")));
  ASSERT_FALSE(output.is_null());
  for (const json& section : output["result"]["sections"]) {
    EXPECT_EQ(section["status"], "unchanged") << section["name"];
    EXPECT_TRUE(section["lines"].empty()) << section["name"];
  }
  EXPECT_TRUE(output["result"]["findings"].empty());
  EXPECT_EQ(output["result"]["counts"]["sections_changed"], 0);
  // Even a comparison with no changes writes its report.
  EXPECT_TRUE(fs::is_regular_file(run_folder(output) / "report.html"));
}

TEST_F(Dispatch, ComparisonsInOneSecondShareOneRunFolder) {
  // With -f an absolute time stands still, so both runs see the same second.
  const std::vector<std::string> frozen = {"faketime", "-f", "2024-05-01 12:00:00"};
  const json first = answer("quick_diff", quick_diff_args(fixture("ios_old.cfg"), fixture("ios_new.cfg")), frozen);
  const json second =
      answer("quick_diff", quick_diff_args(fixture("generic_old.txt"), fixture("generic_new.txt")), frozen);
  ASSERT_FALSE(first.is_null() || second.is_null());
  // When faketime does not take hold under AddressSanitizer the test is skipped; otherwise the
  // frozen second must show.
  if (testing_support::kUnderAddressSanitizer && first["result"]["compared_at"] != 1714564800) {
    GTEST_SKIP() << "faketime does not take effect under AddressSanitizer";
  }
  EXPECT_EQ(first["result"]["compared_at"], 1714564800);
  // Both runs land in the same diff-N folder and the second replaces the first's files, so Gi0/2,
  // which changes only in the first comparison, must be gone from changes.csv.
  EXPECT_EQ(first["report"], second["report"]);
  EXPECT_EQ(first["csv"], second["csv"]);
  const fs::path folder = run_folder(second);
  EXPECT_EQ(folder.filename(), "diff-1714564800");
  expect_answer_is_trimmed_report(second, folder);
  EXPECT_EQ(read_bytes(folder / "changes.csv").find("Gi0/2"), std::string::npos)
      << "nothing of the first comparison remains";
}

// A clock set before the epoch gives compared_at 0, so the run folder is diff-0 rather than a
// negative name.
TEST_F(Dispatch, ClockBefore1970WritesDiff0) {
  const json output = answer("quick_diff", quick_diff_args(fixture("generic_old.txt"), fixture("generic_new.txt")),
                             {"faketime", "1969-12-31 23:00:00"});
  ASSERT_FALSE(output.is_null());
  if (testing_support::kUnderAddressSanitizer && output["result"]["compared_at"] != 0) {
    GTEST_SKIP() << "faketime does not take effect under AddressSanitizer";
  }
  EXPECT_EQ(output["result"]["compared_at"], 0);
  EXPECT_EQ(output["report"], (data() / "reports" / "diff-0" / "report.html").string());
  EXPECT_TRUE(fs::is_regular_file(data() / "reports" / "diff-0" / "diff.json"));
}

// Every rejection exits 2 with one line on stderr and nothing on stdout; names match exactly, and
// the empty name is unknown too.
TEST_F(Dispatch, RejectsUnknownNamesAndArgumentsThatAreNoObject) {
  struct Case {
    std::vector<std::string> words;
    std::string message;
  };
  const Case cases[] = {
      {{"Quick_Diff", "{}"}, "unknown command `Quick_Diff`"},
      {{"quick_diff ", "{}"}, "unknown command `quick_diff `"},
      {{"list_device"}, "unknown command `list_device`"},
      {{""}, "unknown command ``"},
      // The name is matched before the arguments are read.
      {{"nope", "["}, "unknown command `nope`"},
      {{"Quick_Diff", "not JSON"}, "unknown command `Quick_Diff`"},
      {{"list_device", "[]"}, "unknown command `list_device`"},
      {{"list_devices", "[]"}, "invalid arguments of command `list_devices`: expected a JSON object"},
      {{"add_device", "{\"name\":"}, "invalid arguments of command `add_device`: not valid JSON"},
      {{}, "usage: pelmora-dispatch NAME [ARGS_JSON]"},
      {{"list_devices", "{}", "{}"}, "usage: pelmora-dispatch NAME [ARGS_JSON]"},
  };
  for (const Case& c : cases) {
    const ChildRun result = run_words(c.words);
    EXPECT_EQ(result.exit_code, 2) << c.message;
    EXPECT_EQ(result.err, c.message + "\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_TRUE(fs::is_empty(home_.path())) << "a rejected call touches nothing";
}

TEST_F(Dispatch, FailuresAnswerOneMessage) {
  // Input files go in io_, not home_, so creating them does not spoil the emptiness check at the
  // end.
  const std::string missing_old = io_ / "missing-old.cfg";
  const std::string missing_new = io_ / "missing-new.cfg";
  const std::string utf16 = io_ / "utf16.cfg";
  // The explicit length of 12 keeps the embedded zero bytes, where the C-string constructor would
  // stop at the first one.
  write_bytes(utf16, std::string("\xFF\xFEh\0o\0s\0t\0\n\0", 12));
  const std::string good = fixture("ios_old.cfg");
  struct Case {
    const char* desc;
    std::string name;
    std::string args;
    std::string message;
  };
  // All these failures exit 1 and write nothing. When both files are missing, the old path is the
  // one named. Arguments are read in spec order, so the missing `device` is reported before the
  // bad `note`. Ids accept only JSON whole numbers up to the largest 64-bit unsigned value,
  // refusing text and negatives.
  const Case cases[] = {
      {"missing key", "quick_diff", json{{"old", good}}.dump(),
       "invalid argument `new` of command `quick_diff`: the key is missing"},
      {"wrong type", "quick_diff", json{{"old", 1}, {"new", good}}.dump(),
       "invalid argument `old` of command `quick_diff`: expected text, found a number"},
      {"null", "add_device", R"({"name":null})",
       "invalid argument `name` of command `add_device`: expected text, found null"},
      {"id as text", "diff_snapshots", R"({"device":"core","from":"1","to":1})",
       "invalid argument `from` of command `diff_snapshots`: expected a whole number from 0 to 18446744073709551615, "
       "found text"},
      {"negative id", "diff_snapshots", R"({"device":"core","from":1,"to":-1})",
       "invalid argument `to` of command `diff_snapshots`: expected a whole number from 0 to 18446744073709551615, "
       "found a negative number"},
      {"arguments read in order", "add_snapshot", R"({"note":5})",
       "invalid argument `device` of command `add_snapshot`: the key is missing"},
      {"two missing files name the old one", "quick_diff", quick_diff_args(missing_old, missing_new),
       "cannot read " + missing_old + ": No such file or directory (os error 2)"},
      {"missing new file", "quick_diff", quick_diff_args(good, missing_new),
       "cannot read " + missing_new + ": No such file or directory (os error 2)"},
      {"UTF-16 file", "quick_diff", quick_diff_args(good, utf16),
       "cannot read " + utf16 + ": stream did not contain valid UTF-8"},
      {"no such device", "diff_snapshots", R"({"device":"ghost","from":1,"to":1})",
       "no device named \"ghost\" — add it with `pel device add ghost`"},
      {"list snapshots of no device", "list_snapshots", R"({"device":"ghost"})",
       "no device named \"ghost\" — add it with `pel device add ghost`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc);
    expect_error(c.name, c.args, 1, c.message);
  }
  EXPECT_TRUE(fs::is_empty(home_.path())) << "no failure above writes anything";
}

TEST_F(Dispatch, ReportsBlockedByAPlainFile) {
  // A plain file where the reports folder belongs makes quick_diff fail with the system's
  // not-a-directory error.
  fs::create_directories(data());
  write_bytes(data() / "reports", "");
  expect_error("quick_diff", quick_diff_args(fixture("ios_old.cfg"), fixture("ios_new.cfg")), 1,
               "Not a directory (os error 20)");
}

TEST_F(Dispatch, AddDeviceTrimsUnicodeWhiteSpace) {
  // Leading and trailing white space, including non-ASCII spaces, is trimmed while the inner space
  // stays, giving the folder `core 1` with an empty index.
  add_device("\u3000\t core 1\t \u3000");
  EXPECT_TRUE(fs::is_directory(devices() / "core 1"));
  EXPECT_EQ(read_bytes(devices() / "core 1" / "index.json"), "[]");
  EXPECT_EQ(answer("list_devices"), json::parse(R"([{"name":"core 1","snapshots":0,"last_unix":0}])"));

  // A name made only of white space trims to empty and is refused, and the same name under other
  // padding is a duplicate.
  expect_error("add_device", json{{"name", " \u3000\t\u2028 "}}.dump(), 1,
               "device names must be simple (no path characters)");
  expect_error("add_device", json{{"name", " core 1 "}}.dump(), 1, "device \"core 1\" already exists");
}

TEST_F(Dispatch, ListDevicesBeforeAnyDeviceCreatesNothing) {
  // Listing with no devices succeeds with [] and still creates no folder.
  const ChildRun result = run("list_devices");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "[]\n");
  EXPECT_TRUE(fs::is_empty(home_.path()));
}

TEST_F(Dispatch, ListDevicesKeepsFoldersSortedByBytes) {
  // Devices sort by raw bytes, so `Core` comes before `be`, and `be` before `beta`.
  for (const char* name : {"beta", "Core", "be"}) add_device(name);
  // Plain files and links in the devices folder are left out; a folder with no index or an
  // unreadable index still lists, with zero snapshots.
  write_bytes(devices() / "notes.txt", "a plain file is no device");
  fs::create_directory_symlink(devices() / "beta", devices() / "alias-of-beta");
  fs::create_symlink(devices() / "notes.txt", devices() / "alias-of-notes");
  fs::create_directory(devices() / "no-index");
  fs::create_directory(devices() / "corrupt");
  write_bytes(devices() / "corrupt" / "index.json", "[{\"id\":1,");
  // With entries taken at 2000 and then 1000, last_unix is 1000, so it is not the largest
  // taken_unix.
  fs::create_directory(devices() / "reordered");
  write_bytes(devices() / "reordered" / "index.json", R"([{"id":1,"taken_unix":2000,"note":"","file":"00001.cfg"},)"
                                                      R"({"id":2,"taken_unix":1000,"note":"","file":"00002.cfg"}])");

  const ChildRun result = run("list_devices");
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            R"([{"name":"Core","snapshots":0,"last_unix":0},{"name":"be","snapshots":0,"last_unix":0},)"
            R"({"name":"beta","snapshots":0,"last_unix":0},{"name":"corrupt","snapshots":0,"last_unix":0},)"
            R"({"name":"no-index","snapshots":0,"last_unix":0},{"name":"reordered","snapshots":2,"last_unix":1000}])"
            "\n");
}

// A link at a device's folder or at a comparison's run folder is never
// written through: the device is no device, and the comparison fails.
TEST_F(Dispatch, LinksAtDeviceAndRunFoldersAreNotFollowed) {
  add_device("core");
  const fs::path outside = io_.path() / "outside";
  fs::create_directories(outside);
  write_bytes(outside / "index.json", "[]");
  // A directory link named like a device is not taken as one, so every snapshot command reports
  // the device as missing.
  fs::create_directory_symlink(outside, devices() / "linked");
  const std::string no_device = "no device named \"linked\" — add it with `pel device add linked`";
  expect_error("add_snapshot", json{{"device", "linked"}, {"file", fixture("ios_old.cfg")}, {"note", ""}}.dump(), 1,
               no_device);
  expect_error("list_snapshots", R"({"device":"linked"})", 1, no_device);
  expect_error("diff_snapshots", R"({"device":"linked","from":1,"to":1})", 1, no_device);

  const std::vector<std::string> frozen = {"faketime", "-f", "2024-05-01 12:00:00"};
  fs::create_directories(data() / "reports");
  // A link already at the frozen second's run folder makes quick_diff fail with the system's
  // link-loop error rather than write through it.
  fs::create_directory_symlink(outside, data() / "reports" / "diff-1714564800");
  const ChildRun diffed = run("quick_diff", quick_diff_args(fixture("ios_old.cfg"), fixture("ios_new.cfg")), frozen);
  // If faketime has no effect under ASan, the run folder differs and the diff succeeds, so the
  // test is skipped.
  if (testing_support::kUnderAddressSanitizer && diffed.exit_code == 0) {
    GTEST_SKIP() << "faketime does not take effect under AddressSanitizer";
  }
  EXPECT_EQ(diffed.exit_code, 1);
  EXPECT_EQ(diffed.err, "Too many levels of symbolic links (os error 40)\n");
  // The link's target still holds only its original index.
  EXPECT_EQ(names_in(outside), std::set<std::string>{"index.json"});
  EXPECT_EQ(read_bytes(outside / "index.json"), "[]");
}

TEST_F(Dispatch, SnapshotsAreStoredListedAndCompared) {
  add_device("core");
  const std::string add_args_1 = json{{"device", "core"}, {"file", fixture("ios_old.cfg")}, {"note", "initial"}}.dump();
  const std::string add_args_2 = json{{"device", "core"}, {"file", fixture("ios_new.cfg")}, {"note", ""}}.dump();
  const std::string add_args_3 =
      json{{"device", "core"}, {"file", fixture("ios_old.cfg")}, {"note", "before upgrade"}}.dump();
  const json first = answer("add_snapshot", add_args_1);
  const json second = answer("add_snapshot", add_args_2);
  const json third = answer("add_snapshot", add_args_3);
  // Snapshots get ids 1, 2, 3 in the order they are added, with files named from the id, such as
  // 00002.cfg; an empty note stays empty text.
  EXPECT_EQ(second["id"], 2);
  EXPECT_EQ(second["note"], "");
  EXPECT_EQ(second["file"], "00002.cfg");
  EXPECT_GT(second["taken_unix"].get<int64_t>(), 0);
  // list_snapshots answers each entry exactly as add_snapshot answered it, in id order.
  EXPECT_EQ(answer("list_snapshots", R"({"device":"core"})"), json::array({first, second, third}));

  const json labelled = answer("diff_snapshots", R"({"device":"core","from":3,"to":2})");
  ASSERT_FALSE(labelled.is_null());
  // Snapshot labels read `device #id (note)`, with empty parentheses for an empty note; `from` may
  // be later than `to`.
  EXPECT_EQ(labelled["result"]["old_label"], "core #3 (before upgrade)");
  EXPECT_EQ(labelled["result"]["new_label"], "core #2 ()");
  EXPECT_EQ(labelled["result"]["format"], "cisco-ios");
  expect_answer_is_trimmed_report(labelled, run_folder(labelled));

  // Comparing a snapshot with itself gives no changed sections but still writes the run files.
  const json itself = answer("diff_snapshots", R"({"device":"core","from":1,"to":1})");
  ASSERT_FALSE(itself.is_null());
  EXPECT_EQ(itself["result"]["old_label"], "core #1 (initial)");
  EXPECT_EQ(itself["result"]["new_label"], "core #1 (initial)");
  EXPECT_EQ(itself["result"]["counts"]["sections_changed"], 0);
  EXPECT_TRUE(itself["result"]["findings"].empty());
  EXPECT_TRUE(fs::is_regular_file(run_folder(itself) / "changes.csv"));

  // The id named is `from` when it is missing, otherwise `to`; even the largest 64-bit id is just
  // an unknown snapshot.
  expect_error("diff_snapshots", R"({"device":"core","from":9,"to":1})", 1, "no snapshot #9 for \"core\"");
  expect_error("diff_snapshots", R"({"device":"core","from":1,"to":7})", 1, "no snapshot #7 for \"core\"");
  expect_error("diff_snapshots", R"({"device":"core","from":8,"to":9})", 1, "no snapshot #8 for \"core\"");
  expect_error("diff_snapshots", R"({"device":"core","from":18446744073709551615,"to":1})", 1,
               "no snapshot #18446744073709551615 for \"core\"");

  // Removing a stored file leaves its index entry, so the comparison fails on the read with the
  // system's not-found error.
  fs::remove(devices() / "core" / "00002.cfg");
  expect_error("diff_snapshots", R"({"device":"core","from":1,"to":2})", 1, "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace pelmora
