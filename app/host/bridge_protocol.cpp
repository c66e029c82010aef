/*
 * Turns one bridge message into a BridgeCall. The JSON text is parsed without exceptions, the
 * three string fields are checked, and kind picks the call target. Name and args are copied out
 * unchanged for the router.
 */
#include "bridge_protocol.h"

#include <nlohmann/json.hpp>

namespace pelmora::host {

Result<BridgeCall> parse_bridge_message(std::string_view message) {
  // With exceptions off, malformed text yields a discarded value, which is not an object, so it
  // fails the first check below.
  const nlohmann::json parsed = nlohmann::json::parse(message, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_object()) return make_error("the bridge message is not a JSON object");
  const auto kind = parsed.find("kind");
  const auto name = parsed.find("name");
  const auto args = parsed.find("args");
  if (kind == parsed.end() || !kind->is_string() || name == parsed.end() || !name->is_string() ||
      args == parsed.end() || !args->is_string()) {
    return make_error("the bridge message needs the strings kind, name and args");
  }
  BridgeCall call;
  if (*kind == "command") {
    call.target = CallTarget::command;
  } else if (*kind == "service") {
    call.target = CallTarget::service;
  } else {
    return make_error("the bridge message has an unknown kind");
  }
  call.name = name->get<std::string>();
  call.args_json = args->get<std::string>();
  return call;
}

}  // namespace pelmora::host
