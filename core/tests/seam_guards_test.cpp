#include "seam_guards.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>

#include "temp_folder.h"
#include "util/clock.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

using testing_support::ClockOverride;
using testing_support::FailingFileCall;

int64_t real_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

TEST(ClockOverride, HoldsItsTimeAndPutsTheRealClockBack) {
  {
    const ClockOverride clock(std::chrono::seconds(1'700'000'000));
    EXPECT_EQ(now_unix(), 1'700'000'000);
  }
  const int64_t before = real_now();
  EXPECT_GE(now_unix(), before);
  EXPECT_LE(now_unix(), real_now());
}

TEST(FailingFileCall, FailsItsCallOnlyWhileItLives) {
  testing_support::TempFolder folder;
  const std::string path = folder / "file";
  {
    const FailingFileCall failing(1, ENOSPC);
    const Result<void> written = write_file_atomic(path, "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message, system_error_text(ENOSPC));
    EXPECT_GE(failing.calls_made(), 1u);
  }
  EXPECT_TRUE(write_file_atomic(path, "x")) << "the fault plan is off again";
}

}  // namespace
}  // namespace pelmora
