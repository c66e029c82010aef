#include "library_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "json_array.h"
#include "library/device_library.h"
#include "library/device_list.h"
#include "library/snapshot.h"
#include "util/text.h"

namespace pelmora {
CommandReply add_device(const CommandArgs& args) {
  auto name = args.text("name");
  if (!name) return std::move(name).error();
  // A name of white space only becomes empty here, which the library refuses.
  auto created = create_device(trim(*name));
  if (!created) return std::move(created).error();
  return std::string("null");
}

CommandReply list_devices(const CommandArgs& /*args*/) {
  auto devices = list_device_summaries();
  if (!devices) return std::move(devices).error();
  std::string out;
  append_json_array(*devices, device_summary_to_json, out);
  return out;
}

CommandReply add_snapshot(const CommandArgs& args) {
  auto device = args.text("device");
  if (!device) return std::move(device).error();
  auto file = args.text("file");
  if (!file) return std::move(file).error();
  auto note = args.text("note");
  if (!note) return std::move(note).error();

  auto snapshot = store_snapshot(*device, *file, *note);
  if (!snapshot) return std::move(snapshot).error();
  std::string out;
  snapshot_to_json(*snapshot, out);
  return out;
}

CommandReply list_snapshots(const CommandArgs& args) {
  auto device = args.text("device");
  if (!device) return std::move(device).error();
  auto index = load_index(*device);
  if (!index) return std::move(index).error();
  std::string out;
  append_json_array(*index, snapshot_to_json, out);
  return out;
}

}  // namespace pelmora
