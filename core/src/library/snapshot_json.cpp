// The two written forms of a Snapshot: compact for the page, and the pretty
// layout of index.json.
#include <cinttypes>
#include <cstdio>

#include "library/snapshot.h"
#include "report/json_writer.h"

namespace pelmora {

std::string snapshot_file_name(uint64_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%05" PRIu64 ".cfg", id);
  return name;
}

void snapshot_to_json(const Snapshot& snapshot, JsonWriter& json) {
  json.begin_object();
  json.unsigned_member("id", snapshot.id);
  json.signed_member("taken_unix", snapshot.taken_unix);
  json.string_member("note", snapshot.note);
  json.string_member("file", snapshot.file);
  json.end_object();
}

std::string index_to_json(const std::vector<Snapshot>& snapshots) {
  std::string out;
  JsonWriter json(out, JsonLayout::pretty);
  json.array_of(snapshots, snapshot_to_json);
  return out;
}

}  // namespace pelmora
