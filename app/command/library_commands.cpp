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

CommandAnswer add_device(const Arguments& args) {
  // A name of white space only becomes empty here, which the library refuses.
  PELMORA_TRY_VOID(create_device(trim(args.text("name"))));
  return CommandAnswer::success("null");
}

CommandAnswer list_devices(const Arguments& /*args*/) {
  PELMORA_TRY(const auto devices, list_device_summaries());
  std::string out;
  append_json_array(devices, device_summary_to_json, out);
  return CommandAnswer::success(std::move(out));
}

CommandAnswer add_snapshot(const Arguments& args) {
  PELMORA_TRY(const auto snapshot, store_snapshot(args.text("device"), args.text("file"), args.text("note")));
  std::string out;
  snapshot_to_json(snapshot, out);
  return CommandAnswer::success(std::move(out));
}

CommandAnswer list_snapshots(const Arguments& args) {
  PELMORA_TRY(const auto index, load_index(args.text("device")));
  std::string out;
  append_json_array(index, snapshot_to_json, out);
  return CommandAnswer::success(std::move(out));
}

}  // namespace pelmora
