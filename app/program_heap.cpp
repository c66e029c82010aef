#include "program_heap.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

#if !defined(PELMORA_SANITIZER_HEAP)
namespace {

// Blocks below 32 MiB stay on the heap, and freed memory stays with the
// process until 64 MiB lie free at the heap's top, so a comparison reuses the
// pages it has touched instead of mapping and touching fresh ones.
constexpr std::string_view kReusingHeap =
    "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432:glibc.malloc.trim_threshold=67108864";
// Under a memory limit, glibc's own placement: vectors that grow step by step
// on the heap leave holes there, which costs up to a sixth more address space,
// while blocks of their own are returned as soon as they are freed.
constexpr std::string_view kSparingHeap = "glibc.malloc.hugetlb=1";

bool has_limit(int resource) {
  rlimit limit{};
  return ::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

}  // namespace

void use_comparison_heap(char** argv) {
  if (const char* choice = ::getenv("PELMORA_HEAP"); choice != nullptr && std::strcmp(choice, "glibc-defaults") == 0)
    return;
  const char* given = ::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> before = given != nullptr ? std::optional<std::string>(given) : std::nullopt;
  if (before && before->find("glibc.malloc.hugetlb=") != std::string::npos) return;
  // The caller's own tunables are kept beside ours.
  std::string tunables(has_limit(RLIMIT_AS) || has_limit(RLIMIT_DATA) ? kSparingHeap : kReusingHeap);
  if (before && !before->empty()) tunables += ":" + *before;
  if (::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) return;
  ::execv("/proc/self/exe", argv);
  // Not started again: the program runs on with the heap it has.
  if (before) {
    ::setenv("GLIBC_TUNABLES", before->c_str(), 1);
  } else {
    ::unsetenv("GLIBC_TUNABLES");
  }
}
#else
// The sanitizer's allocator reads none of glibc's settings.
void use_comparison_heap(char** /*argv*/) {}
#endif

}  // namespace pelmora
