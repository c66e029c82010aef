/*
 * Exercises the device library end to end on a real temporary data folder. It covers creating a
 * device folder with its lock file and empty index, storing configuration snapshots as numbered
 * files, loading the index and reading snapshots back. The fixture restores the clock and the
 * file-call fault hook after each test, and it keeps input files outside the data folder. Later
 * groups cover what a store removes and refuses to follow, races with threads and forked
 * processes, writers killed mid-store, and every file operation failing in turn. Each time, the
 * index must stay loadable and every listed file must keep its content.
 */
#include "library/device_library.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"
#include "folder_contents.h"
#include "json_text.h"
#include "library/data_folder.h"
#include "library/device_list.h"
#include "mount_namespace.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "umask.h"
#include "util/clock.h"
#include "util/file_lock.h"
#include "util/file_ops.h"
#include "util/folders.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

using testing_support::mode_of;
using testing_support::names_in;
namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;
using namespace std::string_literals;
using testing_support::TempDataFolder;

// Expected text of the missing-device error; the dash and backticks must match byte for byte.
std::string no_device_message(const std::string& name) {
  return "no device named \"" + name + "\" — add it with `pel device add " + name + "`";
}

// The error's message, or "succeeded".
template <typename T>
std::string message_of(const Result<T>& result) {
  // Lets one EXPECT_EQ show the real error when a call fails with another message, or "succeeded"
  // when it should have failed.
  return result ? "succeeded" : result.error().message;
}

// Freezes the library's clock at the given Unix second for the rest of the test.
void set_clock_to(int64_t seconds) {
  set_clock_for_testing([seconds] { return std::chrono::system_clock::time_point(std::chrono::seconds(seconds)); });
}

class DeviceLibraryTest : public ::testing::Test {
 protected:
  // Input files live outside the data folder, so making their folder leaves the data folder
  // absent, which several tests assert.
  void SetUp() override { fs::create_directories(inputs_); }

  // The real clock and fault-free file operations come back after each test.
  testing_support::ClockOverride clock_guard_;
  testing_support::FailingFileCall fault_guard_;

  // A configuration file to copy into the library, outside the data folder.
  std::string config_file(const std::string& name, std::string_view content) {
    // The copy source is written before the store, so a store that reads it later sees these exact
    // bytes.
    const std::string path = inputs_ + "/" + name;
    write_bytes(path, content);
    return path;
  }

  std::string index_file(const std::string& device) { return folder_.device_folder(device) + "/index.json"; }

  // A device whose index was edited by hand.
  void make_device_with_index(const std::string& device, std::string_view index_text) {
    // An ASSERT in a void helper returns only from the helper; the calling test goes on, and a
    // failed create shows up later as a missing index.
    ASSERT_TRUE(create_device(device));
    write_bytes(index_file(device), index_text);
  }

  // Every entry's file is present and holds `content`.
  void expect_listed_files_hold(const std::string& device, const std::vector<Snapshot>& entries,
                                const std::string& content) {
    for (const Snapshot& entry : entries) {
      // Entry file names are relative to the device folder, as the index holds them.
      const std::string path = folder_.device_folder(device) + "/" + entry.file;
      ASSERT_TRUE(fs::exists(path)) << entry.file;
      EXPECT_EQ(read_bytes(path), content) << entry.file;
    }
  }

  TempDataFolder folder_;
  // Declared after folder_, so folder_ is already constructed when this initializer calls its
  // root().
  std::string inputs_ = folder_.root() + "/inputs";
};

TEST_F(DeviceLibraryTest, FirstUseCreatesTheFoldersAndAnEmptyIndex) {
  // The data folder starts absent; one create must make the whole chain of folders down to the
  // device.
  ASSERT_FALSE(fs::exists(folder_.data_folder()));
  ASSERT_TRUE(create_device("core 1"));
  EXPECT_TRUE(fs::is_directory(folder_.device_folder("core 1")));
  EXPECT_EQ(read_bytes(index_file("core 1")), "[]");
  EXPECT_EQ(names_in(folder_.device_folder("core 1")), (std::set<std::string>{".lock", "index.json"}));
  EXPECT_EQ(names_in(folder_.data_folder() + "/devices"), std::set<std::string>{"core 1"});
  auto entries = load_index("core 1");
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->empty());
}

TEST_F(DeviceLibraryTest, CreateRefusesAnythingAlreadyAtTheDevicePath) {
  ASSERT_TRUE(create_device("core 1"));
  // An array-form entry written by hand marks the existing index, so the check below proves the
  // second create did not replace it.
  write_bytes(index_file("core 1"), "[[1,2,\"kept\",\"00001.cfg\"]]");
  auto again = create_device("core 1");
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "device \"core 1\" already exists");
  EXPECT_EQ(read_bytes(index_file("core 1")), "[[1,2,\"kept\",\"00001.cfg\"]]");

  // A plain file at the device path counts as taken, just like a folder, and keeps its content.
  write_bytes(folder_.data_folder() + "/devices/plain", "not a folder");
  auto over_file = create_device("plain");
  ASSERT_FALSE(over_file);
  EXPECT_EQ(over_file.error().message, "device \"plain\" already exists");
  EXPECT_EQ(read_bytes(folder_.data_folder() + "/devices/plain"), "not a folder");
}

// A link counts as something at the path even when it leads nowhere.
TEST_F(DeviceLibraryTest, CreateRefusesADanglingLinkAtTheDevicePath) {
  ASSERT_TRUE(create_device("core 1"));
  const std::string link = folder_.data_folder() + "/devices/dangling";
  const std::string target = folder_.root() + "/nowhere";
  // The target never exists, so a check that follows the link would see nothing there; create must
  // still refuse and must not make the target.
  fs::create_symlink(target, link);
  auto created = create_device("dangling");
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, "device \"dangling\" already exists");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_FALSE(fs::exists(target));
}

// A link planted as the lock must not make a store create the link's target.
TEST_F(DeviceLibraryTest, LockThatIsNoRegularFileIsRefused) {
  const std::string config = config_file("a.cfg", "hostname a\n");
  const std::string target = folder_.root() + "/outside.lock";
  struct Case {
    const char* desc;
    std::function<void(const std::string&)> plant;
    std::string message;
  };
  // Both link cases expect ELOOP's text, the FIFO a type check's message and the folder EISDIR's
  // text. In the second case, the comma operator first writes an empty target file and then links
  // to it, so the target exists and its content can be compared afterwards.
  const Case cases[] = {
      {"dangling link", [&](const std::string& lock) { fs::create_symlink(target, lock); },
       "Too many levels of symbolic links (os error 40)"},
      {"link to a file", [&](const std::string& lock) { write_bytes(target, ""), fs::create_symlink(target, lock); },
       "Too many levels of symbolic links (os error 40)"},
      {"FIFO", [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "not a regular file"},
      {"folder", [](const std::string& lock) { fs::create_directory(lock); }, "Is a directory (os error 21)"},
  };
  int device_number = 0;
  for (const Case& c : cases) {
    // A fresh device per case, d1 to d4, so a lock planted for one case cannot affect the next.
    const std::string device = std::string("d").append(std::to_string(++device_number));
    ASSERT_TRUE(create_device(device));
    // As in a device folder made by hand, or by an earlier version.
    fs::remove(folder_.device_folder(device) + "/.lock");
    // The create's own lock file was removed just above, so the planted object sits at the lock's
    // name.
    c.plant(folder_.device_folder(device) + "/.lock");
    // Records the target's content, or a marker when it is absent, so the check below proves the
    // store neither created nor wrote it.
    const std::string target_before = fs::exists(target) ? read_bytes(target) : "<none>";
    auto stored = store_snapshot(device, config, "");
    ASSERT_FALSE(stored) << c.desc;
    EXPECT_EQ(stored.error().message, c.message) << c.desc;
    EXPECT_EQ(fs::exists(target) ? read_bytes(target) : "<none>", target_before) << c.desc;
    EXPECT_EQ(read_bytes(index_file(device)), "[]") << c.desc;
    // Clears the target so the next case starts without one.
    fs::remove(target);
  }
}

// When the device folder's attributes cannot be read it counts as absent;
// the index inside it must still never be replaced by an empty one.
TEST_F(DeviceLibraryTest, CreateNeverReplacesAnExistingIndex) {
  ASSERT_TRUE(create_device("core 1"));
  write_bytes(index_file("core 1"), "[[1,2,\"kept\",\"00001.cfg\"]]");
  // The lambda is called at once, so the failing guard goes out of scope before the checks below
  // run without faults.
  auto again = [] {
    // With the first file call failing with EACCES, the device folder reads as absent; create must
    // still refuse because of what is inside, not write a fresh "[]".
    const testing_support::FailingFileCall failing(1, EACCES);  // the look at the device folder
    return create_device("core 1");
  }();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message, "device \"core 1\" already exists");
  EXPECT_EQ(read_bytes(index_file("core 1")), "[[1,2,\"kept\",\"00001.cfg\"]]");
  EXPECT_EQ(names_in(folder_.device_folder("core 1")), (std::set<std::string>{".lock", "index.json"}));
  EXPECT_EQ(names_in(folder_.data_folder() + "/devices"), std::set<std::string>{"core 1"});
}

TEST_F(DeviceLibraryTest, BadNamesTouchNothing) {
  const std::string config = config_file("a.cfg", "hostname a\n");
  // The same bad names as in the data-folder tests, plus "...." and a quote inside a name; each of
  // the four entry points must refuse.
  const std::string names[] = {"",    "a/b",     "a\\b", "c:x", "x?",   "*",     "<a>",
                               "a|b", "q\"uote", ".",    "..",  "....", "nul\0"s};
  for (const auto& name : names) {
    const auto check = [&](const Error& error) {
      EXPECT_EQ(error.message, kBadDeviceNameMessage) << testing::PrintToString(name);
    };
    auto created = create_device(name);
    ASSERT_FALSE(created);
    check(created.error());
    auto loaded = load_index(name);
    ASSERT_FALSE(loaded);
    check(loaded.error());
    auto stored = store_snapshot(name, config, "note");
    ASSERT_FALSE(stored);
    check(stored.error());
    auto read = read_snapshot(name, "00001.cfg");
    ASSERT_FALSE(read);
    check(read.error());
  }
  // Not even create made the data folder, so the name is checked before any folder is made.
  EXPECT_FALSE(fs::exists(folder_.data_folder()));
}

TEST_F(DeviceLibraryTest, NamesOfAnyScriptWorkEndToEnd) {
  const std::string config = config_file("a.cfg", "hostname a\n");
  // Taking `name` by value turns each literal into a std::string. Each script must survive folder
  // creation, the numbered snapshot file and the index.
  for (const std::string name : {"core 1", "sw-01.lab", "коммутатор", "交换机", ".hidden"}) {
    ASSERT_TRUE(create_device(name)) << name;
    auto stored = store_snapshot(name, config, "");
    ASSERT_TRUE(stored) << name << ": " << stored.error().message;
    EXPECT_TRUE(fs::exists(folder_.device_folder(name) + "/00001.cfg")) << name;
    EXPECT_EQ(load_index(name)->size(), 1u) << name;
  }
}

TEST_F(DeviceLibraryTest, MissingDeviceIsNamedWithTheCommandToAddIt) {
  const std::string config = config_file("a.cfg", "hostname a\n");
  auto loaded = load_index("core 1");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message, no_device_message("core 1"));
  // Spelt out in full once, so that an edit to no_device_message cannot hide a change in the text
  // users see.
  EXPECT_EQ(loaded.error().message, "no device named \"core 1\" — add it with `pel device add core 1`");
  auto stored = store_snapshot("core 1", config, "");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().message, no_device_message("core 1"));
  // A store for a missing device must not create the data folder either.
  EXPECT_FALSE(fs::exists(folder_.data_folder()));

  // A folder made by hand, without an index, is no device either, and gets no lock file.
  fs::create_directories(folder_.device_folder("by hand"));
  // A folder without index.json is not a device, yet create below still counts its name as taken.
  auto by_hand = store_snapshot("by hand", config, "");
  ASSERT_FALSE(by_hand);
  EXPECT_EQ(by_hand.error().message, no_device_message("by hand"));
  // The failed store must not leave a lock file in the hand-made folder.
  EXPECT_TRUE(names_in(folder_.device_folder("by hand")).empty());
  EXPECT_EQ(create_device("by hand").error().message, "device \"by hand\" already exists");
}

TEST_F(DeviceLibraryTest, FirstSnapshotIsNumberOne) {
  const std::string config = config_file("a.cfg", "hostname a\ninterface Gi0/1\n");
  set_clock_to(1700000000);
  ASSERT_TRUE(create_device("core 1"));
  auto stored = store_snapshot("core 1", config, "first");
  ASSERT_TRUE(stored) << stored.error().message;
  // Fields are id, taken_unix, note and file, in the order the index text below writes them.
  const Snapshot expected{1, 1700000000, "first", "00001.cfg"};
  EXPECT_EQ(*stored, expected);
  // Two-space indent, keys in the order id, taken_unix, note, file, and no line feed after the
  // closing bracket.
  EXPECT_EQ(read_bytes(index_file("core 1")),
            "[\n  {\n    \"id\": 1,\n    \"taken_unix\": 1700000000,\n    \"note\": \"first\",\n"
            "    \"file\": \"00001.cfg\"\n  }\n]");
  EXPECT_EQ(*load_index("core 1"), std::vector<Snapshot>{expected});
  EXPECT_EQ(read_snapshot("core 1", "00001.cfg").value(), "hostname a\ninterface Gi0/1\n");
}

TEST_F(DeviceLibraryTest, NextIdFollowsTheLastEntryWithoutOverwritingListedFiles) {
  struct Case {
    const char* desc;
    std::vector<Snapshot> entries;
    uint64_t next_id;
    const char* next_file;
  };
  // The expected next id is the last entry's id plus one, not the largest, and the file name is
  // that id padded to five digits, with a sixth past 99999. Where that id is listed, as with last
  // 2 after 3, or its file is listed, as with 00002.cfg under id 1, the test expects the id above
  // the largest listed id: 4 and 3 here.
  const Case cases[] = {
      {"after 41", {{41, 1, "", "00041.cfg"}}, 42, "00042.cfg"},
      {"after 99999 comes a sixth digit", {{99999, 1, "", "99999.cfg"}}, 100000, "100000.cfg"},
      {"the last entry, not the largest",
       {{1, 1, "", "00001.cfg"}, {5, 1, "", "00005.cfg"}, {3, 1, "", "00003.cfg"}},
       4,
       "00004.cfg"},
      {"last plus one already listed",
       {{1, 1, "", "00001.cfg"}, {3, 1, "", "00003.cfg"}, {2, 1, "", "00002.cfg"}},
       4,
       "00004.cfg"},
      {"the next file already listed under another id", {{1, 1, "", "00002.cfg"}}, 3, "00003.cfg"},
  };
  const std::string config = config_file("new.cfg", "new\n");
  int device_number = 0;
  for (const auto& c : cases) {
    const std::string device = "d" + std::to_string(++device_number);
    make_device_with_index(device, index_to_json(c.entries));
    // Every listed file holds "old\n", so the check afterwards proves that none was overwritten by
    // the new snapshot.
    for (const Snapshot& entry : c.entries) write_bytes(folder_.device_folder(device) + "/" + entry.file, "old\n");
    auto stored = store_snapshot(device, config, "");
    ASSERT_TRUE(stored) << c.desc << ": " << stored.error().message;
    EXPECT_EQ(stored->id, c.next_id) << c.desc;
    EXPECT_EQ(stored->file, c.next_file) << c.desc;
    expect_listed_files_hold(device, c.entries, "old\n");
    EXPECT_EQ(read_snapshot(device, c.next_file).value(), "new\n") << c.desc;
  }
}

// Ids never wrap round to 1: after the last id there is none, and the store
// is refused before anything is written.
TEST_F(DeviceLibraryTest, NoIdAfterTheLastOne) {
  const std::string config = config_file("new.cfg", "new\n");
  // The largest uint64_t as an id leaves none above it. In the second index the last entry is 7,
  // but 8's file name is already listed, so the expected outcome is again a refusal rather than
  // wrapping round.
  const std::vector<std::vector<Snapshot>> indexes = {
      {{18446744073709551615u, 1, "", "x.cfg"}},
      {{18446744073709551615u, 1, "", "x.cfg"}, {7, 1, "", "00008.cfg"}},  // 8 taken, nothing above the largest
  };
  int device_number = 0;
  for (const auto& entries : indexes) {
    const std::string device = std::string("d").append(std::to_string(++device_number));
    make_device_with_index(device, index_to_json(entries));
    const auto before = names_in(folder_.device_folder(device));
    auto stored = store_snapshot(device, config, "");
    ASSERT_FALSE(stored) << device;
    // The message names the largest listed id, not the last one.
    EXPECT_EQ(
        stored.error().message,
        std::string("device \"").append(device).append("\" has no snapshot number left after 18446744073709551615"));
    // Unchanged folder contents and index bytes show the refusal came before the snapshot file, or
    // any temporary file, was written.
    EXPECT_EQ(names_in(folder_.device_folder(device)), before) << device;
    EXPECT_EQ(read_bytes(index_file(device)), index_to_json(entries)) << device;
  }
}

TEST_F(DeviceLibraryTest, HandWrittenFormsAreRewrittenAsPlainObjects) {
  const std::string config = config_file("a.cfg", "x\n");
  set_clock_to(500);
  // An array-form entry with a negative time, and an object with its keys shuffled and extra
  // nested keys, are both accepted on reading.
  make_device_with_index("core 1",
                         "[\n"
                         "  [1, -20, \"array form\", \"00001.cfg\"],\n"
                         "  {\"file\": \"00002.cfg\", \"extra\": {\"nested\": [1, {\"a\": null}]}, \"note\": \"n\",\n"
                         "   \"taken_unix\": 30, \"id\": 2, \"more\": [true, false]}\n"
                         "]\n");
  auto stored = store_snapshot("core 1", config, "third");
  ASSERT_TRUE(stored) << stored.error().message;
  // After a store, the whole index is written back in object form: extra keys are dropped, -20 is
  // kept as it is, and the fields appear in the fixed order.
  EXPECT_EQ(
      read_bytes(index_file("core 1")),
      index_to_json({{1, -20, "array form", "00001.cfg"}, {2, 30, "n", "00002.cfg"}, {3, 500, "third", "00003.cfg"}}));
}

TEST_F(DeviceLibraryTest, CorruptedIndexStopsLoadingAndStoring) {
  const std::string config = config_file("a.cfg", "x\n");
  struct Case {
    const char* desc;
    std::string index;
    const char* cause;
  };
  // Empty or blank text, a byte-order mark before the list, a null note and a three-element array
  // are each corruption, never an empty index.
  const Case cases[] = {
      {"empty", "", "syntax error"},
      {"blank", " \n", "syntax error"},
      {"byte-order mark", "\xEF\xBB\xBF[]", "byte-order mark at line 1 column 1"},
      {"note null", R"([{"id":1,"taken_unix":2,"note":null,"file":"f"}])",
       "entry 1: invalid type: null, expected a string"},
      {"array of three", R"([[1,2,"a"]])", "entry 1: invalid length 3, expected struct Snapshot with 4 elements"},
  };
  int device_number = 0;
  for (const auto& c : cases) {
    const std::string device = std::string("d").append(std::to_string(++device_number));
    make_device_with_index(device, c.index);
    // Both a load and a store must report the same corruption. Afterwards, the index bytes must be
    // unchanged and no snapshot file written.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const Error error = attempt == 0 ? load_index(device).error() : store_snapshot(device, config, "").error();
      EXPECT_EQ(error.message, "snapshot index is corrupted") << c.desc;
      ASSERT_NE(error.cause, nullptr) << c.desc;
      // The reader's reason, whose exact text the reader's own tests hold.
      EXPECT_TRUE(error.cause->message.starts_with(c.cause)) << c.desc << ": " << error.cause->message;
    }
    EXPECT_EQ(read_bytes(index_file(device)), c.index) << c.desc;
    EXPECT_FALSE(fs::exists(folder_.device_folder(device) + "/00001.cfg")) << c.desc;
  }
}

TEST_F(DeviceLibraryTest, IndexThatIsNotUtf8FailsAsARead) {
  // Invalid UTF-8 inside a string is a read failure with the not-UTF-8 message and no cause,
  // unlike the corruption cases above.
  make_device_with_index("core 1", "[[1,2,\"\xFF\",\"f\"]]");
  auto loaded = load_index("core 1");
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().message, kNotUtf8Message);
  EXPECT_EQ(loaded.error().cause, nullptr);
}

TEST_F(DeviceLibraryTest, EmptyListWithALineFeedReadsAsEmpty) {
  make_device_with_index("core 1", "[]\n");
  auto loaded = load_index("core 1");
  ASSERT_TRUE(loaded) << loaded.error().full_text();
  EXPECT_TRUE(loaded->empty());
  // A store on that index starts at id 1, just as after "[]".
  EXPECT_EQ(store_snapshot("core 1", config_file("a.cfg", "x"), "").value().id, 1u);
}

TEST_F(DeviceLibraryTest, ContentIsStoredByteForByte) {
  // A byte-order mark, CRLF line ends and UTF-8 accents in a configuration are stored unchanged;
  // only the index is held to the reader's rules.
  const std::string content = "\xEF\xBB\xBFhostname r1\r\ninterface Gi0/1\r\n description \xC3\xA9t\xC3\xA9";
  ASSERT_TRUE(create_device("core 1"));
  auto stored = store_snapshot("core 1", config_file("crlf.cfg", content), "");
  ASSERT_TRUE(stored);
  EXPECT_EQ(read_bytes(folder_.device_folder("core 1") + "/00001.cfg"), content);
  EXPECT_EQ(read_snapshot("core 1", "00001.cfg").value(), content);
}

TEST_F(DeviceLibraryTest, NoteWithQuoteBackslashAndLineFeedRoundTrips) {
  const std::string note = "say \"hi\" C:\\temp\nsecond line";
  // The raw string is the JSON form of the note: quote, backslash and line feed each become a
  // backslash escape.
  const std::string escaped = R"("say \"hi\" C:\\temp\nsecond line")";
  ASSERT_TRUE(create_device("core 1"));
  auto stored = store_snapshot("core 1", config_file("a.cfg", "x\n"), note);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->note, note);
  // The pretty index puts a space after "note":, while the compact writer fed by snapshot_to_json
  // puts none; both must escape the same way.
  EXPECT_NE(read_bytes(index_file("core 1")).find("\"note\": " + escaped + ",\n"), std::string::npos);
  const std::string compact = testing_support::compact_json([&](JsonWriter& json) { snapshot_to_json(*stored, json); });
  EXPECT_NE(compact.find("\"note\":" + escaped + ","), std::string::npos);
  EXPECT_EQ(load_index("core 1")->at(0).note, note);

  auto empty_note = store_snapshot("core 1", config_file("b.cfg", "y\n"), "");
  ASSERT_TRUE(empty_note);
  // An empty note is written as an empty string, not left out.
  EXPECT_NE(read_bytes(index_file("core 1")).find("\"note\": \"\",\n"), std::string::npos);
  EXPECT_EQ(load_index("core 1")->at(1).note, "");
}

TEST_F(DeviceLibraryTest, UnreadableConfigurationLeavesNothingBehind) {
  struct Case {
    const char* desc;
    std::string path;
    std::string cause;
  };
  // A configuration that is not UTF-8, one that is missing, and a folder in place of a file. Each
  // must fail as "cannot read" with the path, and carry the underlying reason as the cause.
  const Case cases[] = {
      {"not UTF-8", config_file("latin1.cfg", "description caf\xE9\n"), std::string(kNotUtf8Message)},
      {"missing", inputs_ + "/missing.cfg", system_error_text(ENOENT)},
      {"a folder", inputs_, system_error_text(EISDIR)},
  };
  ASSERT_TRUE(create_device("core 1"));
  int calls = 0;
  // Every case fails on reading, so a counting clock that is never called proves the configuration
  // is read before the clock.
  set_clock_for_testing([&calls] {
    ++calls;
    return std::chrono::system_clock::now();
  });
  for (const auto& c : cases) {
    auto stored = store_snapshot("core 1", c.path, "note");
    ASSERT_FALSE(stored) << c.desc;
    EXPECT_EQ(stored.error().message, "cannot read " + c.path) << c.desc;
    ASSERT_NE(stored.error().cause, nullptr) << c.desc;
    EXPECT_EQ(stored.error().cause->message, c.cause) << c.desc;
  }
  EXPECT_EQ(calls, 0) << "the clock is read only once the configuration is in hand";
  // No snapshot file, temporary file or index change is left by any of the three failures.
  EXPECT_EQ(read_bytes(index_file("core 1")), "[]");
  EXPECT_EQ(names_in(folder_.device_folder("core 1")), (std::set<std::string>{".lock", "index.json"}));
}

TEST_F(DeviceLibraryTest, ClockIsReadBeforeAnythingIsWritten) {
  ASSERT_TRUE(create_device("core 1"));
  const std::string snapshot_path = folder_.device_folder("core 1") + "/00001.cfg";
  bool written_before_clock = true;
  // The clock records whether a snapshot file or a changed index already exists when it is read,
  // then returns a day before the epoch.
  set_clock_for_testing([&] {
    written_before_clock = fs::exists(snapshot_path) || read_bytes(index_file("core 1")) != "[]";
    return std::chrono::system_clock::time_point(std::chrono::seconds(-86400));
  });
  auto stored = store_snapshot("core 1", config_file("a.cfg", "x\n"), "");
  ASSERT_TRUE(stored);
  EXPECT_FALSE(written_before_clock);
  EXPECT_EQ(stored->taken_unix, 0) << "a clock before 1970 counts as 1970";
}

TEST_F(DeviceLibraryTest, ReadSnapshotFailsWithTheSystemsError) {
  ASSERT_TRUE(create_device("core 1"));
  ASSERT_TRUE(store_snapshot("core 1", config_file("a.cfg", "x\n"), ""));
  fs::remove(folder_.device_folder("core 1") + "/00001.cfg");
  auto deleted = read_snapshot("core 1", "00001.cfg");
  ASSERT_FALSE(deleted);
  // Here the error is the bare system text for ENOENT, with no "cannot read" wrapper as in a
  // store.
  EXPECT_EQ(deleted.error().message, system_error_text(ENOENT));

  write_bytes(folder_.device_folder("core 1") + "/latin1.cfg", "caf\xE9");
  auto not_text = read_snapshot("core 1", "latin1.cfg");
  ASSERT_FALSE(not_text);
  EXPECT_EQ(not_text.error().message, kNotUtf8Message);
}

TEST_F(DeviceLibraryTest, ReadSnapshotStaysInsideTheDeviceFolder) {
  ASSERT_TRUE(create_device("core 1"));
  // A name of three dots is a plain name and reads back; only the exact names "." and ".." are
  // special.
  write_bytes(folder_.device_folder("core 1") + "/...", "dots are a plain name\n");
  EXPECT_EQ(read_snapshot("core 1", "...").value(), "dots are a plain name\n");
  // Empty, "." and "..", names with a slash or backslash, and an embedded NUL are refused before
  // any read, with the name quoted in the message.
  const std::string names[] = {"", ".", "..", "../core 2/00001.cfg", "/etc/passwd", "sub\\file", "a\0b"s};
  for (const auto& name : names) {
    auto read = read_snapshot("core 1", name);
    ASSERT_FALSE(read) << testing::PrintToString(name);
    EXPECT_EQ(read.error().message, "snapshot file name \"" + name + "\" is not a plain file name");
  }
}

// ---- what the library removes, follows and shows ----

// Only what only the program can have made is removed: a temporary file of
// its own name that the index does not list. A user's file and a listed
// snapshot stay, whatever their name looks like.
TEST_F(DeviceLibraryTest, StoreRemovesOnlyItsOwnOrphans) {
  ASSERT_TRUE(create_device("core 1"));
  const std::string device = folder_.device_folder("core 1");
  // Only this unlisted file with the library's temporary prefix may go. The listed files with
  // temporary-looking names stay, as do the two user files whose names merely contain "tmp".
  const std::string orphan = ".pelmora-tmp-00000000000000aa";
  const std::string listed_like_ours = ".pelmora-tmp-00000000000000bb";
  // No process can have the number 99999999, so a test of the writer's
  // process number would take these for orphans.
  const std::string listed_like_a_dead_writers = "before.tmp-99999999-2";
  const std::string users[] = {"notes.tmp-2024-06-01", "00007.cfg.tmp-99999999-1"};
  for (const std::string& name : {orphan, listed_like_ours, listed_like_a_dead_writers, users[0], users[1]}) {
    write_bytes(device + "/" + name, "hostname " + name + "\n");
  }
  // The index is replaced after create so that two of the planted files are snapshots 1 and 2,
  // which makes the new store id 3.
  write_bytes(index_file("core 1"),
              index_to_json({{1, 10, "", listed_like_ours}, {2, 20, "", listed_like_a_dead_writers}}));

  auto stored = store_snapshot("core 1", config_file("a.cfg", "hostname a\n"), "");
  ASSERT_TRUE(stored) << stored.error().message;
  EXPECT_EQ(stored->id, 3u);
  EXPECT_EQ(names_in(device), (std::set<std::string>{".lock", "index.json", "00003.cfg", listed_like_ours,
                                                     listed_like_a_dead_writers, users[0], users[1]}));
  for (const std::string& name : {listed_like_ours, listed_like_a_dead_writers, users[0], users[1]}) {
    EXPECT_EQ(read_bytes(device + "/" + name), "hostname " + name + "\n") << name;
  }
  const auto listed = read_snapshot("core 1", listed_like_a_dead_writers);
  // A listed file with a temporary-looking name still reads back as a snapshot.
  EXPECT_TRUE(listed && *listed == "hostname " + listed_like_a_dead_writers + "\n") << message_of(listed);
}

// A link at a device's name is no device, whatever it leads to: nothing is
// read from or written into its target.
TEST_F(DeviceLibraryTest, ALinkAtADeviceFolderIsNoDevice) {
  const std::string outside = folder_.root() + "/outside";
  fs::create_directories(outside);
  // The link leads to a folder that looks like a valid device, so only refusing the link itself
  // keeps its contents out of reach.
  write_bytes(outside + "/index.json", index_to_json({{1, 10, "", "00001.cfg"}}));
  write_bytes(outside + "/00001.cfg", "hostname outside\n");
  ASSERT_TRUE(create_device("core 1"));
  fs::create_directory_symlink(outside, folder_.data_folder() + "/devices/linked");
  const std::string config = config_file("a.cfg", "hostname a\n");

  const std::string no_device = no_device_message("linked");
  EXPECT_EQ(message_of(load_index("linked")), no_device);
  EXPECT_EQ(message_of(store_snapshot("linked", config, "")), no_device);
  EXPECT_EQ(message_of(read_snapshot("linked", "00001.cfg")), no_device);
  // Create counts the link as taken, like any other entry at the name.
  EXPECT_EQ(message_of(create_device("linked")), "device \"linked\" already exists");
  // Nothing was added to or changed in the link's target.
  EXPECT_EQ(names_in(outside), (std::set<std::string>{"index.json", "00001.cfg"}));
  EXPECT_EQ(read_bytes(outside + "/index.json"), index_to_json({{1, 10, "", "00001.cfg"}}));
}

// While another process swaps the device folder for a link and back, every
// store lands whole in the real folder or fails; the link's target is never
// written.
TEST_F(DeviceLibraryTest, FlippingTheDeviceFolderWithALinkWritesOnlyIntoTheRealFolder) {
  ASSERT_TRUE(create_device("d"));
  const std::string config = config_file("a.cfg", "hostname a\n");
  const std::string outside = folder_.root() + "/outside";
  fs::create_directories(outside);
  write_bytes(outside + "/index.json", "[]");
  const std::string real = folder_.device_folder("d");
  const std::string moved = folder_.device_folder("d.moved");

  std::atomic<bool> stop = false;
  // Each round moves the real folder aside, puts a link to `outside` at its name, removes the link
  // and moves the folder back. A failed first rename just starts the next round.
  std::thread flipper([&] {
    while (!stop) {
      if (::rename(real.c_str(), moved.c_str()) != 0) continue;
      ::symlink(outside.c_str(), real.c_str());
      ::unlink(real.c_str());
      ::rename(moved.c_str(), real.c_str());
    }
  });
  int stored = 0;
  // Two hundred stores race the flipper; some may fail, and the number that succeed is compared
  // with the index afterwards.
  for (int i = 0; i < 200; ++i) {
    if (store_snapshot("d", config, "")) ++stored;
  }
  stop = true;
  flipper.join();

  // `outside` keeps only its own untouched index. The real index lists exactly as many entries as
  // stores that succeeded, numbered from 1 with no gaps.
  EXPECT_EQ(names_in(outside), std::set<std::string>{"index.json"});
  EXPECT_EQ(read_bytes(outside + "/index.json"), "[]");
  auto entries = load_index("d");
  ASSERT_TRUE(entries) << entries.error().full_text();
  EXPECT_EQ(entries->size(), static_cast<std::size_t>(stored));
  for (uint64_t i = 0; i < entries->size(); ++i) EXPECT_EQ((*entries)[i].id, i + 1);
  expect_listed_files_hold("d", *entries, "hostname a\n");
}

// A store waits a bounded time for a device that another process holds (a
// store stopped with Ctrl-Z, a hung one), then says the device is busy and
// writes nothing.
TEST_F(DeviceLibraryTest, AHeldDeviceIsBusyAfterABoundedWait) {
  ASSERT_TRUE(create_device("core 1"));
  ASSERT_TRUE(store_snapshot("core 1", config_file("a.cfg", "hostname a\n"), "first"));
  const std::string index_before = read_bytes(index_file("core 1"));
  const std::string config = config_file("b.cfg", "hostname b\n");

  // The holder lets go when the store has answered, or after a while, so
  // that a store that waits for ever shows as a failure, not a hang.
  std::promise<void> locked;
  std::promise<void> answered;
  // The holder opens the device's lock file itself and spins on try_lock until it holds the lock
  // exclusively. It then signals `locked` and waits on `answered` for at most 3 seconds.
  std::thread holder([&, answer = answered.get_future()] {
    const FileDescriptor lock = open_lock_file(open_folder(folder_.device_folder("core 1")).value(), ".lock").value();
    while (!try_lock(lock, LockKind::exclusive)) std::this_thread::yield();
    locked.set_value();
    answer.wait_for(std::chrono::seconds(3));
  });
  // The store starts only once the lock is held, so it must meet the held lock.
  locked.get_future().wait();
  const auto stored = [&] {
    // With the wait cut to 100 ms for this call only, the store has to give up long before the
    // holder's 3-second limit.
    const testing_support::LockWait short_wait(std::chrono::milliseconds(100));
    return store_snapshot("core 1", config, "second");
  }();
  // Set after the store has returned, so the holder ends at once rather than after the full 3
  // seconds.
  answered.set_value();
  holder.join();

  EXPECT_EQ(message_of(stored),
            "device \"core 1\" is busy: another Pelmora process is writing to it; try again in a moment");
  EXPECT_EQ(read_bytes(index_file("core 1")), index_before);
  // Only the first snapshot's file is present; the busy store left no temporary file.
  EXPECT_EQ(names_in(folder_.device_folder("core 1")), (std::set<std::string>{".lock", "index.json", "00001.cfg"}));
  // Once the holder has let go, the store goes through.
  EXPECT_TRUE(store_snapshot("core 1", config, "second"));
}

// Configurations hold password hashes, SNMP communities and keys: what the
// library makes is the user's alone under the usual umask, and an index
// tightened by hand stays tight.
TEST_F(DeviceLibraryTest, WhatTheLibraryMakesIsPrivate) {
  testing_support::ScopedEnvironmentVariable xdg("XDG_DATA_HOME");
  testing_support::ScopedEnvironmentVariable home("HOME");
  xdg.unset();
  const std::string home_folder = folder_.root() + "/home";
  fs::create_directory(home_folder);
  // Home is set to 0755 beforehand, so the last check proves that an existing folder's mode is
  // left alone.
  ASSERT_EQ(::chmod(home_folder.c_str(), 0755), 0);
  home.set(home_folder);
  const std::string config = config_file("secret.cfg", "snmp-server community s3cret RO\n");
  ASSERT_EQ(::chmod(config.c_str(), 0600), 0);

  // Under umask 022, group and others keep read access unless the library asks for less, so the
  // 0700 and 0600 modes checked below must come from the library itself.
  const testing_support::Umask usual(022);
  // && stops at the first failure, so a failed create skips the store, and the assertion below
  // reports either.
  const bool stored = create_device("core 1") && store_snapshot("core 1", config, "");
  const std::string device = home_folder + "/.local/share/Quorvane/Pelmora/devices/core 1";
  ::chmod((device + "/index.json").c_str(), 0600);
  // The second store rewrites the index after the chmod above, and the mode checked later is the
  // one that store leaves.
  const bool stored_again = stored && store_snapshot("core 1", config, "");
  ASSERT_TRUE(stored_again);

  // Every folder the library made on the way down from home is 0700, not just the device folder.
  for (const std::string folder :
       {"/.local", "/.local/share", "/.local/share/Quorvane", "/.local/share/Quorvane/Pelmora",
        "/.local/share/Quorvane/Pelmora/devices", "/.local/share/Quorvane/Pelmora/devices/core 1"}) {
    EXPECT_EQ(mode_of(home_folder + folder), 0700u) << folder;
  }
  for (const std::string file : {".lock", "index.json", "00001.cfg", "00002.cfg"}) {
    EXPECT_EQ(mode_of(device + "/" + file), 0600u) << file;
  }
  EXPECT_EQ(mode_of(home_folder), 0755u) << "a folder that was there keeps its mode";
}

// In a chroot or a sandbox without /proc, devices are made and snapshots
// stored all the same, and nothing is left but what the device holds.
TEST_F(DeviceLibraryTest, WithoutProcDevicesAreMadeAndSnapshotsStored) {
  const std::string config = config_file("a.cfg", "hostname a\n");
  // The body runs in a child with its own mount namespace and /proc hidden. It returns an empty
  // string on success, or text naming the step that failed.
  const auto run = testing_support::run_in_mount_namespace([&]() -> std::string {
    if (std::string hidden = testing_support::hide_proc(); !hidden.empty()) return hidden;
    if (auto created = create_device("core 1"); !created) return "add: " + created.error().message;
    if (auto stored = store_snapshot("core 1", config, "n"); !stored) return "store: " + stored.error().message;
    if (auto again = store_snapshot("core 1", config, "n"); !again) return "store again: " + again.error().message;
    return "";
  });
  // When the child could not be run this way, the test is skipped with the helper's report rather
  // than failed.
  if (!run.ran) GTEST_SKIP() << run.report;
  EXPECT_EQ(run.report, "");
  // The parent checks the same data folder afterwards and expects exactly the two snapshots, plus
  // no leftover build folder under devices.
  EXPECT_EQ(names_in(folder_.device_folder("core 1")),
            (std::set<std::string>{".lock", "index.json", "00001.cfg", "00002.cfg"}));
  const auto entries = load_index("core 1");
  EXPECT_TRUE(entries && entries->size() == 2u) << message_of(entries);
  EXPECT_EQ(names_in(folder_.data_folder() + "/devices"), std::set<std::string>{"core 1"});
}

// Where the file system refuses the name of a folder being built, or cannot
// rename without replacing (it answers EINVAL to either), the device is made
// in place: still whole, and nothing else is left.
TEST_F(DeviceLibraryTest, DevicesAreMadeInPlaceWhereTheFileSystemCannotBuildThemAside) {
  // A create under a logging guard records the sequence of file calls, so the refusals are taken
  // from that log rather than fixed numbers and follow any change in call order.
  const std::vector<FileCall> calls = [] {
    const testing_support::FailingFileCall logging;
    EXPECT_TRUE(create_device("counted"));
    return logging.calls_logged();
  }();
  // The folder being built is the second folder made; it is renamed by the last name given.
  std::vector<std::size_t> made_folders, names;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    // Positions are 1-based, the numbering the failing guard takes.
    if (calls[i] == FileCall::make_folder) made_folders.push_back(i + 1);
    if (calls[i] == FileCall::name) names.push_back(i + 1);
  }
  ASSERT_EQ(made_folders.size(), 2u);
  ASSERT_FALSE(names.empty());
  // The second folder made and the last name call each fail with EINVAL in turn; create must still
  // succeed both times.
  const std::size_t refusals[] = {made_folders[1], names.back()};
  int number = 0;
  for (const std::size_t refused : refusals) {
    const std::string device = "in place " + std::to_string(++number);
    auto created = [&] {
      const testing_support::FailingFileCall failing(refused, EINVAL);
      return create_device(device);
    }();
    ASSERT_TRUE(created) << "call " << refused << ": " << created.error().message;
    EXPECT_EQ(read_bytes(index_file(device)), "[]") << "call " << refused;
    // Building in place leaves only the lock and the index, with no build folder or temporary
    // file.
    EXPECT_EQ(names_in(folder_.device_folder(device)), (std::set<std::string>{".lock", "index.json"}));
    EXPECT_TRUE(load_index(device)) << "call " << refused;
  }
  EXPECT_EQ(names_in(folder_.data_folder() + "/devices"),
            (std::set<std::string>{"counted", "in place 1", "in place 2"}));
  // A device made in place is a real device: creating it again is refused.
  EXPECT_EQ(message_of(create_device("in place 1")), "device \"in place 1\" already exists");
}

// A device folder being built never shows as a device, and one whose build
// was killed is removed by the next device's creation; one whose builder is
// at work stays.
TEST_F(DeviceLibraryTest, AbandonedDeviceBuildsGoAndNeverShow) {
  ASSERT_TRUE(create_device("core 1"));
  const std::string devices = folder_.data_folder() + "/devices";
  // Two build folders named like the library's own, each with an index; only the one whose lock is
  // held below has a live builder.
  const std::string abandoned = ".pelmora-new-device:00000000000000aa";
  const std::string at_work = ".pelmora-new-device:00000000000000bb";
  for (const std::string& build : {abandoned, at_work}) {
    fs::create_directory(devices + "/" + build);
    write_bytes(devices + "/" + build + "/index.json", "[]");
  }
  // This lock is held for the rest of the test, so the at_work build stays locked while another
  // device is created.
  const FileDescriptor builder = open_lock_file(open_folder(devices + "/" + at_work).value(), ".lock").value();
  ASSERT_TRUE(try_lock(builder, LockKind::exclusive));

  // Neither build folder is listed as a device, even though each holds an index.
  const auto listed = list_device_summaries();
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ(listed->front().name, "core 1");

  // Creating another device removes the unlocked build and leaves the locked one.
  ASSERT_TRUE(create_device("core 2"));
  EXPECT_EQ(names_in(devices), (std::set<std::string>{"core 1", "core 2", at_work}));
}

// ---- several processes ----

// Runs `body` in a forked child, which ends with its return value as exit status.
pid_t run_in_child(const std::function<int()>& body) {
  // A failed fork returns -1 to the parent, which the callers catch by asserting a positive pid.
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());  // _exit: the child must not run the parent's clean-up
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  // Retries waitpid only while it is interrupted by a signal.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

TEST_F(DeviceLibraryTest, TwoProcessesStoringAtOnceBothLand) {
  ASSERT_TRUE(create_device("core 1"));
  const std::string config = config_file("a.cfg", "hostname a\n");
  // A pipe as a start gate: read returns 0, end of file, only once every write end is closed, the
  // parent's included.
  int start_gate[2];
  ASSERT_EQ(::pipe(start_gate), 0);
  // Each child closes its copy of the write end first, or its own copy would keep the read from
  // ever reaching end of file.
  const auto writer = [&] {
    ::close(start_gate[1]);
    char ignored;
    // Blocks until the parent closes its end, so both writers start together.
    if (::read(start_gate[0], &ignored, 1) != 0) return 2;
    for (int i = 0; i < 50; ++i) {
      if (!store_snapshot("core 1", config, "")) return 1;
    }
    return 0;
  };
  const pid_t first = run_in_child(writer);
  const pid_t second = run_in_child(writer);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  ::close(start_gate[0]);
  ::close(start_gate[1]);
  for (const pid_t pid : {first, second}) {
    const int status = wait_for(pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  auto entries = load_index("core 1");
  ASSERT_TRUE(entries) << entries.error().full_text();
  // Exactly 100 entries with ids 1 to 100 in order: the two children's 50 stores each interleave,
  // but none is lost or numbered twice.
  ASSERT_EQ(entries->size(), 100u);
  for (uint64_t i = 0; i < 100; ++i) EXPECT_EQ((*entries)[i].id, i + 1);
  expect_listed_files_hold("core 1", *entries, "hostname a\n");
}

TEST_F(DeviceLibraryTest, WriterKilledAtAnyPointLeavesALoadableIndex) {
  ASSERT_TRUE(create_device("core 1"));
  // A 64 KiB configuration makes each store long enough for a kill at a random time of up to 20 ms
  // to land during a write.
  const std::string content = std::string(64 * 1024, 'x') + "\n";
  const std::string config = config_file("big.cfg", content);
  // A fixed seed gives the same kill times on every run.
  std::mt19937 random(7);
  for (int round = 0; round < 25; ++round) {
    // The child stores for ever and returns 1 only if a store fails, so a child that ends on its
    // own shows as a failure of the signal check below.
    const pid_t pid = run_in_child([&] {
      for (;;) {
        if (!store_snapshot("core 1", config, "note")) return 1;
      }
    });
    ASSERT_GT(pid, 0);
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
    ::kill(pid, SIGKILL);
    const int status = wait_for(pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own in round " << round;

    auto entries = load_index("core 1");
    ASSERT_TRUE(entries) << "round " << round << ": " << entries.error().full_text();
    // After each kill, the index must load with ids 1 to n in order and every listed file whole.
    for (uint64_t i = 0; i < entries->size(); ++i) ASSERT_EQ((*entries)[i].id, i + 1);
    expect_listed_files_hold("core 1", *entries, content);
  }
  // The lock of a killed writer is gone with it.
  const auto before = load_index("core 1")->size();
  // The lock a killed writer held no longer blocks a store.
  ASSERT_TRUE(store_snapshot("core 1", config, ""));
  EXPECT_EQ(load_index("core 1")->size(), before + 1);
}

// Writers killed while storing a large configuration leave at most a
// temporary file each; the next store removes them, and no listed snapshot is lost.
TEST_F(DeviceLibraryTest, KilledWritersLeaveNothingAfterTheNextStore) {
  ASSERT_TRUE(create_device("core 1"));
  // An 8 MiB configuration, with kills between 2 and 60 ms, makes a kill in the middle of a
  // temporary file's write likely.
  const std::string content = std::string(8 * 1024 * 1024, 'x') + "\n";
  const std::string config = config_file("big.cfg", content);
  std::mt19937 random(11);
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = run_in_child([&] {
      for (;;) {
        if (!store_snapshot("core 1", config, "note")) return 1;
      }
    });
    ASSERT_GT(pid, 0);
    ::usleep(std::uniform_int_distribution<useconds_t>(2000, 60000)(random));
    ::kill(pid, SIGKILL);
    ASSERT_TRUE(WIFSIGNALED(wait_for(pid))) << "round " << round;
  }
  auto before = load_index("core 1");
  ASSERT_TRUE(before) << before.error().full_text();
  // This store is the one that must remove the killed writers' temporary files.
  ASSERT_TRUE(store_snapshot("core 1", config_file("small.cfg", "small\n"), "after"));
  auto entries = load_index("core 1");
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), before->size() + 1);
  // The last entry holds "small\n", so it is dropped before checking that the rest hold the large
  // content.
  entries->pop_back();
  expect_listed_files_hold("core 1", *entries, content);
  // is_temporary_file_name picks out the library's temporary names, so none may remain after the
  // sweep.
  for (const std::string& name : names_in(folder_.device_folder("core 1"))) {
    EXPECT_FALSE(is_temporary_file_name(name)) << name << " was left behind";
  }
}

// ---- every file operation failing in turn ----

// A device is made whole or not at all: a failure leaves the name free for
// the next try, and never a folder without its index.
TEST_F(DeviceLibraryTest, CreateDeviceWithEachFileOperationFailing) {
  // The second pass repeats everything with a NamedTemporaryFiles guard in force, and counts that
  // pass's calls afresh.
  for (const bool named : {false, true}) {
    std::optional<testing_support::NamedTemporaryFiles> named_only;
    if (named) named_only.emplace();
    // A counting guard measures how many file calls one successful create makes; each n from 1 to
    // that count is then failed with EIO in turn.
    const std::size_t calls = [&] {
      const testing_support::FailingFileCall counting;
      EXPECT_TRUE(create_device(named ? "counted named" : "counted"));
      return counting.calls_made();
    }();
    // More than six calls, so the loop below covers more than a trivial path.
    ASSERT_GT(calls, 6u);
    for (std::size_t n = 1; n <= calls; ++n) {
      const std::string device = std::string(named ? "named-" : "d").append(std::to_string(n));
      auto created = [&] {
        const testing_support::FailingFileCall failing(n, EIO);
        return create_device(device);
      }();
      const auto devices = names_in(folder_.data_folder() + "/devices");
      // A failure at some calls is absorbed and the create still succeeds; that is allowed as long
      // as the device is whole.
      if (created) {
        EXPECT_EQ(read_bytes(index_file(device)), "[]") << "call " << n;
      } else {
        EXPECT_EQ(created.error().message, system_error_text(EIO)) << "call " << n;
        EXPECT_FALSE(devices.contains(device)) << "call " << n << " left the device's name taken";
        // After a failure the same name must be creatable at once, so nothing half-made holds it.
        ASSERT_TRUE(create_device(device)) << "call " << n;
      }
      // Nothing else is left: no folder being built, no temporary file.
      EXPECT_EQ(names_in(folder_.device_folder(device)), (std::set<std::string>{".lock", "index.json"}))
          << "call " << n;
      // Every entry under devices must be a device this test named; a leftover build folder, whose
      // name starts with a dot, fails this check.
      for (const std::string& name : devices) {
        EXPECT_TRUE(name.starts_with("d") || name.starts_with("named-") || name.starts_with("counted"))
            << "call " << n << " left " << name;
      }
    }
  }
}

// A store either fails and leaves the index as it was, or succeeds with the
// snapshot listed: once the new index has landed, nothing after it can turn
// the answer into a failure (which would make the user store it twice).
TEST_F(DeviceLibraryTest, StoreSnapshotWithEachFileOperationFailing) {
  const std::string config = config_file("a.cfg", "hostname a\n");
  // A fixed clock makes taken_unix 1000 in every snapshot, so whole entries can be compared with
  // first and second.
  set_clock_to(1000);
  ASSERT_TRUE(create_device("counted"));
  ASSERT_TRUE(store_snapshot("counted", config, "first"));
  // Counts the file calls of a second store on a device that already has one snapshot, the state
  // each device below is put in.
  const std::size_t calls = [&] {
    const testing_support::FailingFileCall counting;
    EXPECT_TRUE(store_snapshot("counted", config, "second"));
    return counting.calls_made();
  }();

  const Snapshot first{1, 1000, "first", "00001.cfg"};
  const Snapshot second{2, 1000, "second", "00002.cfg"};
  int successes = 0;
  for (std::size_t n = 1; n <= calls; ++n) {
    const std::string device = std::string("d").append(std::to_string(n));
    // A fresh device per n, with its first snapshot stored while no call is failing.
    ASSERT_TRUE(create_device(device));
    ASSERT_TRUE(store_snapshot(device, config, "first"));
    const std::string index_before = read_bytes(index_file(device));

    auto stored = [&] {
      const testing_support::FailingFileCall failing(n, EIO);
      return store_snapshot(device, config, "second");
    }();

    auto entries = load_index(device);
    ASSERT_TRUE(entries) << "call " << n << ": " << entries.error().full_text();
    if (stored) {
      ++successes;
      EXPECT_EQ(*stored, second) << "call " << n;
      EXPECT_EQ(*entries, std::vector<Snapshot>({first, second})) << "call " << n;
    } else {
      const Error& error = stored.error();
      // Three failures are accepted: bare EIO text, a read of the configuration wrapped as "cannot
      // read", or a missing device.
      const bool is_system_error = error.message == system_error_text(EIO);
      const bool is_read_error = error.message == "cannot read " + config && error.cause != nullptr &&
                                 error.cause->message == system_error_text(EIO);
      // A failed look at the device's folder or index counts as no device.
      const bool is_missing_device = error.message == no_device_message(device);
      // Whatever the failure, the index bytes are exactly as before the store.
      EXPECT_TRUE(is_system_error || is_read_error || is_missing_device) << "call " << n << ": " << error.full_text();
      EXPECT_EQ(read_bytes(index_file(device)), index_before) << "call " << n;
    }
    // Whether the store succeeded or not, every listed file holds the content, and only the lock,
    // the index and the two snapshot files may remain.
    expect_listed_files_hold(device, *entries, "hostname a\n");
    for (const auto& name : names_in(folder_.device_folder(device))) {
      EXPECT_TRUE(name == "index.json" || name == ".lock" || name == "00001.cfg" || name == "00002.cfg")
          << "call " << n << " left " << name;
    }
  }
  // Failing the clean-up, or a flush of the folder once a name has landed,
  // changes nothing in the answer.
  EXPECT_GE(successes, 2);
}

}  // namespace
}  // namespace pelmora
