/*
 * Sends each parsed bridge message on. A command goes straight to the command handler. A service
 * call goes to the first registered service whose name matches the part before the dot, and its
 * arguments must parse as a JSON object first. Parsing and routing run inside answer_guarded, so a
 * throw becomes the call's answer.
 */
#include "bridge_router.h"

#include <string>

#include "bridge_protocol.h"
#include "callback_guard.h"

namespace pelmora::host {
namespace {

void route(const BridgeCall& call, CommandHandler handler, std::span<Service* const> services, const Respond& respond) {
  if (call.target == CallTarget::command) {
    // Runs to its end here, on the event loop's thread, before the next message.
    respond(handler(call.name, call.args_json));
    return;
  }
  // For "dialog.open" the dot splits the name into service "dialog" and operation "open". A name
  // with no dot matches no service and falls through to the refusal at the end.
  const std::size_t dot = call.name.find('.');
  const std::string_view service_name = std::string_view(call.name).substr(0, dot);
  const std::string_view operation =
      dot == std::string::npos ? std::string_view() : std::string_view(call.name).substr(dot + 1);
  for (Service* service : services) {
    if (dot == std::string::npos || service->name() != service_name) continue;
    const nlohmann::json args = nlohmann::json::parse(call.args_json, nullptr, /*allow_exceptions=*/false);
    if (!args.is_object()) {
      respond(CommandAnswer::failure(call.name + ": the arguments must be a JSON object"));
      return;
    }
    service->call(operation, args, respond);
    return;
  }
  respond(CommandAnswer::failure(call.name + " is not allowed in the main window"));
}

}  // namespace

void route_bridge_message(std::string_view message, CommandHandler handler, std::span<Service* const> services,
                          const Respond& respond) noexcept {
  answer_guarded(respond, [&] {
    Result<BridgeCall> call = parse_bridge_message(message);
    // A malformed message is answered with the parser's error, and routing stops there.
    if (!call) return respond(std::move(call).error());
    route(*call, handler, services, respond);
  });
}

}  // namespace pelmora::host
