#include "library/new_device_folder.h"

#include <fcntl.h>
#include <stdio.h>

#include <cerrno>
#include <string>

#include "library/data_folder.h"
#include "util/file_call_seam.h"
#include "util/file_lock.h"
#include "util/file_ops.h"
#include "util/folders.h"
#include "util/random_names.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

// The colon is one of the characters no device name may hold, so a folder
// being built never stands at a device's name, nor is taken for one.
constexpr std::string_view kBuildPrefix = ".pelmora-new-device:";

// What a device folder holds right after it was made.
bool is_file_of_new_device(std::string_view file) {
  return file == kIndexFileName || file == kDeviceLockFileName || is_temporary_file_name(file);
}

void remove_new_device_folder(const FileDescriptor& devices, std::string_view name) {
  remove_folder_of_ours(devices, name, is_file_of_new_device);
}

struct FolderBeingBuilt {
  std::string name;
  FileDescriptor folder;
  FileDescriptor lock;  // the new device's lock, held until it is in place
};

// A folder whose builder holds its lock is being built; one whose lock is
// free was left by a killed build.
void remove_abandoned_builds(const FileDescriptor& devices) {
  auto entries = list_directory(devices);
  if (!entries) return;  // they will go next time
  for (const DirectoryEntry& entry : *entries) {
    if (!entry.is_directory || !is_device_folder_being_built(entry.name)) continue;
    auto folder = open_subfolder(devices, entry.name);
    if (!folder) continue;
    auto lock = open_lock_file(*folder, kDeviceLockFileName);
    if (lock && try_lock(*lock, LockKind::exclusive)) remove_new_device_folder(devices, entry.name);
  }
}

// Takes the lock of the new device in `folder`, which its builder holds until
// the device is in place.
Result<FileDescriptor> lock_new_device(const FileDescriptor& folder) {
  PELMORA_TRY(FileDescriptor lock, open_lock_file(folder, kDeviceLockFileName));
  PELMORA_TRY_VOID(wait_for_lock(lock, LockKind::exclusive));
  return lock;
}

// The lock is taken as soon as the folder exists: a folder without a lock
// file is taken for abandoned, and a builder that loses that race fails as
// its folder disappears, leaving nothing.
Result<FolderBeingBuilt> start_build(const FileDescriptor& devices) {
  for (;;) {
    std::string name = random_name(kBuildPrefix);
    auto made = make_subfolder(devices, name, ExistingFolder::refuse);
    if (!made && made.error().system_errno == EEXIST) continue;
    if (!made) return std::move(made).error();
    auto lock = lock_new_device(made->fd);
    if (!lock) {
      remove_new_device_folder(devices, name);
      return std::move(lock).error();
    }
    return FolderBeingBuilt{std::move(name), std::move(made->fd), std::move(lock).value()};
  }
}

// The old way, for file systems that refuse the colon or cannot rename
// without replacing: the folder at its name first, then its index. A failure
// removes the folder again; only a killed process leaves it without an index.
Result<void> make_in_place(const FileDescriptor& devices, std::string_view name) {
  PELMORA_TRY(const MadeFolder made, make_subfolder(devices, name, ExistingFolder::refuse));
  auto lock = lock_new_device(made.fd);
  Result<void> written = lock ? write_file_atomic(made.fd, kIndexFileName, "[]", ExistingFile::keep)
                              : Result<void>(std::move(lock).error());
  if (!written) {
    remove_new_device_folder(devices, name);
    return written;
  }
  flush_folder(devices);
  return {};
}

// Renames the built folder to `name` unless something stands there. Sets
// errno on failure.
bool rename_into_place(const FileDescriptor& devices, const std::string& built, const std::string& name) {
  if (const int err = file_call_seam::injected_failure(FileCall::name)) {
    errno = err;
    return false;
  }
  return ::renameat2(devices.get(), built.c_str(), devices.get(), name.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

Result<void> make_device_folder(const FileDescriptor& devices, std::string_view name) {
  remove_abandoned_builds(devices);
  auto build = start_build(devices);
  // EINVAL: the file system refuses the name of the folder being built.
  if (!build && build.error().system_errno == EINVAL) return make_in_place(devices, name);
  if (!build) return std::move(build).error();
  if (auto written = write_file_atomic(build->folder, kIndexFileName, "[]", ExistingFile::keep); !written) {
    remove_new_device_folder(devices, build->name);
    return written;
  }
  if (!rename_into_place(devices, build->name, std::string(name))) {
    const int err = errno;
    remove_new_device_folder(devices, build->name);
    if (err == EINVAL || err == ENOSYS) return make_in_place(devices, name);
    return system_error(err);
  }
  flush_folder(devices);
  return {};
}

bool is_device_folder_being_built(std::string_view entry) { return is_random_name(entry, kBuildPrefix); }

}  // namespace pelmora
