// The script bridge: the global object window.__PELMORA__ injected into the
// page, and the message channel that delivers its calls to the command
// handler or to a registered service on the event loop's thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

#include "after_paint.h"
#include "bridge_router.h"
#include "service.h"

namespace pelmora::host {

class ScriptBridge {
 public:
  ScriptBridge(CommandHandler handler, std::vector<Service*> services);
  ~ScriptBridge();
  ScriptBridge(const ScriptBridge&) = delete;
  ScriptBridge& operator=(const ScriptBridge&) = delete;

  // Adds the script object (top frame, before the page's own scripts) and the
  // message channel to `manager`.
  void install(WebKitUserContentManager* manager);

  // The view of the main window: calls are delivered after its next paint.
  void attach(GtkWidget* view);

  // The script that defines the global object, the services' scripts included
  // in the order of registration.
  std::string page_script() const;

 private:
  static gboolean on_message(WebKitUserContentManager* manager, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer self) noexcept;
  // Once the window has nothing else to do, the memory that the last
  // command freed goes back to the system.
  void release_memory_when_idle() noexcept;

  CommandHandler handler_;
  std::vector<Service*> services_;
  AfterNextPaint after_paint_;
  guint release_source_ = 0;
};

}  // namespace pelmora::host
