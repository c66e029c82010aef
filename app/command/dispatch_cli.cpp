/*
 * Holds the command-line steps of pelmora-dispatch: splitting argv into a name and an arguments
 * text, printing usage, and mapping an answer's kind to a stream and exit code.
 */
#include "dispatch_cli.h"

namespace pelmora {

std::optional<DispatchCall> read_dispatch_call(std::span<char* const> argv) {
  if (argv.size() < 2 || argv.size() > 3) return std::nullopt;
  const auto arguments = argv.subspan(1);
  // For example {"pelmora-dispatch", "list_devices"} gives the name list_devices and the arguments
  // "{}".
  return DispatchCall{arguments[0], arguments.size() == 2 ? arguments[1] : "{}"};
}

int print_usage(std::ostream& err) {
  err << "usage: pelmora-dispatch NAME [ARGS_JSON]\n";
  return 2;
}

int print_answer(const CommandAnswer& answer, std::ostream& out, std::ostream& err) {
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
  // A rejected answer, or any value outside the listed kinds, ends here with exit 2.
  err << answer.text << '\n';
  return 2;
}

}  // namespace pelmora
