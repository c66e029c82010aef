// The application builder: the services and the command handler are
// registered first, then run() opens the main window and runs the event loop.
#pragma once

#include <memory>
#include <vector>

#include "script_bridge.h"
#include "service.h"
#include "util/result.h"

namespace pelmora::host {

class Application {
 public:
  // Services are initialised, and their page scripts added, in this order.
  void register_service(std::unique_ptr<Service> service);
  // Every command call of the page goes to the handler; run() without one is
  // a bug of the program and ends it.
  void set_command_handler(CommandHandler handler);

  // Returns when the main window has been closed, or with an error when the
  // window cannot be opened at all (bad command line, no display).
  Result<void> run(int argc, char** argv);

 private:
  std::vector<std::unique_ptr<Service>> services_;
  CommandHandler handler_ = nullptr;
};

}  // namespace pelmora::host
