/*
 * The four library commands read their declared arguments and call the device library. Each
 * answers null or the compact JSON of what the library returns. A library error returns at once
 * through PELMORA_TRY as the error answer.
 */
#include "library_commands.h"

#include <string>
#include <vector>

#include "library/device_library.h"
#include "library/device_list.h"
#include "library/snapshot.h"
#include "util/text.h"

namespace pelmora {

CommandAnswer add_device(const Arguments& args) {
  // A name of white space only becomes empty here, which the library refuses.
  PELMORA_TRY_VOID(create_device(trim(args.text("name"))));
  // "null" is the JSON literal, so the success answer is still JSON text.
  return CommandAnswer::success("null");
}

// list_devices declares no arguments, so args holds nothing to read.
CommandAnswer list_devices(const Arguments& /*args*/) {
  PELMORA_TRY(const auto devices, list_device_summaries());
  return json_answer([&](JsonWriter& json) { json.array_of(devices, device_summary_to_json); });
}

CommandAnswer add_snapshot(const Arguments& args) {
  // The texts are passed untrimmed, unlike add_device's name.
  PELMORA_TRY(const auto snapshot, store_snapshot(args.text("device"), args.text("file"), args.text("note")));
  return json_answer([&](JsonWriter& json) { snapshot_to_json(snapshot, json); });
}

CommandAnswer list_snapshots(const Arguments& args) {
  PELMORA_TRY(const auto index, load_index(args.text("device")));
  return json_answer([&](JsonWriter& json) { json.array_of(index, snapshot_to_json); });
}

}  // namespace pelmora
