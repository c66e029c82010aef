#include "compare_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "diffcore/diff_configs.h"
#include "file_label.h"
#include "library/device_library.h"
#include "parse/parse_config.h"
#include "report_export.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

Result<std::string> read_config_file(const std::string& path) {
  auto text = read_file_text(path);
  if (!text) return make_error("cannot read " + path + ": " + text.error().message);
  return text;
}

// Compares, exports the reports and turns the export into the answer. The
// lines of the configurations and of the result are views into the texts
// they were parsed from, so the callers keep those texts until it returns.
CommandAnswer compare_and_export(ParsedConfig old_config, ParsedConfig new_config, const std::string& old_label,
                                 const std::string& new_label) {
  DiffResult result = diff_configs(std::move(old_config), std::move(new_config), old_label, new_label);
  PELMORA_TRY(const auto output, export_reports(std::move(result)));
  return json_answer([&](JsonWriter& json) { diff_output_to_json(output, json); });
}

// The first entry with `id`, in index order.
const Snapshot* find_snapshot(const std::vector<Snapshot>& index, uint64_t id) {
  for (const Snapshot& snapshot : index) {
    if (snapshot.id == id) return &snapshot;
  }
  return nullptr;
}

Error no_snapshot(uint64_t id, const std::string& device) {
  return make_error("no snapshot #" + std::to_string(id) + " for \"" + device + "\"");
}

std::string snapshot_label(const std::string& device, const Snapshot& snapshot) {
  return device + " #" + std::to_string(snapshot.id) + " (" + snapshot.note + ")";
}

}  // namespace

CommandAnswer quick_diff(const Arguments& args) {
  const std::string& old_path = args.text("old");
  const std::string& new_path = args.text("new");

  // Both files are read before either is parsed, so two unreadable files
  // report the old one.
  PELMORA_TRY(const auto old_text, read_config_file(old_path));
  PELMORA_TRY(const auto new_text, read_config_file(new_path));

  ParsedConfig old_config = parse_config(old_text);
  ParsedConfig new_config = parse_config(new_text);
  return compare_and_export(std::move(old_config), std::move(new_config), file_label(old_path), file_label(new_path));
}

CommandAnswer diff_snapshots(const Arguments& args) {
  const std::string& device = args.text("device");
  const uint64_t from = args.unsigned_id("from");
  const uint64_t to = args.unsigned_id("to");

  PELMORA_TRY(const auto index, load_index(device));
  // Both ids are found before any snapshot file is read.
  const Snapshot* old_side = find_snapshot(index, from);
  if (old_side == nullptr) return no_snapshot(from, device);
  const Snapshot* new_side = find_snapshot(index, to);
  if (new_side == nullptr) return no_snapshot(to, device);

  PELMORA_TRY(const auto old_text, read_snapshot(device, old_side->file));
  ParsedConfig old_config = parse_config(old_text);
  PELMORA_TRY(const auto new_text, read_snapshot(device, new_side->file));
  ParsedConfig new_config = parse_config(new_text);

  return compare_and_export(std::move(old_config), std::move(new_config), snapshot_label(device, *old_side),
                            snapshot_label(device, *new_side));
}

}  // namespace pelmora
