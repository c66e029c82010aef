/*
 * Tests lock files opened by name from the open test folder, root_. The cases cover which kinds of
 * entry at the name are refused, the mode of a newly created file, how shared and exclusive locks
 * exclude each other across separate descriptors, and how wait_for_lock gives up after the wait a
 * LockWait guard sets or succeeds once the holder lets go.
 */
#include "util/file_lock.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "file_bytes.h"
#include "folder_contents.h"
#include "seam_guards.h"
#include "temp_folder.h"
#include "umask.h"
#include "util/file_ops.h"
#include "util/folders.h"

namespace pelmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::read_bytes;
using testing_support::write_bytes;

class FileLockTest : public ::testing::Test {
 protected:
  // Each call opens a fresh descriptor on the same ".lock" file, so two calls act as two separate
  // lock holders.
  FileDescriptor open_lock() { return open_lock_file(root_, ".lock").value(); }

  testing_support::FailingFileCall fault_guard_;
  testing_support::TempFolder folder_;
  // Built from folder_, which is declared above it and so is already constructed.
  FileDescriptor root_ = open_folder(folder_.path()).value();
};

// A link planted at the lock's name must not make us create its target, and
// a FIFO there must not hold the open.
TEST_F(FileLockTest, OnlyARegularFileServesAsLock) {
  // Only dangling links point here; the check at the end shows the open never created it.
  const std::string target = folder_ / "outside";
  struct Case {
    const char* desc;
    std::function<void(const std::string&)> plant;
    const char* error;  // nullptr: opens
  };
  const Case cases[] = {
      {"nothing yet", [](const std::string&) {}, nullptr},
      {"a file", [](const std::string& lock) { write_bytes(lock, "any"); }, nullptr},
      {"dangling link", [&](const std::string& lock) { fs::create_symlink(target, lock); },
       "Too many levels of symbolic links (os error 40)"},
      {"FIFO", [](const std::string& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }, "not a regular file"},
      {"folder", [](const std::string& lock) { fs::create_directory(lock); }, "Is a directory (os error 21)"},
  };
  // Each case gets its own name, lock-1, lock-2 and so on, so what one case plants does not meet
  // the next.
  int number = 0;
  for (const Case& c : cases) {
    const std::string name = "lock-" + std::to_string(++number);
    c.plant(folder_ / name);
    const auto lock = open_lock_file(root_, name);
    if (c.error == nullptr) {
      EXPECT_TRUE(lock) << c.desc;
      // Whether the file existed or not, a successful open leaves a regular file at the name.
      EXPECT_TRUE(fs::is_regular_file(folder_ / name)) << c.desc;
    } else {
      ASSERT_FALSE(lock) << c.desc;
      EXPECT_EQ(lock.error().message, c.error) << c.desc;
    }
  }
  EXPECT_FALSE(fs::exists(target));
}

TEST_F(FileLockTest, NewLockFilesArePrivate) {
  // A 022 umask leaves group and other read bits alone, so 0600 here must come from the mode the
  // lock open itself asks for.
  const testing_support::Umask usual(022);
  const bool opened = bool(open_lock_file(root_, ".lock"));
  ASSERT_TRUE(opened);
  EXPECT_EQ(testing_support::mode_of(folder_ / ".lock"), 0600u);
}

// Locks are held per open file, so two opens in this process stand for two
// processes.
TEST_F(FileLockTest, SharedLocksMeetAndAnExclusiveOneStandsAlone) {
  FileDescriptor first = open_lock();
  FileDescriptor second = open_lock();
  EXPECT_TRUE(try_lock(first, LockKind::shared));
  EXPECT_TRUE(try_lock(second, LockKind::shared));
  const FileDescriptor writer = open_lock();
  // Two shared holders keep an exclusive request out.
  EXPECT_FALSE(try_lock(writer, LockKind::exclusive));
  // A lock goes with the descriptor that holds it.
  first.reset();
  second.reset();
  // Resetting both shared holders closed their descriptors and so dropped their locks.
  EXPECT_TRUE(try_lock(writer, LockKind::exclusive));
  // While the exclusive lock is held, even a shared request from a new descriptor fails.
  EXPECT_FALSE(try_lock(open_lock(), LockKind::shared));
}

TEST_F(FileLockTest, AHeldLockIsWaitedForAtMostTheLockWait) {
  FileDescriptor holder = open_lock();
  ASSERT_TRUE(try_lock(holder, LockKind::exclusive));
  const FileDescriptor waiter = open_lock();
  {
    // For this block only, the wait is 50 ms. Running out of the wait reports EWOULDBLOCK, the
    // same number a refused non-blocking attempt gives.
    const testing_support::LockWait short_wait(50ms);
    const auto waited = wait_for_lock(waiter, LockKind::exclusive);
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().system_errno, EWOULDBLOCK);
    // A shared request waits out the same limit and fails too.
    EXPECT_FALSE(wait_for_lock(waiter, LockKind::shared));
  }
  // A holder that lets go within the wait hands the lock over.
  const testing_support::LockWait long_wait(60s);
  // The holder lets go after about 20 ms, well within the 60 s wait, so the waiter gets the lock
  // without using up the wait.
  std::thread release([&holder] {
    std::this_thread::sleep_for(20ms);
    holder.reset();
  });
  const auto waited = wait_for_lock(waiter, LockKind::exclusive);
  // Joined before the result is checked, so the thread is done with `holder` before anything else
  // runs.
  release.join();
  EXPECT_TRUE(waited) << waited.error().message;
  // The waiter now holds the exclusive lock, so a shared request from a new descriptor fails.
  EXPECT_FALSE(try_lock(FileDescriptor(open_lock()), LockKind::shared));
}

}  // namespace
}  // namespace pelmora
