/*
 * Runs one call in four stages: find the name, parse the arguments text, read the declared
 * arguments, run the command. Each stage's failure becomes a rejection or an error answer, and any
 * exception becomes an error answer.
 */
#include "dispatch_command.h"

#include <string>
#include <utility>

#include "util/utf8.h"

namespace pelmora {

CommandAnswer dispatch_command(std::span<const Command> table, std::string_view name, std::string_view args_json) {
  try {
    const Command* command = find_command(table, name);
    // The name may hold bytes that are not UTF-8, so it is converted before it goes into the
    // answer text.
    if (command == nullptr) return CommandAnswer::rejection("unknown command `" + to_utf8_lossy(name) + "`");
    auto object = parse_command_args(command->name, args_json);
    if (!object) return CommandAnswer::rejection(std::move(object).error().message);
    auto arguments = read_arguments(command->name, command->arguments, *object);
    // An argument refusal becomes an error answer, not a rejection, through CommandAnswer's
    // implicit constructor from Error.
    if (!arguments) return std::move(arguments).error();
    return command->run(*arguments);
  } catch (...) {
    return answer_current_exception();
  }
}

CommandAnswer dispatch_command(std::string_view name, std::string_view args_json) {
  return dispatch_command(command_table(), name, args_json);
}

}  // namespace pelmora
