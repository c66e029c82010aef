/*
 * Maps section names to positions in a section list with a linear-probing table of hash and
 * position pairs, and reads the names back from the list itself. push_line finds a name, or
 * appends its section and calls add, which grows the table so it stays at most half full. Every
 * call must get the list the index was built beside.
 */
#include "parse/section_index.h"

#include <functional>
#include <utility>

namespace pelmora {
namespace {

std::uint64_t hash_name(std::string_view name) { return std::hash<std::string_view>{}(name); }

}  // namespace

std::optional<std::size_t> SectionIndex::find(const std::vector<ConfigSection>& sections, std::string_view name) const {
  // With no slots yet nothing is indexed, and the mask below needs a nonzero size.
  if (slots_.empty()) return std::nullopt;
  const std::uint64_t hash = hash_name(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const Slot& slot = slots_[i];
    // The half-full rule leaves an empty slot, so every probe ends here or on a match.
    if (slot.position == kEmpty) return std::nullopt;
    if (slot.hash == hash && sections[slot.position].name == name) return slot.position;
  }
}

void SectionIndex::add(const std::vector<ConfigSection>& sections, std::size_t position) {
  // E.g. with 64 slots and 32 used, 2*33 = 66 > 64, so the table doubles to 128 first; the very
  // first add grows 0 slots to 64.
  if (2 * (size_ + 1) > slots_.size()) grow();
  const std::uint64_t hash = hash_name(sections[position].name);
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i].position != kEmpty) i = (i + 1) & mask;
  slots_[i] = Slot{hash, position};
  ++size_;
}

void SectionIndex::grow() {
  std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots_.empty() ? 64 : 2 * slots_.size()));
  const std::size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.position == kEmpty) continue;
    std::size_t i = slot.hash & mask;
    while (slots_[i].position != kEmpty) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

std::size_t push_line(std::vector<ConfigSection>& sections, SectionIndex& index, std::string_view name) {
  if (const auto found = index.find(sections, name)) return *found;
  const std::size_t position = sections.size();
  sections.push_back(ConfigSection{std::string(name), {}});
  index.add(sections, position);
  return position;
}

std::size_t push_line(std::vector<ConfigSection>& sections, SectionIndex& index, std::string_view name,
                      std::string_view line) {
  const std::size_t position = push_line(sections, index, name);
  sections[position].lines.push_back(line);
  return position;
}

}  // namespace pelmora
