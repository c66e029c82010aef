// The main window and its locked-down web view.
#pragma once

#include <webkit2/webkit2.h>

#include "service.h"

namespace pelmora::host {

enum class Automation {
  off,
  on,  // a WebDriver session controls the view (--automation)
};

// Creates the window with its web view, not yet shown. Closing the window ends
// the event loop.
WindowHandles create_main_window(WebKitWebContext* context, WebKitUserContentManager* content, Automation automation);

}  // namespace pelmora::host
