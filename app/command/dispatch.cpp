/*
 * Maps a command name to its handler by scanning a fixed table. It wraps the parsed arguments
 * object in a CommandArgs named after the command and sends the handler's one reply through the
 * channel.
 */
#include "dispatch.h"

#include <array>

#include "compare_commands.h"
#include "library_commands.h"

namespace pelmora {
namespace {

struct CommandEntry {
  std::string_view name;
  CommandReply (*run)(const CommandArgs&);
};

constexpr std::array<CommandEntry, 6> kCommands = {{
    {"quick_diff", quick_diff},
    {"add_device", add_device},
    {"list_devices", list_devices},
    {"add_snapshot", add_snapshot},
    {"list_snapshots", list_snapshots},
    {"diff_snapshots", diff_snapshots},
}};

}  // namespace

Handling dispatch_command(std::string_view name, const nlohmann::json& args, AnswerChannel& answer) {
  for (const CommandEntry& command : kCommands) {
    if (command.name != name) continue;
    // command.name is passed, not name: it is equal, but it views the table's literal, which
    // outlives the call.
    answer.send(command.run(CommandArgs(command.name, args)));
    return Handling::handled;
  }
  return Handling::not_handled;
}

}  // namespace pelmora
