// pelmora: the dialog service, the opener service and the command handler,
// then the main window's event loop until the window is closed.
#include <cstdio>
#include <memory>

#include "application.h"
#include "command/dispatch_command.h"
#include "dialog_service.h"
#include "opener_service.h"

// Read by jemalloc at start-up; why these settings, and which allocator every
// other program uses: app/program_heap.h.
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
