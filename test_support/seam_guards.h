// Guards over the core's test seams: whatever way a test ends, even through a
// failed assertion that returns early, the real clock, fault-free file
// operations and the program's own ways of writing and waiting come back for
// the next test.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "util/clock.h"
#include "util/file_ops.h"

namespace pelmora::testing_support {

// The clock reads `clock` for the life of the guard; the real clock comes
// back after it, whatever the test set in between.
class ClockOverride {
 public:
  // The real clock now too: a fixture's guard for tests that set the clock.
  ClockOverride() = default;
  explicit ClockOverride(std::function<std::chrono::system_clock::time_point()> clock) {
    set_clock_for_testing(std::move(clock));
  }
  // A clock stopped at `seconds` after 1970.
  explicit ClockOverride(std::chrono::seconds seconds)
      : ClockOverride([seconds] { return std::chrono::system_clock::time_point(seconds); }) {}
  ClockOverride(const ClockOverride&) = delete;
  ClockOverride& operator=(const ClockOverride&) = delete;
  ~ClockOverride() { set_clock_for_testing(nullptr); }
};

// File operation number `n` (1-based, counted from the guard's start) fails
// with `err` for the life of the guard; n == 0 only counts. None fails after it.
class FailingFileCall {
 public:
  FailingFileCall() : FailingFileCall(0, 0) {}
  FailingFileCall(std::size_t n, int err) { file_ops_testing::fail_call(n, err); }
  FailingFileCall(const FailingFileCall&) = delete;
  FailingFileCall& operator=(const FailingFileCall&) = delete;
  ~FailingFileCall() { file_ops_testing::fail_call(0, 0); }

  // The file operations counted since the guard started.
  std::size_t calls_made() const { return file_ops_testing::calls_made(); }
  // Those operations in their order.
  const std::vector<FileCall>& calls_logged() const { return file_ops_testing::calls_logged(); }
};

// Temporary files are named ones for the life of the guard, as on file
// systems without unnamed files.
class NamedTemporaryFiles {
 public:
  NamedTemporaryFiles() { file_ops_testing::use_named_temporary_files(true); }
  NamedTemporaryFiles(const NamedTemporaryFiles&) = delete;
  NamedTemporaryFiles& operator=(const NamedTemporaryFiles&) = delete;
  ~NamedTemporaryFiles() { file_ops_testing::use_named_temporary_files(false); }
};

// A lock held elsewhere is waited for `wait` for the life of the guard.
class LockWait {
 public:
  explicit LockWait(std::chrono::milliseconds wait) { file_ops_testing::set_lock_wait(wait); }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;
  ~LockWait() { file_ops_testing::set_lock_wait(std::chrono::milliseconds(-1)); }
};

}  // namespace pelmora::testing_support
