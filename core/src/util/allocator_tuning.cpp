#include "util/allocator_tuning.h"

#include <malloc.h>

namespace pelmora {

void keep_freed_memory_for_reuse() {
#if defined(__GLIBC__)
  constexpr int kLargeBuffer = 1 << 30;
  mallopt(M_MMAP_THRESHOLD, kLargeBuffer);
  mallopt(M_TRIM_THRESHOLD, kLargeBuffer);
#endif
}

}  // namespace pelmora
