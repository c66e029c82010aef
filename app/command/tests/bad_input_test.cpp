// Whatever engineers feed the program: binary captures, UTF-16 exports,
// folders, missing or unreadable files, bad device names, hand-broken
// indexes and very large exports. Each bad input gets one clear message and
// leaves the data folder as it was; each large one compares without error.
// Most cases run pelmora-dispatch as a child, with its own XDG_DATA_HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "child_process.h"
#include "dispatch_command.h"
#include "file_bytes.h"
#include "repeated_text.h"
#include "sanitizer.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "util/clock.h"
#include "util/file_ops.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::string_literals;
using testing_support::ChildRun;
using testing_support::environment_with;
using testing_support::read_bytes;
using testing_support::repeated;
using testing_support::run_child;
using testing_support::ScopedEnvironmentVariable;
using testing_support::TempFolder;
using testing_support::write_bytes;

constexpr const char* kDispatch = PELMORA_DISPATCH_PATH;
constexpr const char* kBadName = "device names must be simple (no path characters)";
constexpr const char* kCorrupted = "snapshot index is corrupted";

const std::string kConfig = "hostname edge1\ninterface Gi0/1\n description uplink\n";

// Every file and folder under `root`, by relative path, with the bytes of each file.
std::map<std::string, std::string> tree_of(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(root)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    if (entry.is_symlink() || (!entry.is_directory() && !entry.is_regular_file())) {
      tree[name] = "<other>";  // a FIFO or a device would never finish reading
    } else {
      tree[name] = entry.is_directory() ? "<folder>" : read_bytes(entry.path());
    }
  }
  return tree;
}

// Through the pelmora-dispatch child, or straight into dispatch_command where a
// long table of cases would spend its time starting processes.
enum class Route { dispatch, in_process };

class BadInput : public ::testing::Test {
 protected:
  // In-process calls answer as pelmora-dispatch prints: exit 0, 1 or 2 and
  // the text on one line.
  ChildRun call(Route route, const std::string& name, const std::string& args) {
    if (route == Route::dispatch) return run(name, args);
    ScopedEnvironmentVariable data_home("XDG_DATA_HOME");
    data_home.set(home_.path().string());
    const CommandAnswer answer = dispatch_command(name, args);
    switch (answer.kind) {
      case AnswerKind::success:
        return ChildRun{0, answer.text + "\n", ""};
      case AnswerKind::error:
        return ChildRun{1, "", answer.text + "\n"};
      case AnswerKind::rejected:
        break;
    }
    return ChildRun{2, "", answer.text + "\n"};
  }

  ChildRun run(const std::string& name, const std::string& args) {
    ChildRun result =
        run_child({kDispatch, name, args}, environment_with({"XDG_DATA_HOME=" + home_.path().string()}), io_.path());
    if (result.exit_code < 0) ADD_FAILURE() << "pelmora-dispatch did not run: " << result.err;
    return result;
  }

  // The call fails with exactly `message` on one line and changes nothing
  // in the data folder.
  void expect_error(const std::string& name, const std::string& args, const std::string& message,
                    Route route = Route::dispatch) {
    const auto before = tree_of(home_.path());
    const ChildRun result = call(route, name, args);
    EXPECT_EQ(result.exit_code, 1) << name << " " << args;
    EXPECT_EQ(result.err, message + "\n") << name << " " << args;
    EXPECT_EQ(result.out, "") << name << " " << args;
    EXPECT_TRUE(tree_of(home_.path()) == before) << name << " " << args << ": the data folder changed";
  }

  json answer(const std::string& name, const std::string& args) {
    const ChildRun result = run(name, args);
    EXPECT_EQ(result.exit_code, 0) << name << ": " << result.err.substr(0, 500);
    EXPECT_EQ(result.err, "");
    if (result.exit_code != 0) return json();
    return json::parse(result.out);
  }

  // A successful quick_diff answer as text, too large to parse whole cheaply
  // under the sanitizers.
  std::string large_answer(const std::string& args) {
    const ChildRun result = run("quick_diff", args);
    EXPECT_EQ(result.exit_code, 0) << result.err.substr(0, 500);
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(result.out.starts_with(R"({"result":{)") && result.out.ends_with("}\n"));
    return result.out;
  }

  // The counts object of an answer (it holds nothing nested).
  static json counts_of(const std::string& answer) {
    const std::size_t start = answer.find(R"("counts":{)");
    if (start == std::string::npos) return json();
    const std::size_t open = start + std::strlen(R"("counts":)");
    return json::parse(answer.substr(open, answer.find('}', open) + 1 - open));
  }

  std::string input(const std::string& name, std::string_view bytes) {
    const std::string path = io_ / name;
    write_bytes(path, bytes);
    return path;
  }

  fs::path devices() const { return home_.path() / "Quorvane" / "Pelmora" / "devices"; }

  // A device with one stored snapshot, so that the lock file of a store
  // already exists and any later change to the folder is a fault.
  void add_device_with_snapshot(const std::string& device) {
    ASSERT_EQ(answer("add_device", json{{"name", device}}.dump()), json(nullptr));
    const json stored =
        answer("add_snapshot", json{{"device", device}, {"file", input("good.cfg", kConfig)}, {"note", ""}}.dump());
    ASSERT_EQ(stored["id"], 1);
  }

  TempFolder home_;
  TempFolder io_;
};

// ---- files that are no UTF-8 text file ----

struct UnreadableFile {
  const char* desc;
  std::string path;
  std::string reason;  // after "cannot read <path>: "
};

class UnreadableFiles : public BadInput {
 protected:
  std::vector<UnreadableFile> cases() {
    std::string binary =
        "\x7F"
        "ELF\x02\x01\x01"s +
        std::string(9, '\0');
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919 + 13) % 256);
    fs::create_directory(io_.path() / "exports");
    return {
        {"binary capture", input("capture.pcap", binary), "stream did not contain valid UTF-8"},
        {"UTF-16 LE export", input("le.cfg", "\xFF\xFEh\0o\0s\0t\0n\0a\0m\0e\0 \0r\0\x31\0\r\0\n\0"s),
         "stream did not contain valid UTF-8"},
        {"UTF-16 BE export", input("be.cfg", "\xFE\xFF\0h\0o\0s\0t\0n\0a\0m\0e\0 \0r\0\x31\0\r\0\n"s),
         "stream did not contain valid UTF-8"},
        {"Latin-1 description", input("latin1.cfg", "interface Gi0/1\n description caf\xE9\n"),
         "stream did not contain valid UTF-8"},
        {"truncated UTF-8 at the end", input("cut.cfg", "hostname r\xC3"), "stream did not contain valid UTF-8"},
        {"UTF-8 encoded surrogate", input("cesu.cfg", "hostname \xED\xA0\x80\n"), "stream did not contain valid UTF-8"},
        {"a folder", (io_.path() / "exports").string(), "Is a directory (os error 21)"},
        {"no such file", (io_.path() / "missing.cfg").string(), "No such file or directory (os error 2)"},
        {"below a plain file", io_ / "le.cfg/x.cfg", "Not a directory (os error 20)"},
        {"empty path", "", "No such file or directory (os error 2)"},
        {"path holding NUL", io_ / "good.cfg" + "\0.txt"s, "Invalid argument (os error 22)"},
    };
  }
};

TEST_F(UnreadableFiles, QuickDiffNamesTheFileAndWritesNothing) {
  const std::string good = input("good.cfg", kConfig);
  for (const UnreadableFile& c : cases()) {
    SCOPED_TRACE(c.desc);
    const std::string message = "cannot read " + c.path + ": " + c.reason;
    expect_error("quick_diff", json{{"old", c.path}, {"new", good}}.dump(), message);
    expect_error("quick_diff", json{{"old", good}, {"new", c.path}}.dump(), message);
  }
  EXPECT_TRUE(fs::is_empty(home_.path())) << "no report folder";
}

TEST_F(UnreadableFiles, AddSnapshotNamesTheFileAndStoresNothing) {
  add_device_with_snapshot("core");
  for (const UnreadableFile& c : cases()) {
    SCOPED_TRACE(c.desc);
    expect_error("add_snapshot", json{{"device", "core"}, {"file", c.path}, {"note", "bad"}}.dump(),
                 "cannot read " + c.path);
  }
}

TEST_F(BadInput, UnreadableFileWithoutPermission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads a file whatever its mode";
  const std::string locked = input("locked.cfg", kConfig);
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const std::string good = input("good.cfg", kConfig);
  expect_error("quick_diff", json{{"old", locked}, {"new", good}}.dump(),
               "cannot read " + locked + ": Permission denied (os error 13)");
  add_device_with_snapshot("core");
  expect_error("add_snapshot", json{{"device", "core"}, {"file", locked}, {"note", ""}}.dump(),
               "cannot read " + locked);
}

// Bytes that are valid UTF-8 are compared whatever they hold: a UTF-16
// export without a byte-order mark is such text, its NULs included.
TEST_F(BadInput, NulBytesInValidUtf8AreComparedAndEscaped) {
  const std::string old_path = input("nul-old.cfg", "h\0o\0s\0t\0\n\0"s);
  const std::string new_path = input("nul-new.cfg", "h\0o\0s\0t\0\n\0x\0"s);
  const json output = answer("quick_diff", json{{"old", old_path}, {"new", new_path}}.dump());
  ASSERT_TRUE(output.is_object());
  EXPECT_EQ(output["result"]["counts"]["sections_changed"], 2);
  EXPECT_EQ(output["result"]["sections"][2]["name"], "\0x\0"s);
}

// ---- device names ----

TEST_F(BadInput, DeviceNamesWithPathCharactersAreRefused) {
  const std::string good = input("good.cfg", kConfig);
  std::vector<std::string> names;
  for (const char forbidden : std::string_view("\\/*:?\"<>|")) {
    names.push_back(std::string(1, forbidden));
    names.push_back("core" + std::string(1, forbidden) + "1");
  }
  // Beyond the nine: a NUL would cut the path short, dots alone climb out.
  for (const std::string& name : {"."s, ".."s, "...."s, "core\0evil"s, ""s}) names.push_back(name);

  for (const std::string& name : names) {
    SCOPED_TRACE(json(name).dump());
    expect_error("add_device", json{{"name", name}}.dump(), kBadName);
    expect_error("add_snapshot", json{{"device", name}, {"file", good}, {"note", ""}}.dump(), kBadName);
  }
  EXPECT_TRUE(fs::is_empty(home_.path()));
}

// ---- hand-broken indexes ----

TEST_F(BadInput, CorruptedIndexIsReportedAndLeftAlone) {
  const std::string entry1 = R"({"id":1,"taken_unix":100,"note":"","file":"00001.cfg"})";
  struct Case {
    const char* desc;
    std::string index;
    const char* message;
  };
  const Case cases[] = {
      {"empty file", "", kCorrupted},
      {"blank file", " \n\t\r\n", kCorrupted},
      {"cut short", "[" + entry1.substr(0, 20), kCorrupted},
      {"note missing", R"([{"id":1,"taken_unix":100,"file":"00001.cfg"}])", kCorrupted},
      {"note null", R"([{"id":1,"taken_unix":100,"note":null,"file":"00001.cfg"}])", kCorrupted},
      {"id repeated", R"([{"id":1,"id":2,"taken_unix":100,"note":"","file":"00001.cfg"}])", kCorrupted},
      {"array of three", R"([[1,100,""]])", kCorrupted},
      {"array of five", R"([[1,100,"","00001.cfg",0]])", kCorrupted},
      {"single object", entry1, kCorrupted},
      {"trailing comma", "[" + entry1 + ",]", kCorrupted},
      {"text after the bracket", "[" + entry1 + "]x", kCorrupted},
      {"second array after", "[][]", kCorrupted},
      {"byte-order mark", "\xEF\xBB\xBF[" + entry1 + "]", kCorrupted},
      {"id with fraction", R"([{"id":1.0,"taken_unix":100,"note":"","file":"00001.cfg"}])", kCorrupted},
      {"id negative", R"([{"id":-1,"taken_unix":100,"note":"","file":"00001.cfg"}])", kCorrupted},
      {"id above 64 bits", R"([{"id":18446744073709551616,"taken_unix":100,"note":"","file":"x"}])", kCorrupted},
      {"time above 63 bits", R"([{"id":1,"taken_unix":9223372036854775808,"note":"","file":"x"}])", kCorrupted},
      {"id as text", R"([{"id":"1","taken_unix":100,"note":"","file":"00001.cfg"}])", kCorrupted},
      {"unpaired surrogate escape", R"([{"id":1,"taken_unix":100,"note":"\ud800","file":"00001.cfg"}])", kCorrupted},
      {"NUL outside strings", "[\0]"s, kCorrupted},
      {"not UTF-8", "[{\"id\":1,\"taken_unix\":100,\"note\":\"caf\xE9\",\"file\":\"00001.cfg\"}]",
       "stream did not contain valid UTF-8"},
  };
  // One device for each case, all in one data folder.
  const std::string good = input("good.cfg", kConfig);
  json listed = json::array();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string name = "case-" + std::to_string(100 + i);
    fs::create_directories(devices() / name);
    write_bytes(devices() / name / "index.json", cases[i].index);
    write_bytes(devices() / name / "00001.cfg", kConfig);
    listed.push_back(json{{"name", name}, {"snapshots", 0}, {"last_unix", 0}});
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.desc);
    const std::string name = "case-" + std::to_string(100 + i);
    // The first few through the child, the rest in-process.
    const Route route = i < 3 ? Route::dispatch : Route::in_process;
    expect_error("list_snapshots", json{{"device", name}}.dump(), c.message, route);
    expect_error("add_snapshot", json{{"device", name}, {"file", good}, {"note", ""}}.dump(), c.message, route);
    expect_error("diff_snapshots", json{{"device", name}, {"from", 1}, {"to", 1}}.dump(), c.message, route);
    EXPECT_EQ(read_bytes(devices() / name / "index.json"), c.index);
  }
  // Each device is still listed, empty.
  EXPECT_EQ(answer("list_devices", "{}"), listed);
}

// Members other than the four are skipped, however deep they go and
// whatever escapes or numbers they hold.
TEST_F(BadInput, OddIndexMembersAreSkipped) {
  add_device_with_snapshot("core");
  const std::string odd =
      R"("deep":)" + repeated("[", 5000) + repeated("]", 5000) + R"(,"lone":"\udc00","pair":["\ud800"],"huge":1e999,)";
  write_bytes(devices() / "core" / "index.json",
              R"([{)" + odd + R"("id":1,"taken_unix":7,"note":"n","file":"00001.cfg"}])");
  EXPECT_EQ(answer("list_snapshots", R"({"device":"core"})"),
            json::parse(R"([{"id":1,"taken_unix":7,"note":"n","file":"00001.cfg"}])"));
  const json stored =
      answer("add_snapshot", json{{"device", "core"}, {"file", input("next.cfg", kConfig)}, {"note", ""}}.dump());
  EXPECT_EQ(stored["id"], 2);
}

// Opening a FIFO or a device waits for ever or reads for ever: neither is
// read, and each command answers at once.
TEST_F(BadInput, FilesThatAreNotRegularAreRefusedAtOnce) {
  const std::string fifo = io_ / "export.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string good = input("good.cfg", kConfig);
  for (const std::string& path : {fifo, std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    expect_error("quick_diff", json{{"old", path}, {"new", good}}.dump(),
                 "cannot read " + path + ": not a regular file");
    expect_error("quick_diff", json{{"old", good}, {"new", path}}.dump(),
                 "cannot read " + path + ": not a regular file");
  }
  add_device_with_snapshot("core");
  expect_error("add_snapshot", json{{"device", "core"}, {"file", fifo}, {"note", ""}}.dump(), "cannot read " + fifo);

  // In place of a device's index.
  fs::create_directories(devices() / "piped");
  ASSERT_EQ(::mkfifo((devices() / "piped" / "index.json").c_str(), 0600), 0);
  expect_error("list_snapshots", R"({"device":"piped"})", "not a regular file");
  expect_error("add_snapshot", json{{"device", "piped"}, {"file", good}, {"note", ""}}.dump(), "not a regular file");
  fs::create_directories(devices() / "zero");
  fs::create_symlink("/dev/zero", devices() / "zero" / "index.json");
  expect_error("diff_snapshots", R"({"device":"zero","from":1,"to":1})", "not a regular file");
}

using testing_support::kUnderAddressSanitizer;

// A file larger than the memory the process may have: an answer, not an abort.
TEST_F(BadInput, FileLargerThanMemoryIsAFailedRead) {
  if (kUnderAddressSanitizer) GTEST_SKIP() << "the sanitizer reserves more address space than the limit allows";
  const std::string huge = io_ / "huge.cfg";
  write_bytes(huge, "");
  ASSERT_EQ(::truncate(huge.c_str(), off_t{8} << 30), 0);  // sparse: takes no disk
  const std::string good = input("good.cfg", kConfig);
  const auto run_limited = [&](const std::string& name, const std::string& args) {
    // 1 GiB of address space for pelmora-dispatch and nothing else.
    return run_child({"/bin/sh", "-c", "ulimit -v 1048576 && exec \"$0\" \"$@\"", kDispatch, name, args},
                     environment_with({"XDG_DATA_HOME=" + home_.path().string()}), io_.path());
  };
  const ChildRun diffed = run_limited("quick_diff", json{{"old", good}, {"new", huge}}.dump());
  EXPECT_EQ(diffed.exit_code, 1);
  EXPECT_EQ(diffed.err, "cannot read " + huge + ": Cannot allocate memory (os error 12)\n");
  add_device_with_snapshot("core");
  const ChildRun stored = run_limited("add_snapshot", json{{"device", "core"}, {"file", huge}, {"note", ""}}.dump());
  EXPECT_EQ(stored.exit_code, 1);
  EXPECT_EQ(stored.err, "cannot read " + huge + "\n");
  fs::rename(huge, devices() / "core" / "index.json");
  const ChildRun listed = run_limited("list_snapshots", R"({"device":"core"})");
  EXPECT_EQ(listed.exit_code, 1);
  EXPECT_EQ(listed.err, "Cannot allocate memory (os error 12)\n");
}

// A stored name that is no plain file name would read outside the device.
TEST_F(BadInput, IndexPointingOutsideTheDeviceIsNotFollowed) {
  add_device_with_snapshot("core");
  input("secret.cfg", "hostname secret\n");
  const std::string outside = (io_.path() / "secret.cfg").string();
  write_bytes(devices() / "core" / "index.json",
              json::array({json{{"id", 1}, {"taken_unix", 1}, {"note", ""}, {"file", outside}},
                           json{{"id", 2}, {"taken_unix", 1}, {"note", ""}, {"file", "../core/00001.cfg"}}})
                  .dump());
  expect_error("diff_snapshots", R"({"device":"core","from":1,"to":1})",
               "snapshot file name \"" + outside + "\" is not a plain file name");
  expect_error("diff_snapshots", R"({"device":"core","from":2,"to":2})",
               "snapshot file name \"../core/00001.cfg\" is not a plain file name");
}

// ---- large inputs ----

TEST_F(BadInput, FourHundredThousandLinesCompare) {
  // 20,000 interfaces of ten lines and 200,000 static routes in one section,
  // which is far beyond the line diff's limit.
  std::string old_text, new_text;
  for (int i = 0; i < 20000; ++i) {
    std::string block = "interface Gi" + std::to_string(i / 48) + "/" + std::to_string(i % 48) + "\n";
    for (int line = 0; line < 8; ++line) block += " switchport trunk allowed vlan add " + std::to_string(line) + "\n";
    old_text += block + " description port " + std::to_string(i) + "\n";
    new_text += block + " description port " + std::to_string(i) + (i % 1000 == 7 ? " moved" : "") + "\n";
  }
  for (int i = 0; i < 200000; ++i) {
    const std::string route = "ip route 10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." +
                              std::to_string(i % 256) + " 255.255.255.255 192.0.2.1\n";
    old_text += route;
    new_text +=
        i % 20000 == 5 ? "ip route 172.16.0." + std::to_string(i / 20000) + " 255.255.255.255 192.0.2.2\n" : route;
  }
  const std::string old_path = input("big-old.cfg", old_text);
  const std::string new_path = input("big-new.cfg", new_text);

  // The answer runs to megabytes; its counts tell the story.
  const std::string out = large_answer(json{{"old", old_path}, {"new", new_path}}.dump());
  EXPECT_EQ(counts_of(out),
            json::parse(R"({"sections_total":20001,"sections_changed":21,"lines_added":30,)"
                        R"("lines_removed":30,"findings_high":0,"findings_medium":0,"findings_info":0})"));
  EXPECT_NE(out.find(R"("format":"cisco-ios")"), std::string::npos);
}

TEST_F(BadInput, OneTenMegabyteLineCompares) {
  const std::string long_text = repeated("0123456789abcdef", 10 * 1024 * 1024 / 16);
  const std::string old_path = input("long-old.cfg", "interface Gi0/1\n description " + long_text + "\n");
  const std::string new_path = input("long-new.cfg", "interface Gi0/1\n description " + long_text + "!\n");
  const std::string out = large_answer(json{{"old", old_path}, {"new", new_path}}.dump());
  EXPECT_EQ(counts_of(out),
            json::parse(R"({"sections_total":1,"sections_changed":1,"lines_added":1,)"
                        R"("lines_removed":1,"findings_high":0,"findings_medium":0,"findings_info":0})"));
  // Both lines whole, the removed one first.
  const std::string removed = R"({"kind":"removed","text":"description )" + long_text + R"("})";
  const std::string added = R"({"kind":"added","text":"description )" + long_text + R"(!"})";
  EXPECT_NE(out.find(removed + "," + added), std::string::npos);
}

TEST_F(BadInput, JunosNestedAMillionLevelsDeepCompares) {
  constexpr std::size_t kDepth = 1'000'000;
  const std::string opening = repeated("a {\n", kDepth);
  const std::string old_path = input("deep-old.conf", opening + "leaf x;\n" + repeated("}\n", kDepth));
  const std::string new_path = input("deep-new.conf", opening + "leaf y;\n");
  const json output = answer("quick_diff", json{{"old", old_path}, {"new", new_path}}.dump());
  ASSERT_TRUE(output.is_object());
  EXPECT_EQ(output["result"]["format"], "junos-hierarchical");
  const json& section = output["result"]["sections"][0];
  EXPECT_EQ(section["name"], "a a");
  EXPECT_EQ(section["status"], "modified");
  EXPECT_EQ(section["lines"][0]["text"], "set " + repeated("a ", kDepth) + "leaf x");
}

// ---- the report export with each file operation failing (in this process) ----

TEST(ExportFaults, EachFailingCallAnswersOneMessageAndKeepsOnlyWholeFiles) {
  TempFolder home, io;
  ScopedEnvironmentVariable data_home("XDG_DATA_HOME");
  data_home.set(home.path().string());
  // One run folder for every attempt.
  const testing_support::ClockOverride clock(std::chrono::seconds(1000));
  const std::string old_path = io / "old.cfg";
  const std::string new_path = io / "new.cfg";
  write_bytes(old_path, kConfig);
  write_bytes(new_path, kConfig + "ip http server\n");
  const std::string args = json{{"old", old_path}, {"new", new_path}}.dump();

  std::size_t calls = 0;
  const CommandAnswer reference = [&] {
    const testing_support::FailingFileCall counting(0, 0);
    CommandAnswer answer = dispatch_command("quick_diff", args);
    calls = counting.calls_made();
    return answer;
  }();
  ASSERT_EQ(reference.kind, AnswerKind::success) << reference.text;
  const fs::path run_folder = fs::path(json::parse(reference.text)["report"].get<std::string>()).parent_path();
  std::map<std::string, std::string> complete;
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) complete[name] = read_bytes(run_folder / name);

  const std::string io_error = "Input/output error (os error 5)";
  std::set<std::string> messages_seen;
  for (std::size_t n = 1; n <= calls; ++n) {
    fs::remove_all(home.path());
    fs::create_directory(home.path());
    const CommandAnswer answer = [&] {
      const testing_support::FailingFileCall failing(n, EIO);
      return dispatch_command("quick_diff", args);
    }();

    // Report files written before a failure are whole; none after it. A
    // failure that changes nothing written (a clean-up, a flush of a folder
    // once the names have landed) does not fail the comparison.
    const fs::path folder = home.path() / "Quorvane" / "Pelmora" / "reports" / run_folder.filename();
    bool missing_seen = false;
    for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
      if (!fs::exists(folder / name)) {
        missing_seen = true;
        continue;
      }
      EXPECT_FALSE(missing_seen) << "call " << n << ": " << name << " written after a failure";
      EXPECT_EQ(read_bytes(folder / name), complete[name]) << "call " << n << ": " << name << " is not whole";
    }
    if (answer.kind == AnswerKind::success) {
      EXPECT_FALSE(missing_seen) << "call " << n << " answered without its reports";
    } else {
      ASSERT_EQ(answer.kind, AnswerKind::error) << "call " << n;
      messages_seen.insert(answer.text);
      EXPECT_TRUE(answer.text == io_error || answer.text == "cannot read " + old_path + ": " + io_error ||
                  answer.text == "cannot read " + new_path + ": " + io_error)
          << "call " << n << ": " << answer.text;
    }
    const fs::path reports = home.path() / "Quorvane" / "Pelmora" / "reports";
    if (fs::exists(reports)) {
      for (const auto& entry : fs::recursive_directory_iterator(reports)) {
        EXPECT_FALSE(is_temporary_file_name(entry.path().filename().string()))
            << "call " << n << " left " << entry.path();
      }
    }
  }
  // Reading each input, making the folder and writing each report file all failed in turn.
  EXPECT_EQ(messages_seen, (std::set<std::string>{io_error, "cannot read " + old_path + ": " + io_error,
                                                  "cannot read " + new_path + ": " + io_error}));
  EXPECT_GE(calls, 10u);
}

}  // namespace
}  // namespace pelmora
