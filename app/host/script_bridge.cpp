#include "script_bridge.h"

#include <memory>
#include <utility>

namespace pelmora::host {
namespace {

constexpr const char* kChannel = "pelmora";

// Arguments travel as JSON text both ways: WebKit's own conversion of script
// objects does not keep key order, and the commands read JSON text anyway.
constexpr std::string_view kScriptHead = R"JS((() => {
  'use strict';
  const channel = window.webkit.messageHandlers.pelmora;
  const describe = (error) => (error && error.message !== undefined ? String(error.message) : String(error));
  const send = (kind, name, args) => {
    let text;
    try {
      text = JSON.stringify(args === undefined ? {} : args);
    } catch (error) {
      return Promise.reject(describe(error));
    }
    const message = JSON.stringify({ kind, name: String(name), args: text === undefined ? 'null' : text });
    return channel.postMessage(message).then(
      (answer) => {
        if (typeof answer !== 'string' || answer.length === 0) throw 'the program sent no answer';
        if (answer[0] === '+') return JSON.parse(answer.slice(1));
        throw answer.slice(1);
      },
      (error) => {
        throw describe(error);
      });
  };
  const pelmora = {};
  Object.defineProperty(pelmora, 'invoke', { value: (name, args) => send('command', name, args), enumerable: true });
)JS";

constexpr std::string_view kScriptTail = R"JS(
  Object.freeze(pelmora);
  Object.defineProperty(window, '__PELMORA__', { value: pelmora, enumerable: false, writable: false, configurable: false });
})();
)JS";

// Holds the reply of one script message until it is answered. Every message
// gets exactly one answer: one that was never answered is rejected when the
// last holder lets go of it.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    send(rejected("the call ended without an answer"));
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  void send(const Outcome& outcome) {
    if (answered_) return;
    answered_ = true;
    const std::string encoded = encode_outcome(outcome);
    GBytes* bytes = g_bytes_new(encoded.data(), encoded.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

Outcome command_outcome(CommandAnswer answer) {
  if (answer.kind == AnswerKind::success) return resolved(std::move(answer.text));
  return rejected(std::move(answer.text));
}

}  // namespace

ScriptBridge::ScriptBridge(CommandHandler handler, std::vector<Service*> services)
    : handler_(handler), services_(std::move(services)) {}

std::string ScriptBridge::page_script() const {
  std::string script(kScriptHead);
  for (const Service* service : services_) {
    script += "  (";
    script += service->page_script();
    script += ")(pelmora, (operation, args) => send('service', '";
    script += service->name();
    script += ".' + operation, args));\n";
  }
  script += kScriptTail;
  return script;
}

void ScriptBridge::install(WebKitUserContentManager* manager) {
  const std::string source = page_script();
  WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
  g_signal_connect(manager, "script-message-with-reply-received::pelmora", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannel, nullptr);
}

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) {
  auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  const Respond respond = [pending](Outcome outcome) { pending->send(outcome); };
  if (!jsc_value_is_string(message)) {
    respond(rejected("the bridge message is not a string"));
    return TRUE;
  }
  gchar* text = jsc_value_to_string(message);
  Result<BridgeCall> call = parse_bridge_message(text);
  g_free(text);
  if (!call) {
    respond(rejected(call.error().message));
    return TRUE;
  }
  static_cast<ScriptBridge*>(self)->dispatch(*call, respond);
  return TRUE;
}

void ScriptBridge::dispatch(const BridgeCall& call, const Respond& respond) {
  if (call.target == CallTarget::command) {
    // Runs to its end here, on the event loop's thread, before the next message.
    respond(command_outcome(handler_(call.name, call.args_json)));
    return;
  }
  const std::size_t dot = call.name.find('.');
  const std::string_view service_name = std::string_view(call.name).substr(0, dot);
  const std::string_view operation =
      dot == std::string::npos ? std::string_view() : std::string_view(call.name).substr(dot + 1);
  for (Service* service : services_) {
    if (dot == std::string::npos || service->name() != service_name) continue;
    const nlohmann::json args = nlohmann::json::parse(call.args_json, nullptr, /*allow_exceptions=*/false);
    if (!args.is_object()) {
      respond(rejected(call.name + ": the arguments must be a JSON object"));
      return;
    }
    service->call(operation, args, respond);
    return;
  }
  respond(rejected(call.name + " is not allowed in the main window"));
}

}  // namespace pelmora::host
