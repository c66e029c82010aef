// The shell entry point of pelmora-dispatch, which runs one command from the
// command line as the window would: `pelmora-dispatch NAME [ARGS_JSON]`.
#pragma once

#include <ostream>
#include <span>

namespace pelmora {

// Runs the call that `argv` (the program name first) names, with "{}" when no
// arguments text is given, and returns the exit code: a success is printed on
// `out`, exit 0; an error message on `err`, exit 1; a rejected call or a
// wrong command line on `err`, exit 2.
int run_dispatch_shell(std::span<char* const> argv, std::ostream& out, std::ostream& err);

}  // namespace pelmora
