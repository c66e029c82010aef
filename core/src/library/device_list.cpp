#include "library/device_list.h"

#include <algorithm>
#include <utility>

#include "library/data_folder.h"
#include "library/device_library.h"
#include "report/json_writer.h"
#include "util/file_ops.h"
#include "util/utf8.h"

namespace pelmora {
namespace {

// Folders only: list_directory does not follow links, so a symbolic link to
// a device folder is not a second device.
Result<std::vector<std::string>> device_names(const std::string& devices) {
  PELMORA_TRY(const std::vector<DirectoryEntry> entries, list_directory(devices));
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : entries) {
    if (entry.is_directory) names.push_back(to_utf8_lossy(entry.name));
  }
  std::sort(names.begin(), names.end());  // std::string compares bytes as unsigned char
  return names;
}

// A device whose index cannot be read is still listed, empty.
DeviceSummary summarize(std::string name) {
  auto index = load_index(name);
  if (!index || index->empty()) return DeviceSummary{std::move(name), 0, 0};
  return DeviceSummary{std::move(name), index->size(), index->back().taken_unix};
}

}  // namespace

Result<std::vector<DeviceSummary>> list_device_summaries() {
  PELMORA_TRY(const std::string devices, devices_dir());
  // Before the first device there is no folder, and listing must not make one.
  if (!path_exists(devices)) return std::vector<DeviceSummary>{};
  PELMORA_TRY(std::vector<std::string> names, device_names(devices));
  std::vector<DeviceSummary> summaries;
  summaries.reserve(names.size());
  for (std::string& name : names) summaries.push_back(summarize(std::move(name)));
  return summaries;
}

void device_summary_to_json(const DeviceSummary& summary, JsonWriter& json) {
  json.begin_object();
  json.string_member("name", summary.name);
  json.unsigned_member("snapshots", summary.snapshots);
  json.signed_member("last_unix", summary.last_unix);
  json.end_object();
}

}  // namespace pelmora
