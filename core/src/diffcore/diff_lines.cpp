#include "diffcore/diff_lines.h"

#include <algorithm>
#include <string_view>

namespace pelmora {
namespace {

// Above this many table cells a section is compared as two sets of texts.
constexpr uint64_t kSubsequenceCellLimit = 1'000'000;

constexpr uint8_t kInOld = 1;
constexpr uint8_t kInNew = 2;

void emit(std::vector<DiffLine>& out, LineKind kind, std::string_view text) { out.push_back(DiffLine{kind, text}); }

void mark(std::span<const uint32_t> old_ids, std::span<const uint32_t> new_ids, size_t id_count,
          std::vector<uint8_t>& presence) {
  if (presence.size() < id_count) presence.resize(id_count);
  for (const uint32_t id : old_ids) presence[id] |= kInOld;
  for (const uint32_t id : new_ids) presence[id] |= kInNew;
}

void unmark(std::span<const uint32_t> old_ids, std::span<const uint32_t> new_ids, std::vector<uint8_t>& presence) {
  for (const uint32_t id : old_ids) presence[id] = 0;
  for (const uint32_t id : new_ids) presence[id] = 0;
}

void diff_by_subsequence(InternedLines old_side, InternedLines new_side, std::vector<uint32_t>& table,
                         std::vector<DiffLine>& out) {
  const size_t n = old_side.ids.size();
  const size_t m = new_side.ids.size();

  // The walk emits equal lines at its current position as `same` before it
  // ever reads the table, so a common prefix needs no table cells.
  size_t prefix = 0;
  while (prefix < n && prefix < m && old_side.ids[prefix] == new_side.ids[prefix]) ++prefix;
  const size_t rows = n - prefix;
  const size_t cols = m - prefix;
  const uint32_t* a = old_side.ids.data() + prefix;
  const uint32_t* b = new_side.ids.data() + prefix;

  // table[i * width + j] is the length of the longest common subsequence of
  // a[i..] and b[j..]; the last row and the last column stay 0.
  const size_t width = cols + 1;
  uint32_t common = 0;
  if (rows > 0 && cols > 0) {
    if (table.size() < (rows + 1) * width) table.resize((rows + 1) * width);
    std::fill_n(table.begin() + static_cast<ptrdiff_t>(rows * width), width, 0u);
    for (size_t i = rows; i-- > 0;) {
      uint32_t* row = table.data() + i * width;
      const uint32_t* below = row + width;
      const uint32_t a_id = a[i];
      row[cols] = 0;
      // Both candidates are computed so the choice compiles to a select
      // rather than a branch that mispredicts on every other line.
      uint32_t right = 0;
      for (size_t j = cols; j-- > 0;) {
        const uint32_t diagonal = below[j + 1] + 1;
        const uint32_t skip = std::max(below[j], right);
        right = a_id == b[j] ? diagonal : skip;
        row[j] = right;
      }
    }
    common = table[0];
  }

  out.reserve(out.size() + n + m - prefix - common);
  for (size_t k = 0; k < prefix; ++k) emit(out, LineKind::same, old_side.texts[k]);
  size_t i = 0;
  size_t j = 0;
  while (i < rows && j < cols) {
    if (a[i] == b[j]) {
      emit(out, LineKind::same, old_side.texts[prefix + i]);
      ++i;
      ++j;
    } else if (table[(i + 1) * width + j] >= table[i * width + j + 1]) {
      // On a tie the older line goes first, so a replaced line reads as its
      // removal followed by the new line's addition.
      emit(out, LineKind::removed, old_side.texts[prefix + i]);
      ++i;
    } else {
      emit(out, LineKind::added, new_side.texts[prefix + j]);
      ++j;
    }
  }
  for (; i < rows; ++i) emit(out, LineKind::removed, old_side.texts[prefix + i]);
  for (; j < cols; ++j) emit(out, LineKind::added, new_side.texts[prefix + j]);
}

void diff_by_sets(InternedLines old_side, InternedLines new_side, size_t id_count, std::vector<uint8_t>& presence,
                  std::vector<DiffLine>& out) {
  mark(old_side.ids, new_side.ids, id_count, presence);
  size_t removed = 0;
  for (const uint32_t id : old_side.ids) removed += (presence[id] & kInNew) == 0;
  out.reserve(out.size() + removed + new_side.ids.size());
  for (size_t i = 0; i < old_side.ids.size(); ++i) {
    if ((presence[old_side.ids[i]] & kInNew) == 0) emit(out, LineKind::removed, old_side.texts[i]);
  }
  for (size_t j = 0; j < new_side.ids.size(); ++j) {
    const bool shared = (presence[new_side.ids[j]] & kInOld) != 0;
    emit(out, shared ? LineKind::same : LineKind::added, new_side.texts[j]);
  }
  unmark(old_side.ids, new_side.ids, presence);
}

}  // namespace

void diff_lines(InternedLines old_lines, InternedLines new_lines, size_t id_count, LineDiffScratch& scratch,
                std::vector<DiffLine>& out) {
  // The road depends on the full line counts, not on what is left after any
  // shortcut taken inside the subsequence road.
  const uint64_t cells = static_cast<uint64_t>(old_lines.ids.size()) * new_lines.ids.size();
  if (cells <= kSubsequenceCellLimit) {
    diff_by_subsequence(old_lines, new_lines, scratch.table, out);
  } else {
    diff_by_sets(old_lines, new_lines, id_count, scratch.presence, out);
  }
}

bool is_reordered(std::span<const uint32_t> old_ids, std::span<const uint32_t> new_ids, size_t id_count,
                  LineDiffScratch& scratch) {
  if (old_ids.empty() || new_ids.empty()) return false;
  std::vector<uint8_t>& presence = scratch.presence;
  mark(old_ids, new_ids, id_count, presence);
  // Walk the shared lines of both sides side by side instead of collecting
  // them: the lists match in length exactly when both run out together.
  const size_t n = old_ids.size();
  const size_t m = new_ids.size();
  size_t i = 0;
  size_t j = 0;
  bool differs = false;
  for (;;) {
    while (i < n && (presence[old_ids[i]] & kInNew) == 0) ++i;
    while (j < m && (presence[new_ids[j]] & kInOld) == 0) ++j;
    if (i == n || j == m) break;
    differs = differs || old_ids[i] != new_ids[j];
    ++i;
    ++j;
  }
  unmark(old_ids, new_ids, presence);
  return differs && i == n && j == m;
}

}  // namespace pelmora
