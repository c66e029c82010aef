#include "library_commands.h"

#include <string>
#include <utility>
#include <vector>

#include "device_list.h"
#include "json_array.h"
#include "library/device_library.h"
#include "library/snapshot.h"
#include "util/text.h"

namespace pelmora {

CommandAnswer add_device(const Arguments& args) {
  // A name of white space only becomes empty here, which the library refuses.
  auto created = create_device(trim(args.text("name")));
  if (!created) return std::move(created).error();
  return CommandAnswer::success("null");
}

CommandAnswer list_devices(const Arguments& /*args*/) {
  auto devices = list_device_summaries();
  if (!devices) return std::move(devices).error();
  std::string out;
  append_json_array(*devices, device_summary_to_json, out);
  return CommandAnswer::success(std::move(out));
}

CommandAnswer add_snapshot(const Arguments& args) {
  auto snapshot = store_snapshot(args.text("device"), args.text("file"), args.text("note"));
  if (!snapshot) return std::move(snapshot).error();
  std::string out;
  snapshot_to_json(*snapshot, out);
  return CommandAnswer::success(std::move(out));
}

CommandAnswer list_snapshots(const Arguments& args) {
  auto index = load_index(args.text("device"));
  if (!index) return std::move(index).error();
  std::string out;
  append_json_array(*index, snapshot_to_json, out);
  return CommandAnswer::success(std::move(out));
}

}  // namespace pelmora
