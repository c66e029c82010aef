// The framework's side of a command call: the named arguments, the readers
// that take them apart, and the channel that carries the one answer back.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.h"

namespace pelmora {

// What a command hands back: its compact JSON answer, or the error whose
// outermost message the caller sees.
using CommandReply = Result<std::string>;

// The arguments of one call: a JSON object whose members are the named
// arguments. The readers reject a missing or mistyped argument with a message
// naming the key and the command, so a command only has to pass it on.
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const nlohmann::json& object) : command_(command), object_(object) {}

  // A JSON string; the empty string is accepted.
  Result<std::string> text(std::string_view key) const;
  // A JSON integer from 0 to 2^64 - 1, written without fraction or exponent.
  Result<uint64_t> unsigned_id(std::string_view key) const;

 private:
  // The member under `key`, or nullptr when there is none.
  const nlohmann::json* find(std::string_view key) const;
  Error invalid(std::string_view key, std::string_view problem) const;

  std::string_view command_;
  const nlohmann::json& object_;
};

// Parses the arguments text of a call; anything but a JSON object is refused
// with a message naming the command.
Result<nlohmann::json> parse_command_args(std::string_view command, std::string_view args_json);

// Takes exactly one answer per call; a handler that tried to answer twice
// would be a programming error, caught here.
class AnswerChannel {
 public:
  void send(CommandReply reply);
  bool answered() const { return reply_.has_value(); }
  // The answer sent; only valid once answered().
  const CommandReply& reply() const { return *reply_; }

 private:
  std::optional<CommandReply> reply_;
};

}  // namespace pelmora
