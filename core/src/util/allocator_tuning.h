// Process-wide allocator settings for programs that compare large exports.
#pragma once

namespace pelmora {

// Keeps every block on the heap and keeps freed heap memory in the process,
// and reserves a large heap up front whose pages the kernel hands out as
// 2 MiB huge pages: the first touch of fresh 4 KiB pages is otherwise the
// dominant cost of a large comparison. Only touched memory counts against
// the process. For short-lived programs; call once, at the start of main().
void use_huge_pages_for_the_heap();

}  // namespace pelmora
