// A framework service the page reaches through the script object: the dialog
// service and the opener service are the two the program registers.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

#include "command/command_answer.h"

namespace pelmora::host {

struct WindowHandles {
  GtkWindow* window;
  WebKitWebView* view;
};

// Takes exactly one answer; it may be called later, from the event loop.
using Respond = std::function<void(CommandAnswer)>;

class Service {
 public:
  virtual ~Service() = default;

  // The name under which the page finds the service: __PELMORA__.<name>.
  virtual std::string_view name() const = 0;

  // A script expression `(pelmora, call) => { ... }` run before the page's own
  // scripts; it attaches the service's interface to the global object, and
  // call(operation, args) returns a promise of the native answer.
  virtual std::string_view page_script() const = 0;

  // Hooks the service into the main window once it exists.
  virtual void attach(const WindowHandles& handles) = 0;

  // Runs one operation; `args` is the JSON object the page passed. An
  // operation outside the window's grants is refused through `respond`.
  virtual void call(std::string_view operation, const nlohmann::json& args, Respond respond) = 0;
};

}  // namespace pelmora::host
