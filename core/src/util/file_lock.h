// Advisory locks between Pelmora processes (the window, pelmora-dispatch). A
// lock is held for as long as the descriptor that took it stays open, so it
// is released with it on every path out, a killed process's included.
#pragma once

#include <chrono>
#include <string_view>

#include "util/file_descriptor.h"
#include "util/result.h"

namespace pelmora {

// How long a lock that another process holds is waited for before giving up:
// a writer at work finishes well within it, while a stopped or hung one must
// not freeze the window.
inline constexpr std::chrono::milliseconds kLockWait{5000};

enum class LockKind { exclusive, shared };

// Opens, creating it if needed (0600), the lock file `name` of `folder`. A link
// or anything but a regular file at the name is refused.
Result<FileDescriptor> open_lock_file(const FileDescriptor& folder, std::string_view name);

// Takes the lock if nobody else holds it now; false otherwise.
bool try_lock(const FileDescriptor& lock, LockKind kind);

// Takes the lock, waiting at most kLockWait while another process holds it;
// fails with EWOULDBLOCK when it is still held then.
Result<void> wait_for_lock(const FileDescriptor& lock, LockKind kind);

}  // namespace pelmora
