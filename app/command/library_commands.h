// The four commands that keep the device library.
#pragma once

#include "command_call.h"

namespace pelmora {

// Argument `name`, trimmed of white space at both ends. Answers null.
CommandReply add_device(const CommandArgs& args);

// No arguments. Answers the DeviceSummary array, sorted by name.
CommandReply list_devices(const CommandArgs& args);

// Arguments `device`, `file` (the configuration to copy in), `note`, all
// taken as sent. Answers the new Snapshot.
CommandReply add_snapshot(const CommandArgs& args);

// Argument `device`. Answers its Snapshot array in index order.
CommandReply list_snapshots(const CommandArgs& args);

}  // namespace pelmora
