// Looking at text eight bytes at a time, so writers that escape a few bytes
// can copy the long runs between them in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pelmora::byte_words {

inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kHighs = 0x8080808080808080ull;

// Non-zero when some byte of `word` equals `byte`.
constexpr uint64_t holding(uint64_t word, unsigned char byte) {
  const uint64_t x = word ^ (kOnes * byte);
  return (x - kOnes) & ~x & kHighs;
}

// Non-zero when some byte of `word` is below `bound` (at most 0x80); bytes of
// 0x80 and above never count.
constexpr uint64_t holding_below(uint64_t word, unsigned char bound) { return (word - kOnes * bound) & ~word & kHighs; }

// The start of the first whole word at or after `from` for which `hits` is
// non-zero, or the start of the last, partial word: every byte before the
// position returned is known to need nothing.
template <typename Hits>
std::size_t skip_words_without(std::string_view text, std::size_t from, Hits hits) {
  while (from + 8 <= text.size()) {
    uint64_t word;
    std::memcpy(&word, text.data() + from, sizeof word);
    if (hits(word) != 0) return from;
    from += 8;
  }
  return from;
}

}  // namespace pelmora::byte_words
