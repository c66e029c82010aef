// What the page's script object sends the program: one string holding a JSON
// object that names the call, with its arguments as JSON text. The text is
// passed on as it came: the command handler matches the name first and only
// then reads the arguments, as it does for pelmora-dispatch. The program
// answers with the JSON answer text, or fails the call with the error message.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace pelmora::host {

enum class CallTarget {
  command,  // one of the program's commands
  service,  // a framework service: name is "<service>.<operation>"
};

struct BridgeCall {
  CallTarget target;
  std::string name;
  std::string args_json;
};

Result<BridgeCall> parse_bridge_message(std::string_view message);

}  // namespace pelmora::host
