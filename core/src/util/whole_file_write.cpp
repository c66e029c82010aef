#include "util/whole_file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "util/file_call_seam.h"
#include "util/file_ops.h"
#include "util/folders.h"
#include "util/random_names.h"

namespace pelmora {
namespace {

using file_call_seam::holds_nul;
using file_call_seam::injected_failure;
using file_call_seam::open_at;

constexpr mode_t kPrivateFile = 0600;
constexpr std::string_view kTemporaryPrefix = ".pelmora-tmp-";
// Asking the disk to start writing every megabyte keeps the final flush short
// without a system call for every small piece.
constexpr std::size_t kWriteBackStep = std::size_t{1} << 20;

std::string new_temporary_name() { return random_name(kTemporaryPrefix); }

// A file being written: unnamed where the file system allows it, so a killed
// writer leaves nothing; else under a temporary name in the staging folder.
struct TemporaryFile {
  FileDescriptor fd;
  std::string name;  // empty for an unnamed file
};

// An unnamed file takes its name through /proc/self/fd; without /proc (a
// chroot, a minimal sandbox) only a named file can be given a name.
bool can_name_unnamed_file(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  return ::faccessat(AT_FDCWD, link.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
}

Result<TemporaryFile> open_temporary_file(const FileDescriptor& staging) {
  if (!file_call_seam::named_temporary_files_only()) {
    FileDescriptor fd(open_at(staging.get(), ".", O_TMPFILE | O_WRONLY, kPrivateFile, FileCall::open));
    if (fd.is_open() && can_name_unnamed_file(fd.get())) return TemporaryFile{std::move(fd), ""};
    // Not every file system has unnamed files; a named one then stands in.
    if (!fd.is_open() && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return system_error(errno);
  }
  for (;;) {
    std::string name = new_temporary_name();
    FileDescriptor fd(
        open_at(staging.get(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, kPrivateFile, FileCall::open));
    if (fd.is_open()) return TemporaryFile{std::move(fd), std::move(name)};
    if (errno != EEXIST) return system_error(errno);
  }
}

// Writes pieces at the end of the file, and has the disk start on each
// megabyte once it is written.
class PieceSink {
 public:
  explicit PieceSink(int fd) : fd_(fd) {}

  Result<void> write(std::string_view piece) {
    if (const int err = injected_failure(FileCall::write)) return system_error(err);
    while (!piece.empty()) {
      const ssize_t written = ::write(fd_, piece.data(), piece.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return system_error(errno);
      }
      piece.remove_prefix(static_cast<std::size_t>(written));
      end_ += static_cast<std::size_t>(written);
    }
    if (end_ - started_ >= kWriteBackStep) {
      // Only a hint: where the system cannot, the flush does it all.
      ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(end_ - started_), SYNC_FILE_RANGE_WRITE);
      started_ = end_;
    }
    return {};
  }

 private:
  int fd_;
  std::size_t end_ = 0;
  std::size_t started_ = 0;
};

Result<void> flush_file(int fd) {
  if (const int err = injected_failure(FileCall::flush)) return system_error(err);
  if (::fdatasync(fd) != 0) return system_error(errno);
  return {};
}

// Moves the named temporary file to `name` of `folder`. Sets errno on failure.
bool rename_into_place(const FileDescriptor& staging, const std::string& temp, const FileDescriptor& folder,
                       const std::string& name, ExistingFile existing) {
  if (existing == ExistingFile::replace)
    return ::renameat(staging.get(), temp.c_str(), folder.get(), name.c_str()) == 0;
  if (::renameat2(staging.get(), temp.c_str(), folder.get(), name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link refuses an
  // existing name just the same.
  if (::linkat(staging.get(), temp.c_str(), folder.get(), name.c_str(), 0) != 0) return false;
  ::unlinkat(staging.get(), temp.c_str(), 0);
  return true;
}

// Gives the unnamed file its name. A link never replaces a file, so
// replacing goes through a temporary name and a rename. Sets errno on failure.
bool link_into_place(int fd, const FileDescriptor& staging, const FileDescriptor& folder, const std::string& name,
                     ExistingFile existing) {
  const std::string from = "/proc/self/fd/" + std::to_string(fd);
  if (existing == ExistingFile::keep) {
    return ::linkat(AT_FDCWD, from.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  std::string temp;
  for (;;) {
    temp = new_temporary_name();
    if (::linkat(AT_FDCWD, from.c_str(), staging.get(), temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST) return false;
  }
  if (::renameat(staging.get(), temp.c_str(), folder.get(), name.c_str()) == 0) return true;
  const int err = errno;
  ::unlinkat(staging.get(), temp.c_str(), 0);
  errno = err;
  return false;
}

Result<void> write_whole(const FileDescriptor& folder, std::string_view name, const FileDescriptor& staging,
                         const ContentProducer& produce, ExistingFile existing) {
  // The name would be cut short at the NUL.
  if (holds_nul(name)) return system_error(EINVAL);
  const std::string target(name);
  PELMORA_TRY(TemporaryFile temp, open_temporary_file(staging));
  PieceSink sink(temp.fd.get());
  auto written = produce([&sink](std::string_view piece) { return sink.write(piece); });
  // The content reaches the disk before the name does, so that no power cut
  // can leave the name on a file whose content never arrived.
  if (written) written = flush_file(temp.fd.get());
  if (written) {
    if (const int err = injected_failure(FileCall::name)) {
      written = system_error(err);
    } else if (temp.name.empty() ? !link_into_place(temp.fd.get(), staging, folder, target, existing)
                                 : !rename_into_place(staging, temp.name, folder, target, existing)) {
      written = system_error(errno);
    }
  }
  // Once the name has landed the write has succeeded: closing a file whose
  // content is already on the disk cannot take that back.
  temp.fd.reset();
  if (!written && !temp.name.empty()) ::unlinkat(staging.get(), temp.name.c_str(), 0);
  return written;
}

}  // namespace

Result<void> write_file_atomic(const FileDescriptor& folder, std::string_view name, std::string_view data,
                               ExistingFile existing) {
  const auto whole_text = [data](const PieceWriter& write) { return write(data); };
  PELMORA_TRY_VOID(write_whole(folder, name, folder, whole_text, existing));
  flush_folder(folder);
  return {};
}

Result<void> replace_file_in_pieces(const FileDescriptor& folder, std::string_view name, const FileDescriptor& staging,
                                    const ContentProducer& produce) {
  return write_whole(folder, name, staging, produce, ExistingFile::replace);
}

bool is_temporary_file_name(std::string_view name) { return is_random_name(name, kTemporaryPrefix); }

void remove_orphaned_temporary_files(const FileDescriptor& folder,
                                     const std::function<bool(std::string_view name)>& keep) {
  auto entries = list_directory(folder);
  if (!entries) return;  // they will go next time
  for (const DirectoryEntry& entry : *entries) {
    struct stat info;
    if (is_temporary_file_name(entry.name) && !keep(entry.name) &&
        ::fstatat(folder.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)) {
      ::unlinkat(folder.get(), entry.name.c_str(), 0);
    }
  }
}

}  // namespace pelmora
