// The readers of a call's named arguments: the arguments text must be one
// JSON object, and each argument is the value under its key, read as its
// type or refused with a message naming the key and the command.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/result.h"

namespace pelmora {

enum class ArgumentType {
  text,         // a JSON string; the empty string is accepted
  unsigned_id,  // a JSON integer from 0 to 2^64 - 1, written without fraction or exponent
};

struct ArgumentSpec {
  std::string_view key;
  ArgumentType type;
};

// Parses the arguments text of a call; anything but a JSON object is refused
// with a message naming the command.
Result<nlohmann::json> parse_command_args(std::string_view command, std::string_view args_json);

// Reads single arguments out of the object of one call.
class CommandArgs {
 public:
  CommandArgs(std::string_view command, const nlohmann::json& object) : command_(command), object_(object) {}

  Result<std::string> text(std::string_view key) const;
  Result<uint64_t> unsigned_id(std::string_view key) const;

 private:
  // The member under `key`, or nullptr when there is none.
  const nlohmann::json* find(std::string_view key) const;
  Error invalid(std::string_view key, std::string_view problem) const;

  std::string_view command_;
  const nlohmann::json& object_;
};

// The arguments of a command, all read before it runs.
class Arguments {
 public:
  // The value read for `key`; asking for a key the command does not declare,
  // or as another type, is a programming error and throws std::logic_error.
  const std::string& text(std::string_view key) const;
  uint64_t unsigned_id(std::string_view key) const;

 private:
  friend Result<Arguments> read_arguments(std::string_view, std::span<const ArgumentSpec>, const nlohmann::json&);
  using Value = std::variant<std::string, uint64_t>;
  const Value& find(std::string_view key) const;

  std::vector<std::pair<std::string_view, Value>> values_;
};

// Reads `specs` from `object` one at a time, in order; the first refusal ends
// the reading and is the answer.
Result<Arguments> read_arguments(std::string_view command, std::span<const ArgumentSpec> specs,
                                 const nlohmann::json& object);

}  // namespace pelmora
