#include "diffcore/text_interner.h"

#include <bit>
#include <functional>

namespace pelmora {
namespace {

// Keeping the table at most half full keeps probe runs short.
size_t slots_for(size_t count) { return std::bit_ceil(count * 2 < 16 ? size_t{16} : count * 2); }

}  // namespace

void TextInterner::reserve(size_t count) {
  texts_.reserve(count);
  if (slots_for(count) > slots_.size()) rehash(slots_for(count));
}

void TextInterner::reset(size_t count) {
  texts_.clear();
  texts_.reserve(count);
  // Only as many slots as this batch needs are cleared, so a small batch
  // after a large one stays cheap.
  slots_.assign(slots_for(count), Slot{});
}

uint32_t TextInterner::intern(std::string_view text) {
  if ((texts_.size() + 1) * 2 > slots_.size()) rehash(slots_for(texts_.size() + 1));
  const auto hash = static_cast<uint32_t>(std::hash<std::string_view>{}(text));
  const size_t mask = slots_.size() - 1;
  for (size_t index = hash & mask;; index = (index + 1) & mask) {
    Slot& slot = slots_[index];
    if (slot.id_plus_one == 0) {
      slot = {static_cast<uint32_t>(texts_.size() + 1), hash};
      texts_.push_back(text);
      return slot.id_plus_one - 1;
    }
    if (slot.hash == hash && texts_[slot.id_plus_one - 1] == text) return slot.id_plus_one - 1;
  }
}

void TextInterner::intern_all(std::span<const std::string_view> texts, std::vector<uint32_t>& ids) {
  ids.clear();
  ids.reserve(texts.size());
  for (const std::string_view text : texts) ids.push_back(intern(text));
}

void TextInterner::rehash(size_t slot_count) {
  std::vector<Slot> old_slots(slot_count);
  old_slots.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old_slots) {
    if (slot.id_plus_one == 0) continue;
    size_t index = slot.hash & mask;
    while (slots_[index].id_plus_one != 0) index = (index + 1) & mask;
    slots_[index] = slot;
  }
}

}  // namespace pelmora
