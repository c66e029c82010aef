// The two written forms of a Snapshot: compact for the page, and the pretty
// layout of index.json.
#include <cinttypes>
#include <cstdio>

#include "library/snapshot.h"
#include "report/json_writer.h"

namespace pelmora {
namespace {

// Every member of a Snapshot in its order, with what goes between them; the
// compact and the pretty form differ only in these separators.
struct Layout {
  std::string_view open;
  std::string_view member_indent;
  std::string_view key_gap;
  std::string_view member_end;
  std::string_view close;
};

constexpr Layout kCompact{"{", "", ":", ",", "}"};
constexpr Layout kIndexEntry{"  {\n", "    ", ": ", ",\n", "\n  }"};

void append_member_key(const Layout& layout, std::string_view key, std::string& out) {
  out += layout.member_indent;
  out += '"';
  out += key;
  out += '"';
  out += layout.key_gap;
}

void append_snapshot(const Layout& layout, const Snapshot& snapshot, std::string& out) {
  out += layout.open;
  append_member_key(layout, "id", out);
  out += std::to_string(snapshot.id);
  out += layout.member_end;
  append_member_key(layout, "taken_unix", out);
  out += std::to_string(snapshot.taken_unix);
  out += layout.member_end;
  append_member_key(layout, "note", out);
  append_json_string(snapshot.note, out);
  out += layout.member_end;
  append_member_key(layout, "file", out);
  append_json_string(snapshot.file, out);
  out += layout.close;
}

}  // namespace

std::string snapshot_file_name(uint64_t id) {
  char name[32];
  std::snprintf(name, sizeof name, "%05" PRIu64 ".cfg", id);
  return name;
}

void snapshot_to_json(const Snapshot& snapshot, std::string& out) { append_snapshot(kCompact, snapshot, out); }

std::string index_to_json(const std::vector<Snapshot>& snapshots) {
  if (snapshots.empty()) return "[]";
  std::string out = "[\n";
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    if (i > 0) out += ",\n";
    append_snapshot(kIndexEntry, snapshots[i], out);
  }
  out += "\n]";
  return out;
}

}  // namespace pelmora
