// The end of the program when it finds itself broken. A broken rule of the
// program's own (never bad input, a full disk or a missing file: those are
// errors returned to the caller) stops it in every build type, with one line
// on standard error, rather than going on with a value that does not exist.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace pelmora {

[[noreturn]] inline void internal_error(std::string_view what) {
  std::fprintf(stderr, "pelmora: internal error: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

}  // namespace pelmora
