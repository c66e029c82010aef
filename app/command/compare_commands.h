// The two commands that compare: two files, or two stored snapshots of one device.
#pragma once

#include "argument_readers.h"
#include "command_answer.h"

namespace pelmora {

// Arguments `old`, `new`: paths of the two files. Answers the DiffOutput.
CommandAnswer quick_diff(const Arguments& args);

// Arguments `device`, `from`, `to`: a device and the ids of its old and new
// snapshots. Answers the DiffOutput.
CommandAnswer diff_snapshots(const Arguments& args);

}  // namespace pelmora
