#include "program_heap.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace pelmora {

#if !defined(PELMORA_SANITIZER_HEAP)
namespace {

// Only the huge pages: glibc's own thresholds stay, because keeping larger
// blocks on the heap (fewer fresh pages) lets vectors that grow step by step
// leave holes there, which costs more address space than the bound allows.
constexpr std::string_view kHeapSetting = "glibc.malloc.hugetlb=1";

}  // namespace

void use_comparison_heap(char** argv) {
  if (const char* choice = ::getenv("PELMORA_HEAP"); choice != nullptr && std::strcmp(choice, "glibc-defaults") == 0)
    return;
  const char* given = ::getenv("GLIBC_TUNABLES");
  const std::optional<std::string> before = given != nullptr ? std::optional<std::string>(given) : std::nullopt;
  if (before && before->find("glibc.malloc.hugetlb=") != std::string::npos) return;
  // The caller's own tunables are kept beside ours.
  std::string tunables(kHeapSetting);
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
