// Running one call from its command name and its arguments text: the one
// entry point of the window's bridge and of pelmora-dispatch.
#pragma once

#include <span>
#include <string_view>

#include "command_answer.h"
#include "command_table.h"

namespace pelmora {

// The name is matched first, exactly: any other name is rejected as an
// unknown command whatever the arguments text holds. Then the arguments text
// must be a JSON object, the command's arguments are read in order, and the
// command runs to its end. Whatever it throws becomes an error answer, so an
// allocation failure answers the system's text for ENOMEM.
CommandAnswer dispatch_command(std::string_view name, std::string_view args_json);

// The same over another table, for tests.
CommandAnswer dispatch_command(std::span<const Command> table, std::string_view name, std::string_view args_json);

}  // namespace pelmora
