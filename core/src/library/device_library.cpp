#include "library/device_library.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "library/data_folder.h"
#include "util/clock.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

// Held while a snapshot is added, so that two processes adding to one device
// cannot both read the same index and hand out the same id.
constexpr std::string_view kLockFileName = ".lock";

std::string no_device_message(std::string_view name) {
  std::string message = "no device named \"";
  message += name;
  message += "\" — add it with `pel device add ";
  message += name;
  message += '`';
  return message;
}

Result<std::vector<Snapshot>> load_index_at(std::string_view name, const std::string& path) {
  if (!path_exists(path)) return make_error(no_device_message(name));
  PELMORA_TRY(const std::string text, read_file_text(path));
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

}  // namespace

Result<void> create_device(std::string_view name) {
  PELMORA_TRY(const std::string device, device_dir(name));
  const auto already_exists = [&] { return make_error("device \"" + std::string(name) + "\" already exists"); };
  if (path_exists(device)) return already_exists();
  PELMORA_TRY_VOID(create_directories(device));
  PELMORA_TRY(const std::string index, index_path(name));
  // The folder may only have looked absent (its attributes could not be
  // read): an index found now is an existing device's, and must not be
  // replaced by an empty one.
  auto written = write_file_atomic(index, "[]", ExistingFile::keep);
  if (!written && written.error().system_errno == EEXIST) return already_exists();
  return written;
}

Result<std::vector<Snapshot>> load_index(std::string_view name) {
  PELMORA_TRY(const std::string index, index_path(name));
  return load_index_at(name, index);
}

Result<Snapshot> store_snapshot(std::string_view name, const std::string& config_path, std::string_view note) {
  PELMORA_TRY(const std::string index, index_path(name));
  PELMORA_TRY(const std::string device, device_dir(name));
  // Refused before anything is written, the lock file included.
  PELMORA_TRY(const std::vector<Snapshot> first_read, load_index_at(name, index));
  PELMORA_TRY_VOID(next_snapshot_id(name, first_read));
  auto content = read_file_text(config_path);
  if (!content) return wrap_error("cannot read " + config_path, std::move(content).error());

  // The lock is taken only once both reads succeeded, so a failed store
  // leaves nothing behind, not even the lock file. Another process may have
  // stored a snapshot meanwhile, so the index is read again under the lock.
  PELMORA_TRY(const FileLock lock, lock_file(join_path(device, kLockFileName)));
  PELMORA_TRY(std::vector<Snapshot> entries, load_index_at(name, index));
  // A writer killed part-way may have left a named temporary file; those of
  // writers that are gone are removed before this store adds its own.
  PELMORA_TRY_VOID(remove_orphaned_temporary_files(device));

  Snapshot snapshot;
  PELMORA_TRY(snapshot.id, next_snapshot_id(name, entries));
  snapshot.taken_unix = now_unix();
  snapshot.note = std::string(note);
  snapshot.file = snapshot_file_name(snapshot.id);

  // Both writes replace their file whole and reach the disk before returning,
  // so the index never lists a file that is not fully there.
  PELMORA_TRY_VOID(write_file_atomic(join_path(device, snapshot.file), *content));
  entries.push_back(snapshot);
  PELMORA_TRY_VOID(write_file_atomic(index, index_to_json(entries)));
  return snapshot;
}

Result<std::string> read_snapshot(std::string_view name, std::string_view file) {
  PELMORA_TRY(const std::string device, device_dir(name));
  if (!is_plain_file_name(file)) {
    return make_error("snapshot file name \"" + std::string(file) + "\" is not a plain file name");
  }
  return read_file_text(join_path(device, file));
}

}  // namespace pelmora
