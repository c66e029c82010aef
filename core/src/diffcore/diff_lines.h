// The line diff and the reorder test of one section that both configurations
// have, over interned line ids. A comparison hands the same scratch space to
// every section, so its tables grow to the largest section once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "diffcore/diff_types.h"

namespace pelmora {

// One side of a section: its line texts and the interned id of each line,
// position for position. Equal ids mean equal texts.
struct InternedLines {
  std::span<const std::string_view> texts;
  std::span<const uint32_t> ids;
};

// Working space of diff_lines and is_reordered, kept from one call to the next.
struct LineDiffScratch {
  std::vector<uint32_t> table;  // the longest-common-subsequence table
  // Per id, whether the older and the newer side hold it. Every call clears
  // what it set, so clearing costs only the lines of the section just compared.
  std::vector<uint8_t> presence;
};

// Appends the compared lines of the section to `out`: a longest common
// subsequence while n * m <= 1,000,000, a set comparison above that.
// `id_count` bounds every id of both sides.
void diff_lines(InternedLines old_lines, InternedLines new_lines, size_t id_count, LineDiffScratch& scratch,
                std::vector<DiffLine>& out);

// Whether the lines both sides share stand in a different order.
bool is_reordered(std::span<const uint32_t> old_ids, std::span<const uint32_t> new_ids, size_t id_count,
                  LineDiffScratch& scratch);

}  // namespace pelmora
