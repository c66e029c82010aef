// White space over UTF-8 without decoding whole texts: ASCII bytes are tested
// directly, and only a byte of 0x80 or above is matched against the few
// multi-byte encodings in the White_Space set.
#include "util/text.h"

#include <cstddef>

namespace pelmora {
namespace {

constexpr bool is_ascii_white_space(unsigned char byte) { return byte == ' ' || (byte >= 0x09 && byte <= 0x0D); }

// Byte length of the multi-byte white-space character that starts at `pos`
// (whose byte is 0x80 or above), or 0. Bytes that are no well-formed encoding
// of a listed code point are never white space.
std::size_t multi_byte_white_space_length_at(std::string_view text, std::size_t pos) {
  const auto first = static_cast<unsigned char>(text[pos]);
  const std::size_t left = text.size() - pos;
  if (left < 2) return 0;
  const auto second = static_cast<unsigned char>(text[pos + 1]);
  if (first == 0xC2) return (second == 0x85 || second == 0xA0) ? 2 : 0;  // U+0085, U+00A0
  if (left < 3) return 0;
  const auto third = static_cast<unsigned char>(text[pos + 2]);
  bool matches = false;
  switch (first) {
    case 0xE1:  // U+1680
      matches = second == 0x9A && third == 0x80;
      break;
    case 0xE2:  // U+2000..U+200A, U+2028, U+2029, U+202F; U+205F
      matches =
          (second == 0x80 && ((third >= 0x80 && third <= 0x8A) || third == 0xA8 || third == 0xA9 || third == 0xAF)) ||
          (second == 0x81 && third == 0x9F);
      break;
    case 0xE3:  // U+3000
      matches = second == 0x80 && third == 0x80;
      break;
    default:
      break;
  }
  return matches ? 3 : 0;
}

// Byte length of the white-space character that starts at `pos`, or 0. Kept
// small so that it is inlined: nearly every byte read is ASCII.
inline std::size_t white_space_length_at(std::string_view text, std::size_t pos) {
  const auto first = static_cast<unsigned char>(text[pos]);
  if (first < 0x80) return is_ascii_white_space(first) ? 1 : 0;
  return multi_byte_white_space_length_at(text, pos);
}

// Byte length of the white-space character that ends just before `end`, or 0.
// Lead bytes are never continuation bytes, so matching backwards finds the same
// characters as reading forwards.
std::size_t white_space_length_before(std::string_view text, std::size_t end) {
  const auto last = static_cast<unsigned char>(text[end - 1]);
  if (last < 0x80) return is_ascii_white_space(last) ? 1 : 0;
  if (end >= 2 && static_cast<unsigned char>(text[end - 2]) == 0xC2) return (last == 0x85 || last == 0xA0) ? 2 : 0;
  if (end >= 3 && multi_byte_white_space_length_at(text, end - 3) == 3) return 3;
  return 0;
}

}  // namespace

std::string_view trim_start(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = white_space_length_at(text, pos);
    if (length == 0) break;
    pos += length;
  }
  return text.substr(pos);
}

std::string_view trim_end(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t length = white_space_length_before(text, end);
    if (length == 0) break;
    end -= length;
  }
  return text.substr(0, end);
}

std::string_view trim(std::string_view text) { return trim_end(trim_start(text)); }

std::size_t leading_words(std::string_view text, std::span<std::string_view> words) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (count < words.size()) {
    while (pos < text.size()) {
      const std::size_t length = white_space_length_at(text, pos);
      if (length == 0) break;
      pos += length;
    }
    if (pos == text.size()) break;
    const std::size_t word_start = pos;
    while (pos < text.size() && white_space_length_at(text, pos) == 0) ++pos;
    words[count++] = text.substr(word_start, pos - word_start);
  }
  return count;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  // A select rather than a branch, which the compiler turns into vector code.
  for (char& byte : lower) byte = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
  return lower;
}

}  // namespace pelmora
