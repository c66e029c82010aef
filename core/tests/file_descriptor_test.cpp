/*
 * Checks that FileDescriptor has one owner. A move hands the descriptor on without closing it, the
 * last owner closes it when it goes out of scope, reset closes it at once, and release gives it up
 * unclosed, leaving the caller to close it.
 */
#include "util/file_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <utility>

namespace pelmora {
namespace {

// fcntl with F_GETFD fails with -1 on a descriptor that is not open, so this probes openness
// without changing anything.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptor, HasOneOwnerThatClosesIt) {
  const int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    FileDescriptor first(raw);
    FileDescriptor second = std::move(first);
    EXPECT_FALSE(first.is_open());  // NOLINT: the moved-from owner holds nothing
    EXPECT_EQ(second.get(), raw);
    FileDescriptor third;
    third = std::move(second);
    EXPECT_TRUE(is_open(raw)) << "moving closes nothing";
  }
  EXPECT_FALSE(is_open(raw)) << "the last owner closed it";

  FileDescriptor held(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int before = held.get();
  held.reset();
  EXPECT_FALSE(is_open(before));
  EXPECT_FALSE(held.is_open());
  FileDescriptor released(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int handed_over = released.release();
  EXPECT_TRUE(is_open(handed_over));
  ::close(handed_over);
}

}  // namespace
}  // namespace pelmora
