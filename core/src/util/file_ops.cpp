#include "util/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <new>
#include <random>
#include <stdexcept>
#include <system_error>

#include "util/utf8.h"

namespace pelmora {
namespace {

struct FaultPlan {
  std::size_t fail_at = 0;
  int err = 0;
  std::size_t calls = 0;
};

FaultPlan& fault_plan() {
  static FaultPlan plan;
  return plan;
}

// Counts one file-system call; returns the injected error number, or 0.
int injected_failure() {
  FaultPlan& plan = fault_plan();
  ++plan.calls;
  return plan.fail_at != 0 && plan.calls == plan.fail_at ? plan.err : 0;
}

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = other.release();
    }
    return *this;
  }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
};

// The system stops reading a path at its first NUL, so such a path would
// silently name another file: refuse it instead.
bool holds_nul(const std::string& path) { return path.find('\0') != std::string::npos; }

int open_checked(const std::string& path, int flags, mode_t mode = 0) {
  if (const int err = injected_failure()) {
    errno = err;
    return -1;
  }
  if (holds_nul(path)) {
    errno = EINVAL;
    return -1;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Result<void> write_all(int fd, std::string_view data) {
  if (const int err = injected_failure()) return system_error(err);
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return system_error(errno);
    }
    data.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Result<void> flush(int fd) {
  if (const int err = injected_failure()) return system_error(err);
  if (::fsync(fd) != 0) return system_error(errno);
  return {};
}

// Renames `from` to `to`; with ExistingFile::keep an existing `to` makes it
// fail with EEXIST instead of being replaced. Sets errno on failure.
bool rename_into_place(const std::string& from, const std::string& to, ExistingFile existing) {
  if (existing == ExistingFile::replace) return ::rename(from.c_str(), to.c_str()) == 0;
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link refuses an
  // existing name just the same.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

constexpr std::string_view kTemporaryMark = ".tmp-";

// <path>.tmp-<writer's process id>-<random number>
std::string temporary_name_for(const std::string& path) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  return path + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000000);
}

// The writer's process id in a name made by temporary_name_for, or 0.
pid_t writer_of_temporary(std::string_view name) {
  const auto mark = name.rfind(kTemporaryMark);
  if (mark == std::string_view::npos) return 0;
  std::string_view rest = name.substr(mark + kTemporaryMark.size());
  const auto dash = rest.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
  if (rest.find_first_not_of("0123456789-") != std::string_view::npos) return 0;
  pid_t pid = 0;
  for (const char c : rest.substr(0, dash)) {
    if (pid > 100000000) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

// Gives the unnamed file `fd` the name `to`. A link never replaces a file, so
// replacing goes through a named temporary file and a rename, which leaves
// only a moment in which a killed writer could leave that name behind.
// Sets errno on failure.
bool link_into_place(int fd, const std::string& to, ExistingFile existing) {
  const std::string from = "/proc/self/fd/" + std::to_string(fd);
  if (existing == ExistingFile::keep)
    return ::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
  const std::string temp = temporary_name_for(to);
  if (::linkat(AT_FDCWD, from.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) != 0) return false;
  if (::rename(temp.c_str(), to.c_str()) == 0) return true;
  const int err = errno;
  ::unlink(temp.c_str());
  errno = err;
  return false;
}

std::string parent_folder(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace

std::string system_error_text(int err) {
  return std::generic_category().message(err) + " (os error " + std::to_string(err) + ")";
}

Error system_error(int err) { return Error{system_error_text(err), nullptr, err}; }

std::string join_path(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool path_exists(const std::string& path) {
  if (injected_failure() != 0 || holds_nul(path)) return false;
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

bool is_directory(const std::string& path) {
  if (injected_failure() != 0 || holds_nul(path)) return false;
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<std::string> read_file_bytes(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
  FileDescriptor fd(open_checked(path, O_RDONLY | O_NONBLOCK));
  if (fd.get() < 0) return system_error(errno);
  if (const int err = injected_failure()) return system_error(err);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (S_ISDIR(info.st_mode)) return system_error(EISDIR);
  // A FIFO, a socket or a device such as /dev/zero may never end.
  if (!S_ISREG(info.st_mode)) return make_error(std::string(kNotRegularFileMessage));
  // A file larger than memory is a failed read, not the end of the program.
  try {
    std::string content;
    if (info.st_size > 0) content.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[1 << 16];
    for (;;) {
      const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR) continue;
        return system_error(errno);
      }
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

Result<std::string> read_file_text(const std::string& path) {
  PELMORA_TRY(std::string bytes, read_file_bytes(path));
  if (!is_valid_utf8(bytes)) return make_error(std::string(kNotUtf8Message));
  return bytes;
}

namespace {

// Whether the file and its folder are flushed to the disk before the write
// counts as done. Either way the file takes its name only once written whole.
enum class Durability { on_disk, whole_only };

Result<void> write_whole(const std::string& path, const ContentProducer& produce, ExistingFile existing,
                         Durability durability) {
  // The folder would be opened whole, but the name cut short at the NUL.
  if (holds_nul(path)) return system_error(EINVAL);
  const std::string folder_path = parent_folder(path);
  // An unnamed file first: a writer killed before the link leaves nothing.
  FileDescriptor fd(open_checked(folder_path, O_TMPFILE | O_WRONLY, 0666));
  const bool unnamed = fd.get() >= 0;
  std::string temp;
  if (!unnamed) {
    // Not every file system has unnamed files; a named one then stands in.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return system_error(errno);
    temp = temporary_name_for(path);
    fd = FileDescriptor(open_checked(temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666));
    if (fd.get() < 0) return system_error(errno);
  }
  const int target = fd.get();
  auto written = produce([target](std::string_view piece) { return write_all(target, piece); });
  if (written && durability == Durability::on_disk) written = flush(fd.get());
  if (written) {
    if (const int err = injected_failure()) {
      written = system_error(err);
    } else if (unnamed) {
      if (!link_into_place(fd.get(), path, existing)) written = system_error(errno);
    } else if (!rename_into_place(temp, path, existing)) {
      written = system_error(errno);
    }
  }
  if (written && ::close(fd.release()) != 0) written = system_error(errno);
  if (!written) {
    if (!temp.empty()) ::unlink(temp.c_str());
    return written;
  }
  if (durability == Durability::whole_only) return {};
  // The new name is only durable once the folder itself reaches the disk.
  FileDescriptor folder(open_checked(folder_path, O_RDONLY | O_DIRECTORY));
  if (folder.get() < 0) return system_error(errno);
  return flush(folder.get());
}

// Hands the whole text over as one piece.
ContentProducer whole_text(std::string_view data) {
  return [data](const PieceWriter& write) { return write(data); };
}

}  // namespace

Result<void> write_file_atomic(const std::string& path, std::string_view data, ExistingFile existing) {
  return write_whole(path, whole_text(data), existing, Durability::on_disk);
}

Result<void> replace_file_in_pieces(const std::string& path, const ContentProducer& produce) {
  return write_whole(path, produce, ExistingFile::replace, Durability::whole_only);
}

Result<void> create_directories(const std::string& path) {
  if (const int err = injected_failure()) return system_error(err);
  if (holds_nul(path)) return system_error(EINVAL);
  std::string prefix;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    prefix = path.substr(0, next);
    pos = next + 1;
    if (prefix.empty()) continue;
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    const int err = errno;
    if (err == EEXIST) {
      struct stat info;
      if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
      return system_error(next == path.size() ? EEXIST : ENOTDIR);
    }
    // A parent we may not create may still exist (for example "/home").
    struct stat info;
    if (::stat(prefix.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return system_error(err);
  }
  return {};
}

Result<std::vector<DirectoryEntry>> list_directory(const std::string& path) {
  if (const int err = injected_failure()) return system_error(err);
  if (holds_nul(path)) return system_error(EINVAL);
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) return system_error(errno);
  std::vector<DirectoryEntry> entries;
  for (;;) {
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

Result<void> remove_orphaned_temporary_files(const std::string& folder) {
  PELMORA_TRY(const std::vector<DirectoryEntry> entries, list_directory(folder));
  for (const DirectoryEntry& entry : entries) {
    const pid_t writer = writer_of_temporary(entry.name);
    if (writer <= 0 || entry.is_directory) continue;
    if (::kill(writer, 0) == 0 || errno != ESRCH) continue;  // the writer may still be at work
    // Another process may have removed it first; that is just as good.
    ::unlink(join_path(folder, entry.name).c_str());
  }
  return {};
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the flock
}

Result<FileLock> lock_file(const std::string& path) {
  // A link planted at the lock's name must not make us create its target,
  // and a FIFO there must not hold the open.
  FileDescriptor fd(open_checked(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK, 0666));
  if (fd.get() < 0) return system_error(errno);
  if (const int err = injected_failure()) return system_error(err);
  struct stat info;
  if (::fstat(fd.get(), &info) != 0) return system_error(errno);
  if (!S_ISREG(info.st_mode)) return make_error(std::string(kNotRegularFileMessage));
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return system_error(errno);
  }
  return FileLock(fd.release());
}

namespace file_ops_testing {

void fail_call(std::size_t n, int err) { fault_plan() = FaultPlan{n, err, 0}; }

std::size_t calls_made() { return fault_plan().calls; }

}  // namespace file_ops_testing

}  // namespace pelmora
