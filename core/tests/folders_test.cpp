/*
 * Tests the folder helpers. open_or_create_folder builds a path's missing levels with owner-only
 * mode and follows links on the way. open_subfolder and make_subfolder work from an open parent
 * descriptor and refuse a link at their final name. remove_folder_of_ours deletes only the files a
 * predicate accepts and leaves a folder that still holds anything else. Umask guards set the
 * process umask for the rest of their scope.
 */
#include "util/folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "file_bytes.h"
#include "folder_contents.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "umask.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

using testing_support::mode_of;
using testing_support::names_in;
namespace fs = std::filesystem;
using testing_support::read_bytes;
using testing_support::Umask;
using testing_support::write_bytes;

class FoldersTest : public ::testing::Test {
 protected:
  // folder_.path() is a filesystem path, so `/` joins the name and the result converts to a
  // string.
  std::string path(const std::string& name) const { return folder_.path() / name; }
  // Each call opens a new descriptor that the caller owns.
  FileDescriptor root() const { return open_folder(folder_.path()).value(); }

  testing_support::FailingFileCall fault_guard_;
  testing_support::TempFolder folder_;
};

TEST_F(FoldersTest, CreatesMissingParentsPrivatelyAndFollowsLinksOnTheWay) {
  const Umask usual(022);
  // Three missing levels are created by one call.
  const auto opened = open_or_create_folder(path("a/b/c"));
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->path, path("a/b/c"));
  // Under a 022 umask, each created level is owner-only, 0700.
  for (const char* created : {"a", "a/b", "a/b/c"}) EXPECT_EQ(mode_of(path(created)), 0700u) << created;
  ASSERT_TRUE(open_or_create_folder(path("a/b/c"))) << "an existing folder is fine";
  // A trailing slash, a doubled separator and a "." component all name the same folder.
  ASSERT_TRUE(open_or_create_folder(path("a/b/c/")));
  ASSERT_TRUE(open_or_create_folder(path("a//b/./c")));

  // The data folder, or a folder in it, may have been moved and linked.
  fs::create_directory_symlink(path("a/b"), path("link"));
  // The link in the middle of the path is followed, so "d" is created inside a/b/c.
  ASSERT_TRUE(open_or_create_folder(path("link/c/d")));
  EXPECT_TRUE(fs::is_directory(path("a/b/c/d")));
  const auto through_link = open_or_create_folder(path("link"));
  ASSERT_TRUE(through_link);
  // The descriptor is the linked folder's own.
  ASSERT_TRUE(make_subfolder(through_link->fd, "e", ExistingFolder::use));
  EXPECT_TRUE(fs::is_directory(path("a/b/e")));

  // An existing folder keeps its mode.
  fs::create_directory(path("open"));
  // The existing folder keeps 0755, while the new "inner" gets 0700.
  ASSERT_EQ(::chmod(path("open").c_str(), 0755), 0);
  ASSERT_TRUE(open_or_create_folder(path("open/inner")));
  EXPECT_EQ(mode_of(path("open")), 0755u);
  EXPECT_EQ(mode_of(path("open/inner")), 0700u);
}

TEST_F(FoldersTest, UmaskMayOnlyNarrowThePrivateMode) {
  // 0700 masked by 0077 stays 0700. With 0277 below, owner write is dropped as well, so 0700
  // becomes 0500.
  const Umask strict(0077);
  ASSERT_TRUE(open_or_create_folder(path("strict")));
  EXPECT_EQ(mode_of(path("strict")), 0700u);
  const Umask narrower(0277);
  ASSERT_TRUE(make_subfolder(root(), "narrower", ExistingFolder::use));
  EXPECT_EQ(mode_of(path("narrower")), 0500u);
}

TEST_F(FoldersTest, AFileInTheWayIsNotAFolder) {
  write_bytes(path("reports"), "a plain file");
  // The file fails each case with ENOTDIR, whether it stands at the folder's own name or at one of
  // its parents, and its content survives.
  for (const char* name : {"reports", "reports/diff-1", "reports/diff-1/deeper"}) {
    const auto created = open_or_create_folder(path(name));
    ASSERT_FALSE(created) << name;
    EXPECT_EQ(created.error().message, "Not a directory (os error 20)") << name;
  }
  EXPECT_EQ(read_bytes(path("reports")), "a plain file");
}

// The folders the program writes into are reached from their parent without
// following a link at their name, so what was checked is what is written.
TEST_F(FoldersTest, SubfoldersRefuseLinksAtTheirName) {
  fs::create_directory(path("real"));
  fs::create_directory(path("outside"));
  fs::create_directory_symlink(path("outside"), path("link"));
  fs::create_symlink(path("nowhere"), path("dangling"));
  write_bytes(path("file"), "x");
  struct Case {
    const char* name;
    const char* error;  // nullptr: opens
  };
  const Case cases[] = {
      {"real", nullptr},
      {"link", "Too many levels of symbolic links (os error 40)"},
      {"dangling", "Too many levels of symbolic links (os error 40)"},
      {"file", "Not a directory (os error 20)"},
      {"missing", "No such file or directory (os error 2)"},
  };
  // The same parent descriptor serves both calls in every case.
  const FileDescriptor parent = root();
  for (const Case& c : cases) {
    const auto opened = open_subfolder(parent, c.name);
    const auto made = make_subfolder(parent, c.name, ExistingFolder::use);
    if (c.error == nullptr) {
      EXPECT_TRUE(opened) << c.name;
      ASSERT_TRUE(made) << c.name;
      // Under ExistingFolder::use, an existing folder opens with created left false.
      EXPECT_FALSE(made->created) << c.name;
    } else {
      ASSERT_FALSE(opened) << c.name;
      EXPECT_EQ(opened.error().message, c.error) << c.name;
      // Only a missing name differs between the two calls: open fails, while make creates the
      // folder and reports created.
      if (std::string_view(c.name) == "missing") {
        ASSERT_TRUE(made);
        EXPECT_TRUE(made->created);
      } else {
        ASSERT_FALSE(made) << c.name;
        EXPECT_EQ(made.error().message, c.error) << c.name;
      }
    }
  }
  // The links were not followed: "outside" stays empty and "nowhere" was never created.
  EXPECT_TRUE(fs::is_empty(path("outside")));
  EXPECT_FALSE(fs::exists(path("nowhere")));

  // ExistingFolder::refuse turns an existing folder into EEXIST.
  const auto refused = make_subfolder(parent, "real", ExistingFolder::refuse);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().system_errno, EEXIST);
}

TEST_F(FoldersTest, RemovingAFolderOfOursTakesOnlyOurFiles) {
  // The predicate names the files counted as ours: index.json and .lock.
  const auto is_ours = [](std::string_view file) { return file == "index.json" || file == ".lock"; };
  for (const char* folder : {"ours", "shared"}) {
    fs::create_directory(path(folder));
    write_bytes(path(folder) + "/index.json", "[]");
    write_bytes(path(folder) + "/.lock", "");
  }
  write_bytes(path("shared/notes.txt"), "the user's");
  const FileDescriptor parent = root();
  remove_folder_of_ours(parent, "ours", is_ours);
  remove_folder_of_ours(parent, "shared", is_ours);
  remove_folder_of_ours(parent, "missing", is_ours);
  EXPECT_FALSE(fs::exists(path("ours")));
  // From "shared", only the two files the predicate accepts were deleted; the user's file and its
  // folder remain.
  EXPECT_EQ(names_in(path("shared")), std::set<std::string>{"notes.txt"});
}

}  // namespace
}  // namespace pelmora
