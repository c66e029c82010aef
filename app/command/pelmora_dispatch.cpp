// pelmora-dispatch NAME [ARGS_JSON]: runs one command as the window would and
// prints its answer, for scripts and tests.
#include <cstddef>
#include <iostream>
#include <span>

#include "dispatch_shell.h"
#include "program_heap.h"

int main(int argc, char** argv) {
  pelmora::use_comparison_heap(argv);
  return pelmora::run_dispatch_shell(std::span<char* const>(argv, static_cast<std::size_t>(argc)), std::cout,
                                     std::cerr);
}
