#include "library/device_library.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "library/data_folder.h"
#include "library/new_device_folder.h"
#include "util/clock.h"
#include "util/file_lock.h"
#include "util/file_ops.h"
#include "util/folders.h"
#include "util/whole_file_write.h"

namespace pelmora {
namespace {

std::string no_device_message(std::string_view name) {
  std::string message = "no device named \"";
  message += name;
  message += "\" — add it with `pel device add ";
  message += name;
  message += '`';
  return message;
}

Error already_exists(std::string_view name) {
  return make_error("device \"" + std::string(name) + "\" already exists");
}

// The device's folder, reached without following a link at its name: a link
// there is no device, as the device list does not show it either. What is
// read and written next goes through this folder, whatever is put at its
// path meanwhile.
Result<FileDescriptor> open_device_folder(std::string_view name) {
  PELMORA_TRY_VOID(check_device_name(name));
  PELMORA_TRY(const std::string devices_path, devices_dir());
  auto devices = open_folder(devices_path);
  if (!devices) return make_error(no_device_message(name));
  auto device = open_subfolder(*devices, name);
  if (!device) return make_error(no_device_message(name));
  return std::move(device).value();
}

Result<std::vector<Snapshot>> load_index_in(std::string_view name, const FileDescriptor& device) {
  if (!entry_exists(device, kIndexFileName)) return make_error(no_device_message(name));
  PELMORA_TRY(const std::string text, read_file_text_at(device, kIndexFileName));
  auto entries = parse_index(text);
  if (!entries) return wrap_error("snapshot index is corrupted", std::move(entries).error());
  return entries;
}

constexpr uint64_t kLastId = std::numeric_limits<uint64_t>::max();

Error no_id_left(std::string_view name) {
  return make_error("device \"" + std::string(name) + "\" has no snapshot number left after " +
                    std::to_string(kLastId));
}

// One more than the last entry's id. A hand-edited index may already list
// that id or its file; then the first id above the largest one whose id and
// file are both unused, so that no listed snapshot's file is overwritten.
// Ids never wrap round to 1: past the last one there is none.
Result<uint64_t> next_snapshot_id(std::string_view name, const std::vector<Snapshot>& entries) {
  if (entries.empty()) return uint64_t{1};
  if (entries.back().id == kLastId) return no_id_left(name);
  std::unordered_set<uint64_t> taken_ids;
  std::unordered_set<std::string_view> taken_files;
  uint64_t largest = 0;
  for (const Snapshot& entry : entries) {
    taken_ids.insert(entry.id);
    taken_files.insert(entry.file);
    largest = std::max(largest, entry.id);
  }
  const auto is_free = [&](uint64_t id) {
    return id != 0 && !taken_ids.contains(id) && !taken_files.contains(snapshot_file_name(id));
  };
  uint64_t id = entries.back().id + 1;
  if (is_free(id)) return id;
  for (id = largest; id != kLastId;) {
    if (is_free(++id)) return id;
  }
  return no_id_left(name);
}

// A stored file name must stay inside the device folder.
bool is_plain_file_name(std::string_view file) {
  return !file.empty() && file != "." && file != ".." &&
         file.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

// Held by every writer into the device folder while its temporary files
// exist, so that two processes adding to one device cannot both read the
// same index and hand out the same id. A holder that does not let go (a
// stopped or hung process) makes the device busy rather than the window frozen.
Result<FileDescriptor> lock_device(std::string_view name, const FileDescriptor& device) {
  PELMORA_TRY(FileDescriptor lock, open_lock_file(device, kDeviceLockFileName));
  auto locked = wait_for_lock(lock, LockKind::exclusive);
  if (!locked && locked.error().system_errno == EWOULDBLOCK) {
    return make_error("device \"" + std::string(name) +
                      "\" is busy: another Pelmora process is writing to it; try again in a moment");
  }
  if (!locked) return std::move(locked).error();
  return lock;
}

}  // namespace

Result<void> create_device(std::string_view name) {
  PELMORA_TRY(const std::string device, device_dir(name));
  if (path_exists(device)) return already_exists(name);
  PELMORA_TRY(const std::string devices_path, devices_dir());
  PELMORA_TRY(const OpenFolder devices, open_or_create_folder(devices_path));
  // The folder may only have looked absent (its attributes could not be
  // read): the device is made without replacing whatever stands there.
  auto made = make_device_folder(devices.fd, name);
  if (!made && made.error().system_errno == EEXIST) return already_exists(name);
  return made;
}

Result<std::vector<Snapshot>> load_index(std::string_view name) {
  PELMORA_TRY(const FileDescriptor device, open_device_folder(name));
  return load_index_in(name, device);
}

Result<Snapshot> store_snapshot(std::string_view name, const std::string& config_path, std::string_view note) {
  PELMORA_TRY(const FileDescriptor device, open_device_folder(name));
  // Refused before anything is written, the lock file included.
  PELMORA_TRY(const std::vector<Snapshot> first_read, load_index_in(name, device));
  PELMORA_TRY_VOID(next_snapshot_id(name, first_read));
  auto content = read_file_text(config_path);
  if (!content) return wrap_error("cannot read " + config_path, std::move(content).error());

  // The lock is taken only once both reads succeeded. Another process may
  // have stored a snapshot meanwhile, so the index is read again under it.
  PELMORA_TRY(const FileDescriptor lock, lock_device(name, device));
  PELMORA_TRY(std::vector<Snapshot> entries, load_index_in(name, device));
  // Under the lock, a temporary file is a killed writer's; a file the index
  // lists stays, whatever its name.
  remove_orphaned_temporary_files(device, [&entries](std::string_view file) {
    return std::any_of(entries.begin(), entries.end(), [file](const Snapshot& entry) { return entry.file == file; });
  });

  Snapshot snapshot;
  PELMORA_TRY(snapshot.id, next_snapshot_id(name, entries));
  snapshot.taken_unix = now_unix();
  snapshot.note = std::string(note);
  snapshot.file = snapshot_file_name(snapshot.id);

  // Both writes replace their file whole and reach the disk before returning,
  // so the index never lists a file that is not fully there.
  PELMORA_TRY_VOID(write_file_atomic(device, snapshot.file, *content));
  entries.push_back(snapshot);
  PELMORA_TRY_VOID(write_file_atomic(device, kIndexFileName, index_to_json(entries)));
  return snapshot;
}

Result<std::string> read_snapshot(std::string_view name, std::string_view file) {
  PELMORA_TRY_VOID(check_device_name(name));
  if (!is_plain_file_name(file)) {
    return make_error("snapshot file name \"" + std::string(file) + "\" is not a plain file name");
  }
  PELMORA_TRY(const FileDescriptor device, open_device_folder(name));
  return read_file_text_at(device, file);
}

}  // namespace pelmora
