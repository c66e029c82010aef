// The wall clock, read through a seam so tests can set it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace pelmora {

// Whole seconds since 1970-01-01 UTC, rounded down; a clock set before 1970 gives 0.
int64_t now_unix();

// The clock rule applied to one instant (exposed for tests of the rounding).
int64_t unix_seconds_of(std::chrono::system_clock::time_point instant);

// Replaces the clock until reset with nullptr. For tests only.
void set_clock_for_testing(std::function<std::chrono::system_clock::time_point()> clock);

}  // namespace pelmora
