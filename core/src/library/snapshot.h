// One stored snapshot of a device, and the JSON of the device's index.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace pelmora {

class JsonWriter;

struct Snapshot {
  uint64_t id = 0;
  int64_t taken_unix = 0;
  std::string note;
  std::string file;

  bool operator==(const Snapshot&) const = default;
};

// "00007.cfg", "00042.cfg", "123456.cfg".
std::string snapshot_file_name(uint64_t id);

// Writes the object {"id":..,"taken_unix":..,"note":..,"file":..} where `json`
// stands: compact for the page, pretty in the index.
void snapshot_to_json(const Snapshot& snapshot, JsonWriter& json);

// The pretty index.json layout (an empty list gives "[]").
std::string index_to_json(const std::vector<Snapshot>& snapshots);

// Reads index.json text by the strict reading rules; the error names the reason and position.
Result<std::vector<Snapshot>> parse_index(std::string_view text);

}  // namespace pelmora
