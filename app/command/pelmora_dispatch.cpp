// pelmora-dispatch NAME [ARGS_JSON]: runs one command as the window would and
// prints its answer, for scripts and tests.
#include <iostream>
#include <span>

#include "dispatch_cli.h"
#include "invoke.h"
#include "util/allocator_tuning.h"

int main(int argc, char** argv) {
  pelmora::keep_freed_memory_for_reuse();
  const auto call = pelmora::read_dispatch_call(std::span<char* const>(argv, static_cast<std::size_t>(argc)));
  if (!call) return pelmora::print_usage(std::cerr);
  const pelmora::CommandAnswer answer = pelmora::invoke_command(call->name, call->args_json);
  return pelmora::print_answer(answer, std::cout, std::cerr);
}
