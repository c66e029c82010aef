// The records of one comparison.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "diffcore/finding.h"
#include "parse/config.h"

namespace pelmora {

enum class LineKind : uint8_t { same, added, removed };
enum class SectionStatus : uint8_t { added, removed, modified, unchanged };

std::string_view line_kind_word(LineKind kind);              // "same", "added", "removed"
std::string_view section_status_word(SectionStatus status);  // "added", "removed", "modified", "unchanged"

// The text views bytes that the DiffResult holding the line keeps alive.
struct DiffLine {
  LineKind kind = LineKind::same;
  std::string_view text;

  bool operator==(const DiffLine&) const = default;
};

struct SectionDiff {
  std::string name;
  SectionStatus status = SectionStatus::unchanged;
  std::vector<DiffLine> lines;
  uint32_t added = 0;
  uint32_t removed = 0;
  bool reordered = false;

  bool operator==(const SectionDiff&) const = default;
};

struct Counts {
  uint64_t sections_total = 0;
  uint64_t sections_changed = 0;
  uint64_t lines_added = 0;
  uint64_t lines_removed = 0;
  uint64_t findings_high = 0;
  uint64_t findings_medium = 0;
  uint64_t findings_info = 0;

  bool operator==(const Counts&) const = default;
};

struct DiffResult {
  std::string old_label;
  std::string new_label;
  ConfigFormat format = ConfigFormat::generic;
  std::vector<SectionDiff> sections;
  std::vector<Finding> findings;
  Counts counts;
  int64_t compared_at = 0;
  // What the line texts view: the owners of the two compared configurations.
  // Shared, so a copy or a moved result is valid wherever it goes.
  LineOwners old_owners;
  LineOwners new_owners;

  // Compares the records; where the line texts live does not matter.
  bool operator==(const DiffResult& other) const {
    return old_label == other.old_label && new_label == other.new_label && format == other.format &&
           sections == other.sections && findings == other.findings && counts == other.counts &&
           compared_at == other.compared_at;
  }
};

}  // namespace pelmora
