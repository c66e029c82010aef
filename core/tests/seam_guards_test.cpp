/*
 * Tests the test-support objects that change program behaviour for as long as they live: a fixed
 * clock, a planned file-call failure, named temporary files and a lock wait. Each test checks the
 * effect inside a scope, then checks that the program's own behaviour returns once the object is
 * destroyed.
 */
#include "seam_guards.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "pieces_write.h"
#include "temp_folder.h"
#include "util/clock.h"
#include "util/file_call_seam.h"
#include "util/file_lock.h"
#include "util/file_ops.h"
#include "util/folders.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

using testing_support::replace_file_in_pieces;

using testing_support::ClockOverride;
using testing_support::FailingFileCall;

// Reads the system clock directly, bypassing now_unix and any override.
int64_t real_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(ClockOverride, HoldsItsTimeAndPutsTheRealClockBack) {
  {
    const ClockOverride clock(std::chrono::seconds(1'700'000'000));
    EXPECT_EQ(now_unix(), 1'700'000'000);
  }
  // Bracketing now_unix between two real readings shows the real clock is back; a leftover fixed
  // time in the past would fail the first check.
  const int64_t before = real_now();
  EXPECT_GE(now_unix(), before);
  EXPECT_LE(now_unix(), real_now());
}

TEST(FailingFileCall, FailsItsCallOnlyWhileItLives) {
  testing_support::TempFolder folder;
  const FileDescriptor opened = open_folder(folder.path()).value();
  {
    const FailingFileCall failing(1, ENOSPC);
    const Result<void> written = write_file_atomic(opened, "file", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, system_error_text(ENOSPC));
    // At least one call must be logged before front() reads the first entry.
    EXPECT_GE(failing.calls_made(), 1u);
    EXPECT_EQ(failing.calls_logged().front(), FileCall::open);
  }
  EXPECT_TRUE(write_file_atomic(opened, "file", "x")) << "the fault plan is off again";
}

TEST(NamedTemporaryFiles, NameTheTemporaryFilesOnlyWhileTheyLive) {
  testing_support::TempFolder folder;
  const FileDescriptor opened = open_folder(folder.path()).value();
  // A producer that fails leaves its temporary file's name for a moment: the
  // producer sees it.
  const auto temporary_files_seen = [&] {
    std::size_t seen = 0;
    // The producer counts temporary names in the folder while its file exists, then fails with
    // stop so nothing is replaced; the result is discarded because only the count matters.
    static_cast<void>(replace_file_in_pieces(opened, "file", opened, [&](const PieceWriter&) -> Result<void> {
      for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        if (is_temporary_file_name(entry.path().filename().string())) ++seen;
      }
      return make_error("stop");
    }));
    return seen;
  };
  {
    const testing_support::NamedTemporaryFiles named;
    // While the object lives, the producer's temporary file must show up under a temporary name,
    // exactly once.
    EXPECT_EQ(temporary_files_seen(), 1u);
  }
  EXPECT_EQ(temporary_files_seen(), 0u) << "unnamed ones are back";
}

TEST(LockWait, HoldsItsWaitAndPutsTheProgramsBack) {
  testing_support::TempFolder folder;
  const FileDescriptor opened = open_folder(folder.path()).value();
  const FileDescriptor holder = open_lock_file(opened, ".lock").value();
  ASSERT_TRUE(try_lock(holder, LockKind::exclusive));
  const FileDescriptor waiter = open_lock_file(opened, ".lock").value();
  {
    // With a zero wait, wait_for_lock gives up at once with EWOULDBLOCK, because holder still
    // keeps the exclusive lock.
    const testing_support::LockWait none(std::chrono::milliseconds(0));
    EXPECT_EQ(wait_for_lock(waiter, LockKind::exclusive).error().system_errno, EWOULDBLOCK);
  }
  // Per the assertion message, -1 means no override is set and the program's own wait applies.
  EXPECT_EQ(file_call_seam::lock_wait_override().count(), -1) << "the program's own wait is back";
}

}  // namespace
}  // namespace pelmora
