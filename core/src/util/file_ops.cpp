/*
 * Reads whole files, checks whether entries exist and lists folders. Each counted step first
 * passes through injected_failure, which works on two process-wide statics. The fault plan counts
 * every counted call, fails the chosen call number with a chosen error and logs calls. The test
 * settings hold the named-temporary-file switch and the lock-wait override. Opens retry when a
 * signal interrupts them and add O_CLOEXEC, and names holding a NUL fail with EINVAL. Failures
 * become Errors carrying the system's message and code through system_error.
 */
#include "util/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

#include "util/file_call_seam.h"
#include "util/utf8.h"

namespace pelmora {
namespace {

// fail_at 0 means nothing fails. With fail_call(3, EIO), the third counted call returns EIO and
// every other call returns 0.
struct FaultPlan {
  std::size_t fail_at = 0;
  int err = 0;
  std::size_t calls = 0;
  // Only a test that set a plan keeps the log, and only its start, so that
  // neither a long-running program's nor a long test's grows without end.
  bool logging = false;
  std::vector<FileCall> log;
};

constexpr std::size_t kLoggedCalls = 100000;

// A function-local static, built on first use and shared by every caller and every test.
FaultPlan& fault_plan() {
  static FaultPlan plan;
  return plan;
}

struct TestSettings {
  bool named_temporary_files = false;
  // A negative wait means none is set; the lock code then uses its own kLockWait.
  std::chrono::milliseconds lock_wait{-1};
};

TestSettings& test_settings() {
  static TestSettings settings;
  return settings;
}

using file_call_seam::holds_nul;
using file_call_seam::injected_failure;
using file_call_seam::open_at;

Result<std::string> read_open_file(const FileDescriptor& fd) {
  // Counted before fstat, so reading one file counts as one read step.
  if (const int err = injected_failure(FileCall::read)) return system_error(err);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (S_ISDIR(info.st_mode)) return system_error(EISDIR);
  // A FIFO, a socket or a device such as /dev/zero may never end.
  if (!S_ISREG(info.st_mode)) return make_error(std::string(kNotRegularFileMessage));
  // A file larger than memory is a failed read, not the end of the program.
  try {
    std::string content;
    // The reserve only avoids regrowth. The loop still reads until read() returns 0, so a file
    // that grows or shrinks meanwhile yields what was actually read.
    if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return system_error(errno);
      }
      // A return of 0 is the end of the file.
      if (got == 0) break;
      content.append(buffer, static_cast<std::size_t>(got));
    }
    return content;
  } catch (const std::bad_alloc&) {
    return system_error(ENOMEM);
  } catch (const std::length_error&) {
    return system_error(ENOMEM);
  }
}

// Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
Result<std::string> read_file_bytes_at(int folder, std::string_view name) {
  FileDescriptor fd(open_at(folder, name, O_RDONLY | O_NONBLOCK, 0, FileCall::open));
  if (!fd.is_open()) return system_error(errno);
  return read_open_file(fd);
}

Result<std::string> checked_utf8(Result<std::string> bytes) {
  // A failed read passes through unchanged; only bytes that were read are checked.
  if (bytes && !is_valid_utf8(*bytes)) return make_error(std::string(kNotUtf8Message));
  return bytes;
}

bool exists_at(int folder, std::string_view name) {
  // An injected failure or a NUL in the name reads as "absent" rather than as an error. Not
  // following links makes a dangling link count as existing.
  if (injected_failure(FileCall::look) != 0 || holds_nul(name)) return false;
  struct stat info;
  return ::fstatat(folder, std::string(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Takes the descriptor over; the listing reads through a descriptor of its own.
Result<std::vector<DirectoryEntry>> list_open_folder(FileDescriptor folder) {
  DIR* dir = ::fdopendir(folder.get());
  if (dir == nullptr) return system_error(errno);
  // Released only after fdopendir succeeds; if it fails, `folder` still closes the descriptor on
  // return.
  folder.release();  // closedir closes it
  std::vector<DirectoryEntry> entries;
  for (;;) {
    // Cleared so that a null from readdir can be told apart: errno 0 is the end of the listing,
    // anything else is an error.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      const int err = errno;
      ::closedir(dir);
      if (err != 0) return system_error(err);
      return entries;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool directory = entry->d_type == DT_DIR;
    // Some file systems leave d_type unset; fstatat without following links decides then, so a
    // link to a folder is not reported as a folder.
    if (entry->d_type == DT_UNKNOWN) {
      struct stat info;
      if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int err = errno;
        ::closedir(dir);
        return system_error(err);
      }
      directory = S_ISDIR(info.st_mode);
    }
    entries.push_back(DirectoryEntry{std::string(name), directory});
  }
}

}  // namespace

namespace file_call_seam {

int injected_failure(FileCall call) {
  FaultPlan& plan = fault_plan();
  ++plan.calls;
  if (plan.logging && plan.log.size() < kLoggedCalls) plan.log.push_back(call);
  // Only the exact call number fails; later calls succeed again.
  return plan.fail_at != 0 && plan.calls == plan.fail_at ? plan.err : 0;
}

bool named_temporary_files_only() { return test_settings().named_temporary_files; }

std::chrono::milliseconds lock_wait_override() { return test_settings().lock_wait; }

int open_at(int folder, std::string_view name, int flags, mode_t mode, FileCall call) {
  if (const int err = injected_failure(call)) {
    errno = err;
    return -1;
  }
  if (holds_nul(name)) {
    errno = EINVAL;
    return -1;
  }
  // The copy supplies the terminating NUL that openat needs.
  return open_uncounted(folder, std::string(name).c_str(), flags, mode);
}

int open_uncounted(int folder, const char* name, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::openat(folder, name, flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

}  // namespace file_call_seam

std::string system_error_text(int err) {
  return std::generic_category().message(err) + " (os error " + std::to_string(err) + ")";
}

Error system_error(int err) { return Error{system_error_text(err), nullptr, err}; }

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // join_path("out", "a") and join_path("out/", "a") both give "out/a"; join_path("", "a") gives
  // "a".
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

// AT_FDCWD resolves a relative path against the current working directory.
bool path_exists(const std::string& path) { return exists_at(AT_FDCWD, path); }

bool entry_exists(const FileDescriptor& folder, std::string_view name) { return exists_at(folder.get(), name); }

Result<std::string> read_file_bytes(const std::string& path) { return read_file_bytes_at(AT_FDCWD, path); }

Result<std::string> read_file_text(const std::string& path) { return checked_utf8(read_file_bytes(path)); }

Result<std::string> read_file_text_at(const FileDescriptor& folder, std::string_view name) {
  return checked_utf8(read_file_bytes_at(folder.get(), name));
}

Result<std::vector<DirectoryEntry>> list_directory(const std::string& path) {
  FileDescriptor folder(open_at(AT_FDCWD, path, O_RDONLY | O_DIRECTORY, 0, FileCall::list));
  if (!folder.is_open()) return system_error(errno);
  return list_open_folder(std::move(folder));
}

Result<std::vector<DirectoryEntry>> list_directory(const FileDescriptor& folder) {
  // The listing moves the descriptor's offset, so it reads through a fresh one.
  FileDescriptor own(open_at(folder.get(), ".", O_RDONLY | O_DIRECTORY, 0, FileCall::list));
  if (!own.is_open()) return system_error(errno);
  return list_open_folder(std::move(own));
}

namespace file_ops_testing {

// Restarts the count and the log, and turns logging on, even with n == 0.
void fail_call(std::size_t n, int err) { fault_plan() = FaultPlan{n, err, 0, true, {}}; }

std::size_t calls_made() { return fault_plan().calls; }

const std::vector<FileCall>& calls_logged() { return fault_plan().log; }

void use_named_temporary_files(bool named) { test_settings().named_temporary_files = named; }

void set_lock_wait(std::chrono::milliseconds wait) { test_settings().lock_wait = wait; }

}  // namespace file_ops_testing

}  // namespace pelmora
