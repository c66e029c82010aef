// pelmora-dispatch NAME [ARGS_JSON]: runs one command as the window would and
// prints its answer, for scripts and tests.
#include <cstddef>
#include <iostream>
#include <span>

#include "dispatch_shell.h"
#include "util/allocator_tuning.h"

int main(int argc, char** argv) {
  pelmora::use_huge_pages_for_the_heap();
  return pelmora::run_dispatch_shell(std::span<char* const>(argv, static_cast<std::size_t>(argc)), std::cout,
                                     std::cerr);
}
