// Routes one message of the script bridge: a command goes to the command
// handler, a service call to the registered service it names. Nothing here
// needs a display, so it is tested alone.
#pragma once

#include <span>
#include <string_view>

#include "command/command_answer.h"
#include "service.h"

namespace pelmora::host {

using CommandHandler = CommandAnswer (*)(std::string_view name, std::string_view args_json);

// Answers `message` exactly once through `respond`, at once for a command and
// possibly later for a service. Whatever the handler, a service or the JSON
// reader throws is answered as an error; nothing escapes.
void route_bridge_message(std::string_view message, CommandHandler handler, std::span<Service* const> services,
                          const Respond& respond) noexcept;

}  // namespace pelmora::host
