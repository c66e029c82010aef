// The one entry point through which the window and pelmora-dispatch call a
// command: a name and the arguments as one JSON text in, one answer out.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

enum class AnswerKind {
  success,   // `text` is the compact JSON answer
  error,     // `text` is the command's error message
  rejected,  // the call never reached a command: unknown name or bad arguments JSON; `text` says why
};

struct CommandAnswer {
  AnswerKind kind;
  std::string text;
};

CommandAnswer invoke_command(std::string_view name, std::string_view args_json);

}  // namespace pelmora
