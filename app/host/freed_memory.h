// The window's allocator keeps the memory that a command frees for reuse
// while the command runs, and gives all of it back to the system once the
// command has answered.
#pragma once

namespace pelmora::host {

// Hands the allocator's unused pages back to the system. Without jemalloc
// (sanitizer builds) there is nothing to hand back and this does nothing.
void return_freed_memory() noexcept;

}  // namespace pelmora::host
