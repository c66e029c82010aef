// The application's commands: each name with the arguments it reads, in
// reading order, and the function that runs it.
#pragma once

#include <span>
#include <string_view>

#include "argument_readers.h"
#include "command_answer.h"

namespace pelmora {

struct Command {
  std::string_view name;
  std::span<const ArgumentSpec> arguments;
  CommandAnswer (*run)(const Arguments& args);
};

// quick_diff, add_device, list_devices, add_snapshot, list_snapshots, diff_snapshots.
std::span<const Command> command_table();

// The command whose name is `name` exactly, byte for byte; nullptr for any other.
const Command* find_command(std::span<const Command> table, std::string_view name);

}  // namespace pelmora
