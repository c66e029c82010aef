// Gives each distinct text a small integer id, so a comparison hashes every
// line once and then compares integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

class TextInterner {
 public:
  // Room for `count` distinct texts without growing.
  void reserve(size_t count);

  // Forgets every text and makes room for `count` new ones, reusing the
  // memory already held; later ids count from 0 again.
  void reset(size_t count);

  // The id of `text`: ids count up from 0 in order of first sight, and equal
  // texts (same bytes) share one id. The interner keeps a view of `text`, so
  // the text must outlive it.
  uint32_t intern(std::string_view text);

  // Replaces `ids` with the id of each of `texts`, position for position.
  void intern_all(std::span<const std::string_view> texts, std::vector<uint32_t>& ids);

  // The number of distinct texts seen; every id is below it.
  size_t size() const { return texts_.size(); }

 private:
  // Open addressing with linear probing; the low hash bits pick the slot and
  // also reject most unequal texts before their bytes are compared.
  struct Slot {
    uint32_t id_plus_one = 0;  // 0 marks an empty slot
    uint32_t hash = 0;
  };

  void rehash(size_t slot_count);

  std::vector<Slot> slots_;
  std::vector<std::string_view> texts_;
};

}  // namespace pelmora
