#include "util/folders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "util/file_call_seam.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

using file_call_seam::holds_nul;
using file_call_seam::injected_failure;
using file_call_seam::open_at;
using file_call_seam::open_uncounted;

constexpr mode_t kPrivateFolder = 0700;

// O_PATH: a parent on the way needs to be searchable, not readable.
int open_step(int folder, const std::string& name) {
  return open_uncounted(folder, name.c_str(), O_PATH | O_DIRECTORY);
}

bool is_link(int folder, const std::string& name) {
  struct stat info;
  return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

// One more name of the walk: opened, or made first when missing.
Result<FileDescriptor> open_or_make_step(const FileDescriptor& folder, const std::string& name) {
  FileDescriptor next(open_step(folder.get(), name));
  if (next.is_open()) return next;
  if (errno != ENOENT) return system_error(errno);
  // Another process may make it first; that is just as good.
  if (::mkdirat(folder.get(), name.c_str(), kPrivateFolder) != 0 && errno != EEXIST) return system_error(errno);
  next.reset(open_step(folder.get(), name));
  if (!next.is_open()) return system_error(errno);
  // The walk's descriptor only names the parent; flushing needs it open.
  if (const FileDescriptor parent(open_uncounted(folder.get(), ".", O_RDONLY | O_DIRECTORY)); parent.is_open()) {
    flush_folder(parent);
  }
  return next;
}

}  // namespace

Result<OpenFolder> open_or_create_folder(const std::string& path) {
  if (const int err = injected_failure(FileCall::make_folder)) return system_error(err);
  if (holds_nul(path)) return system_error(EINVAL);
  FileDescriptor folder(open_step(AT_FDCWD, path.starts_with('/') ? "/" : "."));
  if (!folder.is_open()) return system_error(errno);
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    start = end + 1;
    if (name.empty() || name == ".") continue;
    PELMORA_TRY(folder, open_or_make_step(folder, name));
  }
  // The walk holds only paths; flushing and listing need the folder itself.
  FileDescriptor opened(open_uncounted(folder.get(), ".", O_RDONLY | O_DIRECTORY));
  if (!opened.is_open()) return system_error(errno);
  return OpenFolder{std::move(opened), path};
}

Result<FileDescriptor> open_folder(const std::string& path) {
  FileDescriptor folder(open_at(AT_FDCWD, path, O_RDONLY | O_DIRECTORY, 0, FileCall::open));
  if (!folder.is_open()) return system_error(errno);
  return folder;
}

Result<FileDescriptor> open_subfolder(const FileDescriptor& parent, std::string_view name) {
  FileDescriptor folder(open_at(parent.get(), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0, FileCall::open));
  if (folder.is_open()) return folder;
  const int err = errno;
  // With O_DIRECTORY a link fails as "not a directory"; it is a link, and says so.
  if (err == ENOTDIR && is_link(parent.get(), std::string(name))) return system_error(ELOOP);
  return system_error(err);
}

Result<MadeFolder> make_subfolder(const FileDescriptor& parent, std::string_view name, ExistingFolder existing) {
  if (const int err = injected_failure(FileCall::make_folder)) return system_error(err);
  if (holds_nul(name)) return system_error(EINVAL);
  const bool created = ::mkdirat(parent.get(), std::string(name).c_str(), kPrivateFolder) == 0;
  if (!created && (errno != EEXIST || existing == ExistingFolder::refuse)) return system_error(errno);
  auto folder = open_subfolder(parent, name);
  if (!folder) {
    // A folder made here and never used is not left behind.
    if (created) ::unlinkat(parent.get(), std::string(name).c_str(), AT_REMOVEDIR);
    return std::move(folder).error();
  }
  return MadeFolder{std::move(folder).value(), created};
}

void flush_folder(const FileDescriptor& folder) {
  if (injected_failure(FileCall::flush_folder) != 0) return;
  ::fsync(folder.get());
}

void remove_files_of_ours(const FileDescriptor& folder, const std::function<bool(std::string_view file)>& is_ours) {
  auto entries = list_directory(folder);
  if (!entries) return;
  for (const DirectoryEntry& entry : *entries) {
    struct stat info;
    if (is_ours(entry.name) && ::fstatat(folder.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      ::unlinkat(folder.get(), entry.name.c_str(), 0);
    }
  }
}

void remove_folder_of_ours(const FileDescriptor& parent, std::string_view name,
                           const std::function<bool(std::string_view file)>& is_ours) {
  const std::string folder_name(name);
  const FileDescriptor folder(open_uncounted(parent.get(), folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
  if (!folder.is_open()) return;
  remove_files_of_ours(folder, is_ours);
  // Fails, and leaves the folder, when anything else is still in it.
  ::unlinkat(parent.get(), folder_name.c_str(), AT_REMOVEDIR);
}

}  // namespace pelmora
