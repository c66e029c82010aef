# jemalloc for the window; why, and which allocator every other program uses:
# app/program_heap.h. The window's main file sets jemalloc's `malloc_conf`.
# Sanitizer and fuzz builds keep the sanitizer's allocator.
if(NOT PELMORA_SANITIZE)
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
endif()

function(link_fast_allocator target)
  if(NOT PELMORA_SANITIZE)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
  endif()
endfunction()
