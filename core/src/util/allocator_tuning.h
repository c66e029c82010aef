// Process-wide allocator settings for programs that compare large exports.
#pragma once

namespace pelmora {

// Keeps large buffers (a whole export read into memory) on the heap and keeps
// freed heap memory in the process, so the texts freed after parsing are
// reused by the comparison instead of fresh pages, whose first touch is the
// dominant cost of a large comparison. Call once, at the start of main().
void keep_freed_memory_for_reuse();

}  // namespace pelmora
