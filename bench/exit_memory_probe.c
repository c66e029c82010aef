/* Preloaded by bench/heap-memory.sh: as the program exits, appends its memory
 * lines from /proc/self/status (VmPeak, VmData, RssAnon) to the file that
 * PELMORA_EXIT_MEMORY names. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

__attribute__((destructor)) static void report_memory_at_exit(void) {
  const char* out_path = getenv("PELMORA_EXIT_MEMORY");
  if (out_path == NULL) return;
  FILE* status = fopen("/proc/self/status", "r");
  FILE* out = fopen(out_path, "a");
  char line[256];
  while (status != NULL && out != NULL && fgets(line, sizeof line, status) != NULL) {
    if (strncmp(line, "VmPeak:", 7) == 0 || strncmp(line, "VmData:", 7) == 0 || strncmp(line, "RssAnon:", 8) == 0)
      fputs(line, out);
  }
  if (status != NULL) fclose(status);
  if (out != NULL) fclose(out);
}
