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
#include "seam_guards.h"
#include "temp_folder.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;
using namespace std::string_literals;

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class FileOpsTest : public ::testing::Test {
 protected:
  // Fault-free file operations come back after each test.
  testing_support::FailingFileCall fault_guard_;
  std::string path(const std::string& name) const { return folder_.root() + "/" + name; }

  testing_support::TempDataFolder folder_;
};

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
  EXPECT_EQ(read_file_bytes(path("missing")).error().system_errno, ENOENT);
  write_bytes(path("taken"), "x");
  EXPECT_EQ(write_file_atomic(path("taken"), "y", ExistingFile::keep).error().system_errno, EEXIST);
  EXPECT_EQ(create_directories(path("taken") + "/below").error().system_errno, ENOTDIR);
}

TEST(JoinPath, AddsOneSeparatorWhereNeeded) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  };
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
  const std::string nul_file = path("index.json") + "\0.tmp"s;
  const std::string nul_folder = path("dev") + "\0/sub"s;
  const std::string invalid = "Invalid argument (os error 22)";

  const auto read = read_file_text(nul_file);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, invalid);
  const auto replaced = write_file_atomic(nul_file, "overwritten");
  ASSERT_FALSE(replaced);
  EXPECT_EQ(replaced.error().message, invalid);
  const auto created = create_directories(nul_folder);
  ASSERT_FALSE(created);
  EXPECT_EQ(created.error().message, invalid);
  const auto listed = list_directory(nul_folder);
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().message, invalid);
  const auto locked = lock_file(path("dev") + "\0.lock"s);
  ASSERT_FALSE(locked);
  EXPECT_EQ(locked.error().message, invalid);
  EXPECT_FALSE(path_exists(nul_file));
  EXPECT_FALSE(is_directory(nul_folder));

  EXPECT_EQ(read_bytes(path("index.json")), "[]");
  EXPECT_EQ(names_in(folder_.root()), (std::set<std::string>{"dev", "index.json"}));
  EXPECT_TRUE(fs::is_empty(path("dev")));
}

TEST_F(FileOpsTest, WriteFileAtomicReplacesWholeAndLeavesNoTemporaryFile) {
  const std::string index = path("index.json");
  ASSERT_TRUE(write_file_atomic(index, "[]"));
  EXPECT_EQ(read_bytes(index), "[]");
  ASSERT_TRUE(write_file_atomic(index, "[1]"));
  EXPECT_EQ(read_bytes(index), "[1]");
  EXPECT_EQ(names_in(folder_.root()), std::set<std::string>{"index.json"});

  const auto missing_folder = write_file_atomic(path("no-such-folder/index.json"), "[]");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().message, "No such file or directory (os error 2)");
}

TEST_F(FileOpsTest, WriteFileAtomicCanKeepAnExistingFile) {
  const std::string index = path("index.json");
  ASSERT_TRUE(write_file_atomic(index, "[]", ExistingFile::keep));
  EXPECT_EQ(read_bytes(index), "[]");

  const auto second = write_file_atomic(index, "[1]", ExistingFile::keep);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "File exists (os error 17)");
  EXPECT_EQ(read_bytes(index), "[]");
  EXPECT_EQ(names_in(folder_.root()), std::set<std::string>{"index.json"});
}

TEST_F(FileOpsTest, WriteFileAtomicWithEachCallFailing) {
  const std::size_t calls = [&] {
    const testing_support::FailingFileCall counting;
    EXPECT_TRUE(write_file_atomic(path("counted.json"), "x"));
    return counting.calls_made();
  }();
  // Open, write, flush and rename the temporary file; open and flush the folder.
  ASSERT_EQ(calls, 6u);

  for (const bool file_existed : {true, false}) {
    for (std::size_t n = 1; n <= calls; ++n) {
      const std::string folder = path((file_existed ? "old-" : "new-") + std::to_string(n));
      fs::create_directory(folder);
      const std::string target = folder + "/index.json";
      if (file_existed) write_bytes(target, "old");

      const auto written = [&] {
        const testing_support::FailingFileCall failing(n, ENOSPC);
        return write_file_atomic(target, "new content");
      }();

      ASSERT_FALSE(written) << "call " << n;
      EXPECT_EQ(written.error().message, "No space left on device (os error 28)") << "call " << n;
      const auto left = names_in(folder);
      // Only flushing the folder comes after the rename.
      if (n <= 4) {
        EXPECT_EQ(left, file_existed ? std::set<std::string>{"index.json"} : std::set<std::string>{})
            << "call " << n << (file_existed ? ", file existed" : "");
        if (file_existed) {
          EXPECT_EQ(read_bytes(target), "old") << "call " << n;
        }
      } else {
        EXPECT_EQ(left, std::set<std::string>{"index.json"}) << "call " << n;
        EXPECT_EQ(read_bytes(target), "new content") << "call " << n;
      }
    }
  }
}

TEST_F(FileOpsTest, ReplaceFileInPiecesJoinsThePiecesOrLeavesTheOldFile) {
  const std::string report = path("report.html");
  write_bytes(report, "old");
  const auto three_pieces = [](const PieceWriter& write) -> Result<void> {
    for (const std::string_view piece : {"<p>", "", "one</p>"}) PELMORA_TRY_VOID(write(piece));
    return {};
  };
  ASSERT_TRUE(replace_file_in_pieces(report, three_pieces));
  EXPECT_EQ(read_bytes(report), "<p>one</p>");

  // A producer that fails after writing a piece: the file stays as it was.
  const auto failed = replace_file_in_pieces(report, [](const PieceWriter& write) -> Result<void> {
    PELMORA_TRY_VOID(write("half"));
    return make_error("the text could not be made");
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "the text could not be made");
  EXPECT_EQ(read_bytes(report), "<p>one</p>");

  // The second piece's write fails: the same.
  const auto second_write = [&] {
    const testing_support::FailingFileCall failing(3, ENOSPC);
    return replace_file_in_pieces(report, three_pieces);
  }();
  ASSERT_FALSE(second_write);
  EXPECT_EQ(second_write.error().message, "No space left on device (os error 28)");
  EXPECT_EQ(read_bytes(report), "<p>one</p>");
  EXPECT_EQ(names_in(folder_.root()), std::set<std::string>{"report.html"});
}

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

TEST_F(FileOpsTest, CreateDirectoriesMakesParentsAndRefusesAFileInTheWay) {
  ASSERT_TRUE(create_directories(path("a/b/c")));
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  ASSERT_TRUE(create_directories(path("a/b/c"))) << "an existing folder is fine";
  ASSERT_TRUE(create_directories(path("a/b/c/")));
  fs::create_directory_symlink(path("a/b"), path("link"));
  ASSERT_TRUE(create_directories(path("link/c/d"))) << "a link to a folder may stand on the way";
  EXPECT_TRUE(fs::is_directory(path("a/b/c/d")));

  write_bytes(path("reports"), "a plain file");
  struct Case {
    const char* name;
    const char* error;
  };
  const Case cases[] = {
      {"reports", "File exists (os error 17)"},
      {"reports/diff-1", "Not a directory (os error 20)"},
      {"reports/diff-1/deeper", "Not a directory (os error 20)"},
  };
  for (const Case& c : cases) {
    const auto created = create_directories(path(c.name));
    ASSERT_FALSE(created) << c.name;
    EXPECT_EQ(created.error().message, c.error) << c.name;
  }
  EXPECT_EQ(read_bytes(path("reports")), "a plain file");
}

TEST_F(FileOpsTest, EveryOperationCountsAndFailsWhenTold) {
  write_bytes(path("file"), "text");
  struct Case {
    const char* desc;
    std::function<Error()> run;  // the error of the operation, which must fail
  };
  const auto error_of = [](auto result) { return result ? make_error("succeeded") : std::move(result).error(); };
  const Case cases[] = {
      {"read", [&] { return error_of(read_file_bytes(path("file"))); }},
      {"write", [&] { return error_of(write_file_atomic(path("file"), "x")); }},
      {"create folders", [&] { return error_of(create_directories(path("new"))); }},
      {"list", [&] { return error_of(list_directory(folder_.root())); }},
      {"lock", [&] { return error_of(lock_file(path("lock"))); }},
  };
  for (const Case& c : cases) {
    file_ops_testing::fail_call(1, EACCES);
    const Error error = c.run();
    EXPECT_EQ(error.message, "Permission denied (os error 13)") << c.desc;
    EXPECT_EQ(file_ops_testing::calls_made(), 1u) << c.desc;
  }
  file_ops_testing::fail_call(1, EACCES);
  EXPECT_FALSE(path_exists(path("file"))) << "a failed look counts as nothing there";
  file_ops_testing::fail_call(0, 0);
  EXPECT_TRUE(path_exists(path("file")));
  EXPECT_FALSE(fs::exists(path("new")));
  EXPECT_EQ(read_bytes(path("file")), "text");
}

}  // namespace
}  // namespace pelmora
