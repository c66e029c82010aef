// The device list: one row per device folder, put together from the devices
// folder and each device's index.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "util/result.h"

namespace pelmora {

class JsonWriter;

struct DeviceSummary {
  std::string name;    // the device folder's name
  uint64_t snapshots;  // entries in its index; 0 when the index cannot be read
  int64_t last_unix;   // taken_unix of the index's last entry; 0 when none or unreadable
};

// Every device folder, sorted by the bytes of its name. No devices folder yet
// gives an empty list, and nothing is created; a folder that cannot be listed
// fails with the system's text.
Result<std::vector<DeviceSummary>> list_device_summaries();

// Writes the object {"name":...,"snapshots":...,"last_unix":...} where `json` stands.
void device_summary_to_json(const DeviceSummary& summary, JsonWriter& json);

}  // namespace pelmora
