/*
 * Reads a call's named arguments out of its JSON arguments text. parse_command_args turns the text
 * into a JSON object or refuses it. CommandArgs looks up one key, checks its JSON type and,
 * through invalid, builds a refusal naming the key and the command. read_arguments applies a
 * command's specs in order and stops at the first refusal. It stores each value under its spec key
 * in Arguments, whose accessors later fetch by key and throw std::logic_error for an undeclared
 * key or the wrong type.
 */
#include "argument_readers.h"

#include <stdexcept>
#include <utility>

namespace pelmora {
namespace {

constexpr std::string_view kWholeNumber = "a whole number from 0 to 18446744073709551615";

// All three number kinds read "a number" here, because number_problem gives the detail for
// numbers; any kind not listed, such as binary, falls to the default.
std::string_view type_phrase(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::string:
      return "text";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    default:
      return "a value of another kind";
  }
}

// Why a number is not an unsigned 64-bit id. The reader stores integers that
// do not fit 64 bits, and anything with a fraction or exponent, as floats.
std::string_view number_problem(const nlohmann::json& value) {
  // The reader keeps non-negative integers unsigned, so a signed one is negative; -0 never gets
  // here because unsigned_id accepts it first.
  if (value.is_number_integer() && !value.is_number_unsigned()) return "a negative number";
  const double number = value.get<double>();
  if (number < 0) return "a negative number";
  // 18446744073709551616.0 is 2^64, the first value past the uint64_t range.
  if (number >= 18446744073709551616.0) return "a number too large";
  // Whatever is left is a float in range, so 1.5 and also 1e3 (a whole 1000) are refused as
  // written with a fraction or exponent.
  return "a number with a fraction or exponent";
}

}  // namespace

// The pointer points into object_, so it stays valid only while that object lives.
const nlohmann::json* CommandArgs::find(std::string_view key) const {
  const auto member = object_.find(key);
  return member == object_.end() ? nullptr : &*member;
}

// For example: invalid argument `from` of command `diff_snapshots`: the key is missing.
Error CommandArgs::invalid(std::string_view key, std::string_view problem) const {
  std::string message = "invalid argument `";
  message += key;
  message += "` of command `";
  message += command_;
  message += "`: ";
  message += problem;
  return make_error(std::move(message));
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return invalid(key, "the key is missing");
  if (!value->is_string()) return invalid(key, std::string("expected text, found ") + std::string(type_phrase(*value)));
  return value->get<std::string>();
}

Result<uint64_t> CommandArgs::unsigned_id(std::string_view key) const {
  const nlohmann::json* value = find(key);
  if (value == nullptr) return invalid(key, "the key is missing");
  const std::string expected = "expected " + std::string(kWholeNumber) + ", found ";
  // An unsigned JSON integer always lies in 0..2^64-1, so this get is exact.
  if (value->is_number_unsigned()) return value->get<uint64_t>();
  // "-0" is read as a signed zero; it is still zero.
  if (value->is_number_integer() && value->get<int64_t>() == 0) return uint64_t{0};
  if (value->is_number()) return invalid(key, expected + std::string(number_problem(*value)));
  return invalid(key, expected + std::string(type_phrase(*value)));
}

Result<nlohmann::json> parse_command_args(std::string_view command, std::string_view args_json) {
  auto args = nlohmann::json::parse(args_json, nullptr, /*allow_exceptions=*/false);
  if (args.is_object()) return args;
  std::string message = "invalid arguments of command `";
  message += command;
  message += args.is_discarded() ? "`: not valid JSON" : "`: expected a JSON object";
  return make_error(std::move(message));
}

const Arguments::Value& Arguments::find(std::string_view key) const {
  // This is a linear search in declaration order, so with a duplicated key the first stored value
  // wins.
  for (const auto& [name, value] : values_) {
    if (name == key) return value;
  }
  throw std::logic_error("the command reads the undeclared argument `" + std::string(key) + "`");
}

const std::string& Arguments::text(std::string_view key) const {
  const auto* value = std::get_if<std::string>(&find(key));
  if (value == nullptr) throw std::logic_error("the argument `" + std::string(key) + "` is not text");
  return *value;
}

uint64_t Arguments::unsigned_id(std::string_view key) const {
  const auto* value = std::get_if<uint64_t>(&find(key));
  if (value == nullptr) throw std::logic_error("the argument `" + std::string(key) + "` is not an id");
  return *value;
}

Result<Arguments> read_arguments(std::string_view command, std::span<const ArgumentSpec> specs,
                                 const nlohmann::json& object) {
  const CommandArgs reader(command, object);
  Arguments arguments;
  // The spec order decides which refusal is reported: diff_snapshots with both `from` and `to`
  // missing reports `from`.
  for (const ArgumentSpec& spec : specs) {
    if (spec.type == ArgumentType::text) {
      PELMORA_TRY(auto value, reader.text(spec.key));
      // The stored key is a view of spec.key, so the specs' key texts must outlive the Arguments.
      arguments.values_.emplace_back(spec.key, std::move(value));
    } else {
      PELMORA_TRY(const uint64_t value, reader.unsigned_id(spec.key));
      arguments.values_.emplace_back(spec.key, value);
    }
  }
  return arguments;
}

}  // namespace pelmora
