// The four commands that keep the device library.
#pragma once

#include "argument_readers.h"
#include "command_answer.h"

namespace pelmora {

// Argument `name`, trimmed of white space at both ends. Answers null.
CommandAnswer add_device(const Arguments& args);

// No arguments. Answers the DeviceSummary array, sorted by name.
CommandAnswer list_devices(const Arguments& args);

// Arguments `device`, `file` (the configuration to copy in), `note`, all
// taken as sent. Answers the new Snapshot.
CommandAnswer add_snapshot(const Arguments& args);

// Argument `device`. Answers its Snapshot array in index order.
CommandAnswer list_snapshots(const Arguments& args);

}  // namespace pelmora
