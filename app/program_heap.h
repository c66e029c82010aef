// Which allocator each program uses, and why. This is the one place that says
// so; the build files and the programs' main files only point here.
//
// Comparing large exports touches tens of megabytes of fresh memory within a
// fraction of a second. The first touch of each 4 KiB page (a page fault) was
// the dominant cost of a large comparison; 2 MiB transparent huge pages make
// it about 500 times rarer. The kernel hands out huge pages only for memory
// that asks for them (the usual "madvise" setting), so each program decides:
//
// - pelmora (the window, app/host/main.cpp): jemalloc, linked through
//   cmake/fast_allocator.cmake, configured by `malloc_conf` in main.cpp:
//   "thp:always" (huge pages for its own memory), "metadata_thp:disabled"
//   (its bookkeeping stays small), "narenas:1" (the window's few threads
//   share one arena), "dirty_decay_ms:-1,muzzy_decay_ms:-1" and
//   "oversize_threshold:0" (memory freed during a command, large blocks
//   included, is kept for reuse: handing each block back at once cost a
//   comparison as much as the comparison itself). The window lives on after a
//   comparison, so the script bridge hands all of it back once the command
//   has answered (app/host/freed_memory.h).
// - pelmora-dispatch, the phase rounds of pelmora-bench and pelmora-parse-diff
//   (short-lived, one comparison each): glibc's allocator, with its own huge
//   page support switched on through use_comparison_heap() below. jemalloc is
//   no choice here: it deadlocks at start-up under libfaketime, with which the
//   tests run pelmora-dispatch.
// - pelmora-genconfig, the benchmarks of pelmora-bench and every test: glibc's
//   defaults.
// - Sanitizer and fuzz builds (PELMORA_SANITIZE): the sanitizer's allocator in
//   every program; neither jemalloc nor the glibc setting is used.
//
// The glibc setting reserves nothing ahead: private memory follows the work.
// Without a memory limit, freed blocks stay with the process for reuse (the
// work's own high-water mark, nothing more); under an address-space or data
// limit (ulimit -v, ulimit -d) glibc places and returns blocks as with its
// defaults, so a limit that the defaults pass is passed too.
// `bench/heap-memory.sh` checks these bounds.
#pragma once

namespace pelmora {

// Makes glibc ask for huge pages for its heap and its large blocks
// (glibc.malloc.hugetlb=1) and, unless the process runs under a memory limit,
// keep blocks below 32 MiB on the heap and freed memory for reuse. glibc reads
// this setting only at start-up, so the first call starts the program again,
// with the same arguments and the setting added to GLIBC_TUNABLES; in the
// restarted program (or when the setting cannot be applied) it returns at
// once. Call first thing in main().
//
// PELMORA_HEAP=glibc-defaults leaves glibc as it is, for measuring the two
// side by side; a GLIBC_TUNABLES that already names glibc.malloc.hugetlb is
// the caller's own choice and is left as it is too.
void use_comparison_heap(char** argv);

}  // namespace pelmora
