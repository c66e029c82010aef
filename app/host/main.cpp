// pelmora: the dialog service, the opener service and the command handler,
// then the main window's event loop until the window is closed.
#include <cstdio>
#include <memory>

#include "application.h"
#include "command/dispatch_command.h"
#include "dialog_service.h"
#include "opener_service.h"

// Read by jemalloc at start-up (sanitizer builds keep their own allocator).
// A comparison touches tens of megabytes of fresh memory, which huge pages
// make cheap. Memory freed during a command is kept for reuse (handing each
// block back at once cost a comparison as much as the comparison itself),
// and the script bridge hands all of it back once the command has answered,
// since the window lives on. The window's few threads share one arena.
extern "C" {
const char* malloc_conf =
    "thp:always,metadata_thp:disabled,narenas:1,dirty_decay_ms:-1,muzzy_decay_ms:-1,oversize_threshold:0";
}

int main(int argc, char** argv) {
  pelmora::host::Application app;
  app.register_service(std::make_unique<pelmora::host::DialogService>());
  app.register_service(std::make_unique<pelmora::host::OpenerService>());
  app.set_command_handler(&pelmora::dispatch_command);
  if (pelmora::Result<void> ran = app.run(argc, argv); !ran) {
    std::fprintf(stderr, "error while running Pelmora: %s\n", ran.error().message.c_str());
    return 101;
  }
  return 0;
}
