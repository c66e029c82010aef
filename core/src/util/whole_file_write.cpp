#include "util/whole_file_write.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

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

// An unnamed file takes its name by a link from this path; without /proc (a
// chroot, a minimal sandbox) only a named file can be given a name.
std::string proc_path_of(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

bool can_name_unnamed_file(int fd) {
  return ::faccessat(AT_FDCWD, proc_path_of(fd).c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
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
    if (end_ - started_ >= kWriteBackStep) start_write_back();
    return {};
  }

  // Only a hint: where the system cannot, the flush does it all.
  void start_write_back() {
    if (end_ > started_) {
      ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(end_ - started_), SYNC_FILE_RANGE_WRITE);
    }
    started_ = end_;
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
bool rename_into_place(int staging, const std::string& temp, const FileDescriptor& folder, const std::string& name,
                       ExistingFile existing) {
  if (existing == ExistingFile::replace) return ::renameat(staging, temp.c_str(), folder.get(), name.c_str()) == 0;
  if (::renameat2(staging, temp.c_str(), folder.get(), name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a hard link refuses an
  // existing name just the same.
  if (::linkat(staging, temp.c_str(), folder.get(), name.c_str(), 0) != 0) return false;
  ::unlinkat(staging, temp.c_str(), 0);
  return true;
}

// Gives the unnamed file its name. A link never replaces a file, so
// replacing goes through a temporary name and a rename. Sets errno on failure.
bool link_into_place(int fd, int staging, const FileDescriptor& folder, const std::string& name,
                     ExistingFile existing) {
  const std::string from = proc_path_of(fd);
  if (existing == ExistingFile::keep) {
    return ::linkat(AT_FDCWD, from.c_str(), folder.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  std::string temp;
  for (;;) {
    temp = new_temporary_name();
    if (::linkat(AT_FDCWD, from.c_str(), staging, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
    if (errno != EEXIST) return false;
  }
  if (::renameat(staging, temp.c_str(), folder.get(), name.c_str()) == 0) return true;
  const int err = errno;
  ::unlinkat(staging, temp.c_str(), 0);
  errno = err;
  return false;
}

}  // namespace

WrittenFile::WrittenFile(WrittenFile&& other) noexcept
    : fd_(std::move(other.fd_)), temporary_name_(std::exchange(other.temporary_name_, {})), staging_(other.staging_) {}

WrittenFile& WrittenFile::operator=(WrittenFile&& other) noexcept {
  if (this != &other) {
    discard();
    fd_ = std::move(other.fd_);
    temporary_name_ = std::exchange(other.temporary_name_, {});
    staging_ = other.staging_;
  }
  return *this;
}

// Never named: a named temporary file is removed, an unnamed one goes by itself.
void WrittenFile::discard() {
  fd_.reset();
  if (!temporary_name_.empty()) ::unlinkat(staging_, temporary_name_.c_str(), 0);
  temporary_name_.clear();
}

Result<WrittenFile> write_temporary_file(const FileDescriptor& staging, const ContentProducer& produce) {
  PELMORA_TRY(TemporaryFile temp, open_temporary_file(staging));
  WrittenFile file;
  file.fd_ = std::move(temp.fd);
  file.temporary_name_ = std::move(temp.name);
  file.staging_ = staging.get();
  PieceSink sink(file.fd_.get());
  PELMORA_TRY_VOID(produce([&sink](std::string_view piece) { return sink.write(piece); }));
  sink.start_write_back();
  return file;
}

Result<void> name_written_file(WrittenFile& file, const FileDescriptor& folder, std::string_view name,
                               ExistingFile existing) {
  // The name would be cut short at the NUL.
  if (holds_nul(name)) return system_error(EINVAL);
  // The content reaches the disk before the name does, so that no power cut
  // can leave the name on a file whose content never arrived.
  PELMORA_TRY_VOID(flush_file(file.fd_.get()));
  if (const int err = injected_failure(FileCall::name)) return system_error(err);
  const std::string target(name);
  const bool named = file.temporary_name_.empty()
                         ? link_into_place(file.fd_.get(), file.staging_, folder, target, existing)
                         : rename_into_place(file.staging_, file.temporary_name_, folder, target, existing);
  if (!named) return system_error(errno);
  // Once the name has landed the write has succeeded: closing a file whose
  // content is already on the disk cannot take that back.
  file.temporary_name_.clear();
  file.fd_.reset();
  return {};
}

Result<void> write_file_atomic(const FileDescriptor& folder, std::string_view name, std::string_view data,
                               ExistingFile existing) {
  PELMORA_TRY(WrittenFile file, write_temporary_file(folder, [data](const PieceWriter& write) { return write(data); }));
  PELMORA_TRY_VOID(name_written_file(file, folder, name, existing));
  flush_folder(folder);
  return {};
}

bool is_temporary_file_name(std::string_view name) { return is_random_name(name, kTemporaryPrefix); }

void remove_orphaned_temporary_files(const FileDescriptor& folder,
                                     const std::function<bool(std::string_view name)>& keep) {
  remove_files_of_ours(folder, [&keep](std::string_view name) { return is_temporary_file_name(name) && !keep(name); });
}

}  // namespace pelmora
