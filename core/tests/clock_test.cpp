/*
 * Checks that an instant on the system clock becomes whole Unix seconds by truncating any
 * fraction, giving 0 for every instant before the epoch and keeping values past 32 bits, and that
 * a clock function installed with set_clock_for_testing feeds now_unix until a null function
 * brings back the system clock.
 */
#include "util/clock.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pelmora {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;
using TimePoint = std::chrono::system_clock::time_point;

TEST(Clock, WholeSecondsRoundedDownAndNeverNegative) {
  struct Case {
    const char* desc;
    TimePoint instant;
    int64_t expected;
  };
  // TimePoint::min() is the most negative instant the type can hold; it must clamp to 0 just like
  // half a second or a day before the epoch.
  const Case cases[] = {
      {"the epoch", TimePoint(seconds(0)), 0},
      {"just after the epoch", TimePoint(milliseconds(999)), 0},
      {"a fraction rounds down", TimePoint(milliseconds(1'700'000'000'999)), 1'700'000'000},
      {"a whole second", TimePoint(seconds(1'700'000'000)), 1'700'000'000},
      {"half a second before 1970", TimePoint(milliseconds(-500)), 0},
      {"a day before 1970", TimePoint(seconds(-86'400)), 0},
      {"the earliest instant", TimePoint::min(), 0},
      {"beyond 32-bit seconds", TimePoint(seconds(4'102'444'800)), 4'102'444'800},
  };
  for (const Case& c : cases) EXPECT_EQ(unix_seconds_of(c.instant), c.expected) << c.desc;
}

TEST(Clock, TestClockReplacesTheSystemClockUntilReset) {
  // 1'234'567'890'123'456'789 ns truncates to 1'234'567'890 whole seconds.
  set_clock_for_testing([] { return TimePoint(nanoseconds(1'234'567'890'123'456'789)); });
  EXPECT_EQ(now_unix(), 1'234'567'890);
  set_clock_for_testing([] { return TimePoint(seconds(-1)); });
  EXPECT_EQ(now_unix(), 0);
  set_clock_for_testing(nullptr);

  // Two direct reads of the system clock bracket now_unix, so the checks hold even when a second
  // boundary falls between the reads.
  const auto before = std::chrono::duration_cast<seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  const int64_t now = now_unix();
  const auto after = std::chrono::duration_cast<seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

}  // namespace
}  // namespace pelmora
