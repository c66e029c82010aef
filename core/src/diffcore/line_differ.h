// The line diff and reorder test of one section over interned line ids. One
// differ serves every section of a comparison and reuses its scratch space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "diffcore/diff_types.h"

namespace pelmora {

// One side of a section: its line texts and the interned id of each line,
// position for position. Equal ids mean equal texts.
struct InternedLines {
  std::span<const std::string> texts;
  std::span<const uint32_t> ids;
};

class LineDiffer {
 public:
  // Appends the compared lines of the section to `out`. `id_count` bounds
  // every id of both sides.
  void diff(InternedLines old_side, InternedLines new_side, size_t id_count, std::vector<DiffLine>& out);

  // Whether the lines both sides share stand in a different order.
  bool is_reordered(std::span<const uint32_t> old_ids, std::span<const uint32_t> new_ids, size_t id_count);

 private:
  void diff_by_subsequence(InternedLines old_side, InternedLines new_side, std::vector<DiffLine>& out);
  void diff_by_sets(InternedLines old_side, InternedLines new_side, size_t id_count, std::vector<DiffLine>& out);

  // Flags the ids present on each side; cleared again after every use, so
  // clearing costs only the lines of the section just compared.
  void mark(std::span<const uint32_t> old_ids, std::span<const uint32_t> new_ids, size_t id_count);
  void unmark(std::span<const uint32_t> old_ids, std::span<const uint32_t> new_ids);

  std::vector<uint32_t> table_;
  std::vector<uint8_t> presence_;
};

}  // namespace pelmora
