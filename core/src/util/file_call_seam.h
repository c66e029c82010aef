// Inside the file operations: each file-system step counts here first, so a
// test can make it fail (file_ops_testing in file_ops.h).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>

#include "util/file_ops.h"

namespace pelmora::file_call_seam {

// Counts and logs one call; returns the error number it is to fail with, or 0.
int injected_failure(FileCall call);

// Whether a test asked for named temporary files only.
bool named_temporary_files_only();

// The wait a test set for a held lock, or a negative time when none is set.
std::chrono::milliseconds lock_wait_override();

// The system stops reading a name at its first NUL, so such a name would
// silently address another file: it is refused instead.
inline bool holds_nul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// openat() counted as `call`, retried when a signal interrupts it, with
// O_CLOEXEC added. Returns the descriptor, or -1 with errno set.
int open_at(int folder, std::string_view name, int flags, mode_t mode, FileCall call);

// The same open, not counted: a step inside an operation counted as a whole,
// or a removal, which is never counted.
int open_uncounted(int folder, const char* name, int flags, mode_t mode = 0);

}  // namespace pelmora::file_call_seam
