# jemalloc for the window: huge pages make the fresh memory of a comparison
# cheap, and unlike glibc's heap it hands freed memory back to the system, so
# the long-running window does not keep what a large comparison used. The
# window's main file sets the configuration through jemalloc's `malloc_conf`.
# Sanitizer and fuzz builds keep the sanitizer's allocator. (The command-line
# programs advise glibc's heap instead: jemalloc deadlocks at start-up under
# libfaketime, with which the tests run pelmora-dispatch.)
if(NOT PELMORA_SANITIZE)
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
endif()

function(link_fast_allocator target)
  if(NOT PELMORA_SANITIZE)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
  endif()
endfunction()
