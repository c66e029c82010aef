// The two commands that compare: two files, or two stored snapshots of one device.
#pragma once

#include "command_call.h"

namespace pelmora {

// Arguments `old`, `new`: paths of the two files. Answers the DiffOutput.
CommandReply quick_diff(const CommandArgs& args);

// Arguments `device`, `from`, `to`: a device and the ids of its old and new
// snapshots. Answers the DiffOutput.
CommandReply diff_snapshots(const CommandArgs& args);

}  // namespace pelmora
