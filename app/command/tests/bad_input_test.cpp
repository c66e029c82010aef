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
#include "temp_data_folder.h"
#include "temp_folder.h"
#include "util/clock.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::string_literals;
using testing::ChildRun;
using testing::environment_with;
using testing::read_bytes;
using testing::run_child;
using testing::TempFolder;
using testing::write_bytes;
using testing_support::ScopedEnvironmentVariable;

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
    tree[name] = entry.is_directory() ? "<folder>" : read_bytes(entry.path());
  }
  return tree;
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string text;
  text.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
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
      {"extra member nested deeper than any export",
       "[{\"x\":" + repeated("[", 100000) + repeated("]", 100000) + R"(,"id":1,"taken_unix":1,"note":"","file":"f"}])",
       kCorrupted},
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
  set_clock_for_testing([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1000)); });
  const std::string old_path = io / "old.cfg";
  const std::string new_path = io / "new.cfg";
  write_bytes(old_path, kConfig);
  write_bytes(new_path, kConfig + "ip http server\n");
  const std::string args = json{{"old", old_path}, {"new", new_path}}.dump();

  file_ops_testing::fail_call(0, 0);
  const CommandAnswer reference = dispatch_command("quick_diff", args);
  ASSERT_EQ(reference.kind, AnswerKind::success) << reference.text;
  const std::size_t calls = file_ops_testing::calls_made();
  const fs::path run_folder = fs::path(json::parse(reference.text)["report"].get<std::string>()).parent_path();
  std::map<std::string, std::string> complete;
  for (const char* name : {"diff.json", "changes.csv", "report.html"}) complete[name] = read_bytes(run_folder / name);

  const std::string io_error = "Input/output error (os error 5)";
  std::set<std::string> messages_seen;
  for (std::size_t n = 1; n <= calls; ++n) {
    fs::remove_all(home.path());
    fs::create_directory(home.path());
    file_ops_testing::fail_call(n, EIO);
    const CommandAnswer answer = dispatch_command("quick_diff", args);
    file_ops_testing::fail_call(0, 0);

    ASSERT_EQ(answer.kind, AnswerKind::error) << "call " << n;
    messages_seen.insert(answer.text);
    EXPECT_TRUE(answer.text == io_error || answer.text == "cannot read " + old_path + ": " + io_error ||
                answer.text == "cannot read " + new_path + ": " + io_error)
        << "call " << n << ": " << answer.text;
    // Report files written before the failure are whole; none after it.
    const fs::path folder = home.path() / "Quorvane" / "Pelmora" / "reports" / run_folder.filename();
    bool missing_seen = false;
    for (const char* name : {"diff.json", "changes.csv", "report.html"}) {
      if (!fs::exists(folder / name)) {
        missing_seen = true;
        continue;
      }
      EXPECT_FALSE(missing_seen) << "call " << n << ": " << name << " written after a failure";
      const std::string content = read_bytes(folder / name);
      EXPECT_TRUE(content.empty() || content == complete[name]) << "call " << n << ": " << name;
    }
  }
  // Reading each input, making the folder and writing each report file all failed in turn.
  EXPECT_EQ(messages_seen, (std::set<std::string>{io_error, "cannot read " + old_path + ": " + io_error,
                                                  "cannot read " + new_path + ": " + io_error}));
  EXPECT_GE(calls, 10u);
  set_clock_for_testing(nullptr);
}

}  // namespace
}  // namespace pelmora
