/*
 * Parses the arguments text before looking up the name, so a bad arguments text is rejected even
 * for an unknown command. A known command answers through the channel, and its reply maps to an
 * error or a success.
 */
#include "invoke.h"

#include <utility>

#include "command_call.h"
#include "dispatch.h"
#include "util/utf8.h"

namespace pelmora {

CommandAnswer invoke_command(std::string_view name, std::string_view args_json) {
  auto args = parse_command_args(name, args_json);
  if (!args) return {AnswerKind::rejected, to_utf8_lossy(args.error().message)};

  AnswerChannel answer;
  if (dispatch_command(name, *args, answer) == Handling::not_handled) {
    return {AnswerKind::rejected, "unknown command `" + to_utf8_lossy(name) + "`"};
  }
  // This is reached only after the dispatch has handled the call, and a handled call has always
  // sent its reply, so reply() is valid.
  const CommandReply& reply = answer.reply();
  if (!reply) return {AnswerKind::error, reply.error().message};
  return {AnswerKind::success, reply.value()};
}

}  // namespace pelmora
