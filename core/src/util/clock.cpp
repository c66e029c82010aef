/*
 * Reads the wall clock as whole Unix seconds through a process-wide override that tests can
 * install and clear; while none is set, the system clock is read.
 */
#include "util/clock.h"

#include <utility>

namespace pelmora {
namespace {

std::function<std::chrono::system_clock::time_point()>& clock_override() {
  static std::function<std::chrono::system_clock::time_point()> clock;
  return clock;
}

}  // namespace

int64_t unix_seconds_of(std::chrono::system_clock::time_point instant) {
  const auto since_epoch = instant.time_since_epoch();
  // Instants before the epoch give 0, and duration_cast truncates, so 1.9 s after the epoch gives
  // 1.
  if (since_epoch.count() < 0) return 0;
  return std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
}

int64_t now_unix() {
  const auto& clock = clock_override();
  return unix_seconds_of(clock ? clock() : std::chrono::system_clock::now());
}

void set_clock_for_testing(std::function<std::chrono::system_clock::time_point()> clock) {
  clock_override() = std::move(clock);
}

}  // namespace pelmora
