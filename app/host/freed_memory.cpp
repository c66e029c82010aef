#include "freed_memory.h"

#include <cstddef>

// jemalloc's control interface, declared weak so that a build with another
// allocator links too; linked with jemalloc, the window configures it in
// main.cpp.
extern "C" int mallctl(const char* name, void* oldp, std::size_t* oldlenp, void* newp, std::size_t newlen)
    __attribute__((weak));

namespace pelmora::host {

void return_freed_memory() noexcept {
  if (mallctl == nullptr) return;
  // 4096 is MALLCTL_ARENAS_ALL: every arena at once.
  (void)mallctl("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

}  // namespace pelmora::host
