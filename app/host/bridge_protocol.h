// What travels between the page's script object and the program. Both ways a
// message is one string: the page sends a JSON object naming the call with its
// arguments as JSON text (kept as text, so their key order reaches the
// command untouched); the program answers "+" and the JSON answer, or "-" and
// the error message.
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

enum class OutcomeKind { resolved, rejected };

// One answer to the page: resolved with JSON text, or rejected with a message.
struct Outcome {
  OutcomeKind kind;
  std::string text;
};

inline Outcome resolved(std::string json) { return {OutcomeKind::resolved, std::move(json)}; }
inline Outcome rejected(std::string message) { return {OutcomeKind::rejected, std::move(message)}; }

std::string encode_outcome(const Outcome& outcome);

}  // namespace pelmora::host
