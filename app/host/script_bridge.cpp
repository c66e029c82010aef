/*
 * Connects the page's window.__PELMORA__ object to native code. page_script joins a fixed head,
 * each service's script bound to a caller that tags its calls as "service" with the service's name
 * as a prefix, and a tail that freezes the object. install injects that script and registers the
 * pelmora channel. on_message wraps each reply in a PendingReply, routes the call after the view's
 * next paint, and then schedules a low-priority idle release of freed memory.
 */
#include "script_bridge.h"

#include <memory>
#include <utility>

#include "callback_guard.h"
#include "freed_memory.h"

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
        if (typeof answer !== 'string') throw 'the program sent no answer';
        return JSON.parse(answer);
      },
      (error) => {
        throw describe(error);
      });
  };
  const pelmora = {};
  Object.defineProperty(pelmora, 'invoke', { value: (name, args) => send('command', name, args), enumerable: true });
)JS";

// After the freeze, the page's own scripts cannot replace or remove invoke, the members the
// services attached, or the global itself.
constexpr std::string_view kScriptTail = R"JS(
  Object.freeze(pelmora);
  Object.defineProperty(window, '__PELMORA__', { value: pelmora, enumerable: false, writable: false, configurable: false });
})();
)JS";

// Holds the reply of one script message until it is answered. Every message
// gets exactly one answer: one that was never answered is failed when the
// last holder lets go of it.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() {
    // Reached from GLib's destroy notifies too, so nothing may escape.
    if (!answered_) fail("the call ended without an answer");
    webkit_script_message_reply_unref(reply_);
    g_object_unref(context_);
  }

  // A success resolves the page's promise with the JSON text; any other
  // answer fails it with the answer's message.
  void send(const CommandAnswer& answer) {
    // Any answer after the first is ignored, so a late respond following a failure never replies
    // twice.
    if (answered_) return;
    if (answer.kind != AnswerKind::success) return fail(answer.text.c_str());
    answered_ = true;
    // The JSON text reaches the page as a script string, which send then parses.
    GBytes* bytes = g_bytes_new(answer.text.data(), answer.text.size());
    JSCValue* value = jsc_value_new_string_from_bytes(context_, bytes);
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
    g_bytes_unref(bytes);
  }

 private:
  void fail(const char* message) noexcept {
    answered_ = true;
    webkit_script_message_reply_return_error_message(reply_, message);
  }

  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  bool answered_ = false;
};

}  // namespace

ScriptBridge::ScriptBridge(CommandHandler handler, std::vector<Service*> services)
    : handler_(handler), services_(std::move(services)) {}

ScriptBridge::~ScriptBridge() {
  if (release_source_ != 0) g_source_remove(release_source_);
}

std::string ScriptBridge::page_script() const {
  std::string script(kScriptHead);
  for (const Service* service : services_) {
    // Each service script gets the object and a call function. For a service named "dialog",
    // call('open', args) posts the name "dialog.open".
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
  // The detailed signal name limits this handler to messages on the pelmora channel.
  g_signal_connect(manager, "script-message-with-reply-received::pelmora", G_CALLBACK(on_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(manager, kChannel, nullptr);
}

void ScriptBridge::attach(GtkWidget* view) { after_paint_.attach(view); }

gboolean ScriptBridge::on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                  gpointer self) noexcept {
  std::shared_ptr<PendingReply> pending;
  try {
    // The reply is shared because copies of respond go into the deferred task and into services
    // that may answer later. The last copy to go fails a call that was never answered.
    pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
  } catch (...) {
    return FALSE;  // not taken: WebKit answers the call itself
  }
  const auto respond = [pending](const CommandAnswer& answer) { pending->send(answer); };
  answer_guarded(respond, [&] {
    if (!jsc_value_is_string(message)) return respond(CommandAnswer::failure("the bridge message is not a string"));
    gchar* text = jsc_value_to_string(message);
    std::string message_text = text;
    g_free(text);
    auto* bridge = static_cast<ScriptBridge*>(self);
    // The text is copied out of the script value and moved into the task, because the task runs
    // after a paint, once this handler has returned.
    bridge->after_paint_.run([bridge, respond, message_text = std::move(message_text)] {
      answer_guarded(
          respond, [&] { route_bridge_message(message_text, bridge->handler_, bridge->services_, Respond(respond)); });
      bridge->release_memory_when_idle();
    });
  });
  return TRUE;
}

void ScriptBridge::release_memory_when_idle() noexcept {
  // At most one idle source is pending, so calls that arrive before it runs share a single
  // release.
  if (release_source_ != 0) return;
  release_source_ = g_idle_add_full(
      G_PRIORITY_LOW,
      [](gpointer self) noexcept -> gboolean {
        // Zeroed before G_SOURCE_REMOVE so that the destructor never removes a source that has
        // already ended.
        static_cast<ScriptBridge*>(self)->release_source_ = 0;
        return_freed_memory();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
}

}  // namespace pelmora::host
