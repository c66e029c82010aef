// Reads two exports, parses and compares them, and prints the counts: the
// comparison alone, without reports, for timing against other diff tools.
#include <cstdio>
#include <string>
#include <utility>

#include "diffcore/diff_configs.h"
#include "parse/parse_config.h"
#include "program_heap.h"
#include "util/file_ops.h"

// Exits 2 on a usage error and 1 when either input cannot be read, the same codes
// pelmora-genconfig uses.
int main(int argc, char** argv) {
  // Called first, before any reading or parsing, with the same call the phase round makes, so the
  // comparison runs on the heap of pelmora-dispatch and costs what it costs there.
  pelmora::use_comparison_heap(argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: pelmora-parse-diff OLD NEW\n");
    return 2;
  }
  auto old_text = pelmora::read_file_text(argv[1]);
  auto new_text = pelmora::read_file_text(argv[2]);
  if (!old_text || !new_text) {
    std::fprintf(stderr, "cannot read the inputs\n");
    return 1;
  }
  // Each text is moved into its parse and each parsed configuration is moved into the comparison,
  // so the file bytes are not copied; the two paths serve as the labels.
  const auto result = pelmora::diff_configs(pelmora::parse_config(std::move(old_text).value()),
                                            pelmora::parse_config(std::move(new_text).value()), argv[1], argv[2]);
  // Only the counts are printed; the info findings are left out.
  std::printf("sections %llu changed %llu +%llu -%llu high %llu medium %llu\n",
              static_cast<unsigned long long>(result.counts.sections_total),
              static_cast<unsigned long long>(result.counts.sections_changed),
              static_cast<unsigned long long>(result.counts.lines_added),
              static_cast<unsigned long long>(result.counts.lines_removed),
              static_cast<unsigned long long>(result.counts.findings_high),
              static_cast<unsigned long long>(result.counts.findings_medium));
  return 0;
}
