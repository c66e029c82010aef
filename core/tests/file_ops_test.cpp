/*
 * Tests the file helpers. It covers the error text built from a system number, joining paths,
 * reading files whose text must be UTF-8, refusing paths that hold a NUL, listing a folder without
 * following links, and the file_ops_testing hooks that make a chosen call fail and count calls.
 * Errors carry a message, a cause and system_errno, and the tests match on the text or the number.
 * Each fixture test works in a TempDataFolder, and operations "at" a folder take the descriptor
 * from root() plus a name inside it.
 */
#include "util/file_ops.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "folder_contents.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "util/file_lock.h"
#include "util/folders.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

using testing_support::names_in;
namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;
using namespace std::string_literals;

// One operation of a table whose every row must fail.
struct FailingOperation {
  const char* desc;
  // Runs the operation and returns its Error.
  std::function<Error()> run;  // the operation's error
};

// The error of a result that must be one; a success becomes an error that
// no expected message matches.
template <typename T>
Error error_of(Result<T> result) {
  // The result is taken by value, so its error can be moved out.
  return result ? make_error("succeeded") : std::move(result).error();
}

class FileOpsTest : public ::testing::Test {
 protected:
  // Fault-free file operations come back after each test.
  testing_support::FailingFileCall fault_guard_;
  std::string path(const std::string& name) const { return folder_.root() + "/" + name; }
  // The test's folder, open.
  const FileDescriptor& root() {
    // Opened on the first call and kept in root_, so later calls in the same test reuse one
    // descriptor.
    if (!root_.is_open()) root_ = open_folder(folder_.root()).value();
    return root_;
  }

  testing_support::TempDataFolder folder_;
  FileDescriptor root_;
};

// The message is the system's text for the number followed by "(os error N)"; a number with no
// known meaning still gets text and keeps its number.
TEST(SystemErrorText, IsTheSystemMessageThenTheCode) {
  struct Case {
    int err;
    const char* text;
  };
  const Case cases[] = {
      {ENOENT, "No such file or directory (os error 2)"}, {EIO, "Input/output error (os error 5)"},
      {EACCES, "Permission denied (os error 13)"},        {EEXIST, "File exists (os error 17)"},
      {ENOTDIR, "Not a directory (os error 20)"},         {EISDIR, "Is a directory (os error 21)"},
      {EINVAL, "Invalid argument (os error 22)"},         {ENOSPC, "No space left on device (os error 28)"},
      {9999, "Unknown error 9999 (os error 9999)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(system_error_text(c.err), c.text) << c.err;
    EXPECT_EQ(system_error(c.err).message, c.text) << c.err;
    EXPECT_EQ(system_error(c.err).cause, nullptr) << c.err;
    EXPECT_EQ(system_error(c.err).system_errno, c.err) << c.err;
  }
  // Errors of our own carry no number, so no caller mistakes them for the system's.
  EXPECT_EQ(make_error("File exists (os error 17)").system_errno, 0);
}

TEST_F(FileOpsTest, FailedOperationsKeepTheSystemsNumber) {
  // A missing file gives ENOENT, listing a plain file gives ENOTDIR, and a missing name read from
  // a folder gives ENOENT.
  EXPECT_EQ(read_file_bytes(path("missing")).error().system_errno, ENOENT);
  write_bytes(path("taken"), "x");
  EXPECT_EQ(list_directory(path("taken")).error().system_errno, ENOTDIR);
  EXPECT_EQ(read_file_text_at(root(), "missing").error().system_errno, ENOENT);
}

TEST(JoinPath, AddsOneSeparatorWhereNeeded) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
  // A '/' is added only when the folder is non-empty and does not already end in one. An empty
  // name still gets the separator.
  const Case cases[] = {
      {"/data", "reports", "/data/reports"},
      {"/data/", "reports", "/data/reports"},
      {"/", "data", "/data"},
      {"", "index.json", "index.json"},
      {"relative", "x", "relative/x"},
      {"/data//", "x", "/data//x"},  // an existing double separator is left alone
      {"/data", "", "/data/"},
      {"/data", "a/b", "/data/a/b"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_path(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST_F(FileOpsTest, ReadFileTextRefusesWhatIsNoUtf8TextFile) {
  // The first file's bytes are not valid UTF-8. The second is valid UTF-8 with a leading mark and
  // a CRLF ending.
  write_bytes(path("utf16.cfg"), "\xFF\xFEh\0i\0"s);
  write_bytes(path("good.cfg"), "\xEF\xBB\xBFhostname \xC3\xA9\r\n");
  fs::create_directory(path("folder"));
  struct Case {
    const char* name;
    const char* error;  // nullptr: read whole
  };
  const Case cases[] = {
      {"utf16.cfg", "stream did not contain valid UTF-8"}, {"good.cfg", nullptr},
      {"folder", "Is a directory (os error 21)"},          {"missing.cfg", "No such file or directory (os error 2)"},
      {"good.cfg/below", "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    const auto text = read_file_text(path(c.name));
    if (c.error == nullptr) {
      ASSERT_TRUE(text) << c.name << ": " << text.error().message;
      // The text equals the raw bytes, so neither the leading mark nor the CRLF is stripped or
      // converted.
      EXPECT_EQ(*text, read_bytes(path(c.name))) << c.name;
    } else {
      ASSERT_FALSE(text) << c.name;
      EXPECT_EQ(text.error().message, c.error) << c.name;
    }
  }
  // The bytes themselves can still be read.
  EXPECT_EQ(*read_file_bytes(path("utf16.cfg")), "\xFF\xFEh\0i\0"s);
}

// The system would stop reading the path at the NUL and work on another file.
TEST_F(FileOpsTest, PathsHoldingNulAreRefusedAndTouchNothing) {
  write_bytes(path("index.json"), "[]");
  fs::create_directory(path("dev"));
  // The `s` literals keep the NUL inside the std::string; a plain literal would end there.
  const std::string nul_file = path("index.json") + "\0.tmp"s;
  const std::string nul_folder = path("dev") + "\0/sub"s;
  const FileDescriptor& folder = root();
  const FailingOperation cases[] = {
      {"read", [&] { return error_of(read_file_text(nul_file)); }},
      {"read in a folder", [&] { return error_of(read_file_text_at(folder, "index.json\0.tmp"s)); }},
      {"write", [&] { return error_of(write_file_atomic(folder, "index.json\0.tmp"s, "overwritten")); }},
      {"create folders", [&] { return error_of(open_or_create_folder(nul_folder)); }},
      {"make a folder", [&] { return error_of(make_subfolder(folder, "dev\0sub"s, ExistingFolder::use)); }},
      {"open a folder", [&] { return error_of(open_subfolder(folder, "dev\0sub"s)); }},
      {"list", [&] { return error_of(list_directory(nul_folder)); }},
      {"lock", [&] { return error_of(open_lock_file(folder, "dev\0.lock"s)); }},
  };
  // Every row must fail with EINVAL before reaching the shortened path.
  for (const FailingOperation& c : cases) EXPECT_EQ(c.run().message, "Invalid argument (os error 22)") << c.desc;
  EXPECT_FALSE(path_exists(nul_file));
  EXPECT_FALSE(entry_exists(folder, "index.json\0.tmp"s));

  // The files are untouched: index.json still holds "[]", the folder holds only its two entries,
  // and "dev" stays empty.
  EXPECT_EQ(read_bytes(path("index.json")), "[]");
  EXPECT_EQ(names_in(folder_.root()), (std::set<std::string>{"dev", "index.json"}));
  EXPECT_TRUE(fs::is_empty(path("dev")));
}

TEST_F(FileOpsTest, ReadingInAFolderReadsItsEntry) {
  write_bytes(path("index.json"), "[]");
  write_bytes(path("latin1.cfg"), "caf\xE9");
  fs::create_directory(path("sub"));
  // link.json is a symlink in the same folder that points at index.json.
  fs::create_symlink(path("index.json"), path("link.json"));
  struct Case {
    const char* name;
    const char* text;  // nullptr: the read fails with `error`
    const char* error;
  };
  const Case cases[] = {
      {"index.json", "[]", nullptr},
      {"link.json", "[]", nullptr},  // reading through a link changes nothing
      {"latin1.cfg", nullptr, "stream did not contain valid UTF-8"},
      {"sub", nullptr, "Is a directory (os error 21)"},
      {"missing", nullptr, "No such file or directory (os error 2)"},
  };
  for (const Case& c : cases) {
    const auto text = read_file_text_at(root(), c.name);
    if (c.text != nullptr) {
      ASSERT_TRUE(text) << c.name << ": " << text.error().message;
      EXPECT_EQ(*text, c.text) << c.name;
    } else {
      ASSERT_FALSE(text) << c.name;
      EXPECT_EQ(text.error().message, c.error) << c.name;
    }
  }
  EXPECT_TRUE(entry_exists(root(), "sub"));
  EXPECT_TRUE(entry_exists(root(), "link.json"));
  EXPECT_FALSE(entry_exists(root(), "missing"));
}

// The folder holds two real folders, a plain file, a link to a folder, a link back to the test
// root, a dangling link and a name that is not UTF-8.
TEST_F(FileOpsTest, ListDirectoryDoesNotFollowLinks) {
  const std::string devices = path("devices");
  fs::create_directories(devices + "/core");
  fs::create_directory(devices + "/edge");
  write_bytes(devices + "/notes.txt", "plain");
  fs::create_directory_symlink(devices + "/core", devices + "/alias-of-core");
  fs::create_directory_symlink(folder_.root(), devices + "/alias-of-parent");
  fs::create_symlink(devices + "/gone", devices + "/dangling");
  write_bytes(devices + "/\xFF\xFE-raw", "a name that is no UTF-8");

  const auto entries = list_directory(devices);
  ASSERT_TRUE(entries) << entries.error().message;
  std::set<std::string> folders, others;
  // Entries are sorted by their own type, so links to folders count as non-folders. The name that
  // is not UTF-8 comes back byte for byte.
  for (const auto& entry : *entries) (entry.is_directory ? folders : others).insert(entry.name);
  EXPECT_EQ(folders, (std::set<std::string>{"core", "edge"}));
  EXPECT_EQ(others,
            (std::set<std::string>{"notes.txt", "alias-of-core", "alias-of-parent", "dangling", "\xFF\xFE-raw"}));

  struct Case {
    std::string path;
    const char* error;
  };
  const Case failures[] = {
      {path("missing"), "No such file or directory (os error 2)"},
      {devices + "/notes.txt", "Not a directory (os error 20)"},
  };
  for (const Case& c : failures) {
    const auto listed = list_directory(c.path);
    ASSERT_FALSE(listed) << c.path;
    EXPECT_EQ(listed.error().message, c.error) << c.path;
  }
}

// fail_call(1, EACCES) makes the first counted call fail with EACCES. calls_made() reading 1 after
// each row shows that every operation makes a counted call first and stops once it fails.
TEST_F(FileOpsTest, EveryOperationCountsAndFailsWhenTold) {
  write_bytes(path("file"), "text");
  const FileDescriptor& folder = root();
  const FailingOperation cases[] = {
      {"read", [&] { return error_of(read_file_bytes(path("file"))); }},
      {"read in a folder", [&] { return error_of(read_file_text_at(folder, "file")); }},
      {"write", [&] { return error_of(write_file_atomic(folder, "file", "x")); }},
      {"create folders", [&] { return error_of(open_or_create_folder(path("new"))); }},
      {"make a folder", [&] { return error_of(make_subfolder(folder, "new", ExistingFolder::use)); }},
      {"open a folder", [&] { return error_of(open_folder(folder_.root())); }},
      {"list", [&] { return error_of(list_directory(folder_.root())); }},
      {"list an open folder", [&] { return error_of(list_directory(folder)); }},
      {"open a lock", [&] { return error_of(open_lock_file(folder, "lock")); }},
  };
  for (const FailingOperation& c : cases) {
    file_ops_testing::fail_call(1, EACCES);
    const Error error = c.run();
    EXPECT_EQ(error.message, "Permission denied (os error 13)") << c.desc;
    EXPECT_EQ(file_ops_testing::calls_made(), 1u) << c.desc;
  }
  file_ops_testing::fail_call(1, EACCES);
  // path_exists turns a failed check into false rather than an error.
  EXPECT_FALSE(path_exists(path("file"))) << "a failed look counts as nothing there";
  // With (0, 0) no call fails, so the same check now finds the file.
  file_ops_testing::fail_call(0, 0);
  EXPECT_TRUE(path_exists(path("file")));
  // None of the failed operations left a folder, a lock file or a changed file behind.
  EXPECT_FALSE(fs::exists(path("new")));
  EXPECT_FALSE(fs::exists(path("lock")));
  EXPECT_EQ(read_bytes(path("file")), "text");
}

}  // namespace
}  // namespace pelmora
