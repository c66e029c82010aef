/*
 * Runs one command from argv and prints its answer on `out` or `err`, with an exit code that
 * follows the answer's kind.
 */
#include "dispatch_shell.h"

#include <string_view>

#include "dispatch_command.h"

namespace pelmora {

int run_dispatch_shell(std::span<char* const> argv, std::ostream& out, std::ostream& err) {
  // Exactly one or two arguments may follow the program name; anything else gets the usage line
  // and exit 2.
  if (argv.size() < 2 || argv.size() > 3) {
    err << "usage: pelmora-dispatch NAME [ARGS_JSON]\n";
    return 2;
  }
  // A name alone is called with "{}", which suits a command that declares no arguments.
  const std::string_view args_json = argv.size() == 3 ? std::string_view(argv[2]) : std::string_view("{}");
  const CommandAnswer answer = dispatch_command(argv[1], args_json);
  switch (answer.kind) {
    case AnswerKind::success:
      out << answer.text << '\n';
      return 0;
    case AnswerKind::error:
      err << answer.text << '\n';
      return 1;
    case AnswerKind::rejected:
      break;
  }
  err << answer.text << '\n';
  return 2;
}

}  // namespace pelmora
