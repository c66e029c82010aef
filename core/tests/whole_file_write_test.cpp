#include "util/whole_file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "folder_contents.h"
#include "mount_namespace.h"
#include "pieces_write.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "umask.h"
#include "util/file_ops.h"
#include "util/folders.h"

namespace pelmora {
namespace {

using testing_support::replace_file_in_pieces;

using testing_support::mode_of;
using testing_support::names_in;
namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::write_bytes;

// Where temporary files come from: unnamed ones, or named ones as on file
// systems without unnamed files. Every write must behave the same with both.
enum class Temporaries { unnamed, named };

const char* name_of(Temporaries temporaries) { return temporaries == Temporaries::named ? "named" : "unnamed"; }

class WholeFileWriteTest : public ::testing::TestWithParam<Temporaries> {
 protected:
  void SetUp() override {
    if (GetParam() == Temporaries::named) file_ops_testing::use_named_temporary_files(true);
  }
  void TearDown() override { file_ops_testing::use_named_temporary_files(false); }

  std::string path(const std::string& name) const { return folder_.path() / name; }
  FileDescriptor make_folder(const std::string& name) const {
    fs::create_directories(path(name));
    return open_folder(path(name)).value();
  }

  testing_support::FailingFileCall fault_guard_;
  testing_support::TempFolder folder_;
};

INSTANTIATE_TEST_SUITE_P(BothKinds, WholeFileWriteTest, ::testing::Values(Temporaries::unnamed, Temporaries::named),
                         [](const auto& param_info) { return std::string(name_of(param_info.param)); });

TEST_P(WholeFileWriteTest, ReplacesOrKeepsAndLeavesNothingElse) {
  const FileDescriptor folder = make_folder("device");
  ASSERT_TRUE(write_file_atomic(folder, "index.json", "[]"));
  EXPECT_EQ(read_bytes(path("device/index.json")), "[]");
  ASSERT_TRUE(write_file_atomic(folder, "index.json", "[1]"));
  EXPECT_EQ(read_bytes(path("device/index.json")), "[1]");

  ASSERT_TRUE(write_file_atomic(folder, "kept.json", "first", ExistingFile::keep));
  const auto second = write_file_atomic(folder, "kept.json", "second", ExistingFile::keep);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "File exists (os error 17)");
  EXPECT_EQ(second.error().system_errno, EEXIST);
  EXPECT_EQ(read_bytes(path("device/kept.json")), "first");
  EXPECT_EQ(names_in(path("device")), (std::set<std::string>{"index.json", "kept.json"}));
}

TEST_P(WholeFileWriteTest, PiecesJoinOrTheOldFileStays) {
  const FileDescriptor folder = make_folder("run");
  write_bytes(path("run/report.html"), "old");
  const auto three_pieces = [](const PieceWriter& write) -> Result<void> {
    for (const std::string_view piece : {"<p>", "", "one</p>"}) PELMORA_TRY_VOID(write(piece));
    return {};
  };
  ASSERT_TRUE(replace_file_in_pieces(folder, "report.html", folder, three_pieces));
  EXPECT_EQ(read_bytes(path("run/report.html")), "<p>one</p>");

  // A producer that fails after writing a piece: the file stays as it was.
  const auto failed =
      replace_file_in_pieces(folder, "report.html", folder, [](const PieceWriter& write) -> Result<void> {
        PELMORA_TRY_VOID(write("half"));
        return make_error("the text could not be made");
      });
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "the text could not be made");
  EXPECT_EQ(read_bytes(path("run/report.html")), "<p>one</p>");
  EXPECT_EQ(names_in(path("run")), std::set<std::string>{"report.html"});
}

// A file written but never named leaves nothing; one moved elsewhere is
// named from there, and its old place drops nothing.
TEST_P(WholeFileWriteTest, AFileDroppedBeforeItsNameLeavesNothing) {
  const FileDescriptor folder = make_folder("run");
  const auto one_piece = [](const PieceWriter& write) { return write("text"); };
  {
    auto dropped = write_temporary_file(folder, one_piece);
    ASSERT_TRUE(dropped) << dropped.error().message;
  }
  EXPECT_TRUE(fs::is_empty(path("run")));

  auto written = write_temporary_file(folder, one_piece);
  ASSERT_TRUE(written);
  WrittenFile moved = std::move(written).value();
  ASSERT_TRUE(name_written_file(moved, folder, "diff.json", ExistingFile::replace));
  EXPECT_EQ(names_in(path("run")), std::set<std::string>{"diff.json"});
  EXPECT_EQ(read_bytes(path("run/diff.json")), "text");
}

// The temporary file may be made in another folder of the same file system,
// which then keeps nothing.
TEST_P(WholeFileWriteTest, MadeInTheStagingFolderNamedInTheTarget) {
  const FileDescriptor run = make_folder("reports/diff-1");
  const FileDescriptor staging = make_folder("reports/staging");
  const auto one_piece = [](const PieceWriter& write) { return write("text"); };
  ASSERT_TRUE(replace_file_in_pieces(run, "changes.csv", staging, one_piece));
  EXPECT_EQ(read_bytes(path("reports/diff-1/changes.csv")), "text");
  EXPECT_TRUE(fs::is_empty(path("reports/staging")));
}

// Configurations hold password hashes and keys: every file written is the
// user's alone, whatever the umask lets others have, and one tightened by
// hand stays tight.
TEST_P(WholeFileWriteTest, FilesArePrivateWhateverTheUmask) {
  const FileDescriptor folder = make_folder("device");
  const testing_support::Umask usual(022);
  write_bytes(path("device/loose.json"), "old");
  ASSERT_EQ(::chmod(path("device/loose.json").c_str(), 0644), 0);
  write_bytes(path("device/tight.json"), "old");
  ASSERT_EQ(::chmod(path("device/tight.json").c_str(), 0600), 0);
  const bool written =
      write_file_atomic(folder, "new.json", "x") && write_file_atomic(folder, "loose.json", "x") &&
      write_file_atomic(folder, "tight.json", "x") &&
      replace_file_in_pieces(folder, "report.html", folder, [](const PieceWriter& write) { return write("x"); });
  ASSERT_TRUE(written);
  for (const char* name : {"new.json", "loose.json", "tight.json", "report.html"}) {
    EXPECT_EQ(mode_of(path("device/") + name), 0600u) << name;
  }
}

// A link planted at the name is replaced by the file, and what it pointed to
// is left as it was.
TEST_P(WholeFileWriteTest, ALinkAtTheNameIsReplacedNotFollowed) {
  const FileDescriptor folder = make_folder("device");
  write_bytes(path("outside"), "precious");
  fs::create_symlink(path("outside"), path("device/index.json"));
  ASSERT_TRUE(write_file_atomic(folder, "index.json", "[]"));
  EXPECT_EQ(read_bytes(path("outside")), "precious");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path("device/index.json"))));
}

// Before its name lands a failure leaves the old file and fails; once the
// name has landed the write has succeeded, whatever fails after it. Nothing
// else is ever left behind.
TEST_P(WholeFileWriteTest, EachFailingCallLeavesTheOldFileOrTheNewOne) {
  const std::size_t calls = [&] {
    const FileDescriptor folder = make_folder("counted");
    const testing_support::FailingFileCall counting;
    EXPECT_TRUE(write_file_atomic(folder, "index.json", "x"));
    return counting.calls_made();
  }();
  // Open, write, flush and name the temporary file; flush the folder.
  ASSERT_EQ(calls, 5u);

  for (const bool file_existed : {true, false}) {
    for (std::size_t n = 1; n <= calls; ++n) {
      const std::string name = (file_existed ? "old-" : "new-") + std::to_string(n);
      const FileDescriptor folder = make_folder(name);
      if (file_existed) write_bytes(path(name + "/index.json"), "old");

      const auto written = [&] {
        const testing_support::FailingFileCall failing(n, ENOSPC);
        return write_file_atomic(folder, "index.json", "new content");
      }();

      const auto left = names_in(path(name));
      const std::string now = left.contains("index.json") ? read_bytes(path(name + "/index.json")) : "<none>";
      if (written) {
        EXPECT_EQ(now, "new content") << "call " << n;
      } else {
        EXPECT_EQ(written.error().message, "No space left on device (os error 28)") << "call " << n;
        EXPECT_EQ(now, file_existed ? "old" : "<none>") << "call " << n;
      }
      // Only flushing the folder comes after the name has landed.
      EXPECT_EQ(bool(written), n == calls) << "call " << n;
      EXPECT_TRUE(left.empty() || left == std::set<std::string>{"index.json"}) << "call " << n;
    }
  }
}

// A file is the old whole file or the new whole one, also after a power cut:
// its content reaches the disk before its name is given, and the name is
// made durable after.
TEST_P(WholeFileWriteTest, ContentReachesTheDiskBeforeItsName) {
  const FileDescriptor folder = make_folder("device");
  const std::vector<FileCall> whole = [&] {
    const testing_support::FailingFileCall logging;
    EXPECT_TRUE(write_file_atomic(folder, "index.json", "[]"));
    return logging.calls_logged();
  }();
  EXPECT_EQ(whole, (std::vector<FileCall>{FileCall::open, FileCall::write, FileCall::flush, FileCall::name,
                                          FileCall::flush_folder}));

  const std::vector<FileCall> pieces = [&] {
    const testing_support::FailingFileCall logging;
    EXPECT_TRUE(replace_file_in_pieces(folder, "report.html", folder, [](const PieceWriter& write) -> Result<void> {
      for (const std::string_view piece : {"a", "b", "c"}) PELMORA_TRY_VOID(write(piece));
      return {};
    }));
    return logging.calls_logged();
  }();
  // The caller flushes the folder once for all its files.
  EXPECT_EQ(pieces, (std::vector<FileCall>{FileCall::open, FileCall::write, FileCall::write, FileCall::write,
                                           FileCall::flush, FileCall::name}));
}

// In a chroot or a sandbox without /proc an unnamed file cannot be given a
// name: a named temporary file stands in, and nothing is left behind.
TEST(WholeFileWriteWithoutProc, WritesStillLandWhole) {
  testing_support::TempFolder folder;
  const auto run = testing_support::run_in_mount_namespace([&]() -> std::string {
    if (std::string hidden = testing_support::hide_proc(); !hidden.empty()) return hidden;
    const auto opened = open_folder(folder.path());
    if (!opened) return "open: " + opened.error().message;
    if (auto written = write_file_atomic(*opened, "index.json", "[]"); !written)
      return "write: " + written.error().message;
    if (auto kept = write_file_atomic(*opened, "new.json", "{}", ExistingFile::keep); !kept) {
      return "keep: " + kept.error().message;
    }
    auto pieces = replace_file_in_pieces(*opened, "index.json", *opened, [](const PieceWriter& write) -> Result<void> {
      PELMORA_TRY_VOID(write("[1"));
      return write("]");
    });
    if (!pieces) return "pieces: " + pieces.error().message;
    return "";
  });
  if (!run.ran) GTEST_SKIP() << run.report;
  EXPECT_EQ(run.report, "");
  EXPECT_EQ(read_bytes(folder / "index.json"), "[1]");
  EXPECT_EQ(read_bytes(folder / "new.json"), "{}");
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{"index.json", "new.json"}));
}

TEST(TemporaryFileNames, AreHiddenAndOfThisProgramAlone) {
  struct Case {
    const char* name;
    bool temporary;
  };
  const Case cases[] = {
      {".pelmora-tmp-0123456789abcdef", true},
      {".pelmora-tmp-0123456789ABCDEF", false},
      {".pelmora-tmp-0123456789abcde", false},
      {".pelmora-tmp-0123456789abcdef0", false},
      {"pelmora-tmp-0123456789abcdef", false},
      {"notes.tmp-2024-06-01", false},
      {"00003.cfg.tmp-4242-123456", false},  // an earlier version's name: it could be anybody's
      {"00001.cfg", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_temporary_file_name(c.name), c.temporary) << c.name;
}

// Only what only the program can have made goes: a file of the temporary
// name that nobody keeps. A user's file, a listed snapshot, a folder or a
// link stays, whatever its name.
TEST(RemoveOrphanedTemporaryFiles, RemovesOnlyUnkeptFilesOfOurName) {
  testing_support::TempFolder folder;
  const std::string orphan = ".pelmora-tmp-00000000000000aa";
  const std::string listed = ".pelmora-tmp-00000000000000bb";
  const std::string as_folder = ".pelmora-tmp-00000000000000cc";
  const std::string as_link = ".pelmora-tmp-00000000000000dd";
  for (const std::string& name : {orphan, listed, std::string("notes.tmp-2024-06-01"),
                                  std::string("00003.cfg.tmp-99999999-1"), std::string(".pelmora-tmp-notes")}) {
    write_bytes(folder / name, "bytes");
  }
  fs::create_directory(folder / as_folder);
  fs::create_symlink(folder / "notes.tmp-2024-06-01", folder / as_link);
  remove_orphaned_temporary_files(open_folder(folder.path()).value(),
                                  [&](std::string_view name) { return name == listed; });
  EXPECT_EQ(names_in(folder.path()), (std::set<std::string>{listed, as_folder, as_link, "notes.tmp-2024-06-01",
                                                            "00003.cfg.tmp-99999999-1", ".pelmora-tmp-notes"}));
  EXPECT_EQ(read_bytes(folder / "notes.tmp-2024-06-01"), "bytes");
}

}  // namespace
}  // namespace pelmora
