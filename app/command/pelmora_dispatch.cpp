// pelmora-dispatch NAME [ARGS_JSON]: runs one command as the window would and
// prints its answer, for scripts and tests.
#include <cstddef>
#include <iostream>
#include <span>

#include "dispatch_shell.h"

// Read by jemalloc at start-up (sanitizer builds keep their own allocator).
// A comparison touches tens of megabytes of fresh memory; handing it out as
// 2 MiB huge pages instead of 4 KiB pages saves most of the time. The process
// ends right after its command, so freed memory, the largest blocks included,
// is kept for reuse instead of being returned to the system.
extern "C" {
const char* malloc_conf = "thp:always,metadata_thp:always,dirty_decay_ms:-1,muzzy_decay_ms:-1,oversize_threshold:0";
}

int main(int argc, char** argv) {
  return pelmora::run_dispatch_shell(std::span<char* const>(argv, static_cast<std::size_t>(argc)), std::cout,
                                     std::cerr);
}
