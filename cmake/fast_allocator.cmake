# jemalloc for the programs that compare large exports: its huge pages make
# the fresh memory of a comparison cheap. Each program's main file sets the
# configuration through jemalloc's `malloc_conf` symbol. Sanitizer and fuzz
# builds keep the sanitizer's allocator.
if(NOT PELMORA_SANITIZE)
  pkg_check_modules(JEMALLOC REQUIRED IMPORTED_TARGET jemalloc)
endif()

function(link_fast_allocator target)
  if(NOT PELMORA_SANITIZE)
    target_link_libraries(${target} PRIVATE PkgConfig::JEMALLOC)
  endif()
endfunction()
