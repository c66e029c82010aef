// The application's one command handler: it maps a command name to the
// command that runs it.
#pragma once

#include <string_view>

#include "command_call.h"

namespace pelmora {

enum class Handling { handled, not_handled };

// Runs the command named `name` (matched exactly, byte for byte) and answers
// `answer` once before returning handled. Any other name is not handled:
// nothing is read and nothing is answered, so the caller can reject the call.
Handling dispatch_command(std::string_view name, const nlohmann::json& args, AnswerChannel& answer);

}  // namespace pelmora
