#include "util/allocator_tuning.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// A sanitizer brings its own allocator, which neither reads these settings
// nor should be made to take and free a gigabyte.
#if defined(__SANITIZE_ADDRESS__)
#define PELMORA_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELMORA_OWN_ALLOCATOR 1
#endif
#endif

namespace pelmora {

void use_huge_pages_for_the_heap() {
#if defined(__GLIBC__) && !defined(PELMORA_OWN_ALLOCATOR)
  constexpr std::size_t kReserve = std::size_t{1} << 30;
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  // Large blocks stay on the heap, and the heap never shrinks, so the
  // advised range below serves every allocation of the process.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(kReserve));
  const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Growing the heap once and freeing the block leaves it as the heap's free
  // top; only the block's header page is touched.
  // (The pointer is volatile so that the compiler keeps the pair.)
  void* volatile block = std::malloc(kReserve - kHugePage);
  std::free(block);
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
  // Without the reserve (memory limits) nothing is advised and the heap
  // simply grows as usual.
  if (end > aligned) madvise(reinterpret_cast<void*>(aligned), end - aligned, MADV_HUGEPAGE);
#endif
}

}  // namespace pelmora
