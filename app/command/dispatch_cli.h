// The steps of pelmora-dispatch, which runs one command from the command
// line: `pelmora-dispatch NAME [ARGS_JSON]`.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>

#include "invoke.h"

namespace pelmora {

struct DispatchCall {
  std::string name;
  std::string args_json;  // "{}" when not given
};

// Reads `argv` (the program name first); nothing when it does not hold one or
// two arguments after the name.
std::optional<DispatchCall> read_dispatch_call(std::span<char* const> argv);

// Writes the usage line to `err` and returns the exit code of a usage error.
int print_usage(std::ostream& err);

// Prints the answer and returns the exit code: a success on `out`, exit 0;
// an error message on `err`, exit 1; a rejected call on `err`, exit 2.
int print_answer(const CommandAnswer& answer, std::ostream& out, std::ostream& err);

}  // namespace pelmora
