#include "util/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "util/file_call_seam.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

using Clock = std::chrono::steady_clock;

int operation_of(LockKind kind) { return kind == LockKind::exclusive ? LOCK_EX : LOCK_SH; }

std::chrono::milliseconds lock_wait() {
  const auto wait = file_call_seam::lock_wait_override();
  return wait.count() >= 0 ? wait : kLockWait;
}

// Takes the lock now, or says why not: 0, EWOULDBLOCK, or another error.
int lock_now(const FileDescriptor& lock, LockKind kind) {
  while (::flock(lock.get(), operation_of(kind) | LOCK_NB) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

Result<FileDescriptor> open_lock_file(const FileDescriptor& folder, std::string_view name) {
  // A link planted at the lock's name must not make us create its target,
  // and a FIFO there must not hold the open.
  FileDescriptor fd(
      file_call_seam::open_at(folder.get(), name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0600, FileCall::open));
  if (!fd.is_open()) return system_error(errno);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (!S_ISREG(info.st_mode)) return make_error(std::string(kNotRegularFileMessage));
  return fd;
}

bool try_lock(const FileDescriptor& lock, LockKind kind) {
  if (file_call_seam::injected_failure(FileCall::lock) != 0) return false;
  return lock_now(lock, kind) == 0;
}

Result<void> wait_for_lock(const FileDescriptor& lock, LockKind kind) {
  if (const int err = file_call_seam::injected_failure(FileCall::lock)) return system_error(err);
  const Clock::time_point deadline = Clock::now() + lock_wait();
  // Short sleeps at first, as a writer at work usually finishes soon.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    const int err = lock_now(lock, kind);
    if (err != EWOULDBLOCK) return err == 0 ? Result<void>() : Result<void>(system_error(err));
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return system_error(EWOULDBLOCK);
    std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
}

}  // namespace pelmora
