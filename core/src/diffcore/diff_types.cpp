/*
 * Turns each line kind and section status into its lower-case word; a value outside the named
 * enumerators falls through the switch.
 */
#include "diffcore/diff_types.h"

namespace pelmora {

std::string_view line_kind_word(LineKind kind) {
  switch (kind) {
    case LineKind::same:
      return "same";
    case LineKind::added:
      return "added";
    case LineKind::removed:
      return "removed";
  }
  // Reached only by a value outside the three enumerators; it reads as "same".
  return "same";
}

std::string_view section_status_word(SectionStatus status) {
  switch (status) {
    case SectionStatus::added:
      return "added";
    case SectionStatus::removed:
      return "removed";
    case SectionStatus::modified:
      return "modified";
    case SectionStatus::unchanged:
      return "unchanged";
  }
  return "unchanged";
}

}  // namespace pelmora
