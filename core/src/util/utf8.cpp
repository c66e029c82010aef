#include "util/utf8.h"

#include <cstdint>
#include <cstring>

namespace pelmora {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// What stands at the start of some bytes: a well-formed sequence of `length`
// bytes, or an ill-formed part of `length` bytes (the longest prefix that could
// still have begun a well-formed sequence, at least one byte).
struct Sequence {
  std::size_t length;
  bool well_formed;
};

// The well-formed byte sequences of the Unicode standard (table 3-7): the lead
// byte fixes the length and narrows the range of the second byte, which is
// how overlong forms, surrogates and values above U+10FFFF are shut out.
Sequence scan_sequence(const unsigned char* bytes, std::size_t available) {
  const unsigned char lead = bytes[0];
  if (lead < 0x80) return {1, true};
  std::size_t trailing;
  unsigned char second_low = 0x80;
  unsigned char second_high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    trailing = 1;
  } else if (lead == 0xE0) {
    trailing = 2;
    second_low = 0xA0;  // below would be overlong
  } else if (lead == 0xED) {
    trailing = 2;
    second_high = 0x9F;  // above would be a surrogate
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    trailing = 2;
  } else if (lead == 0xF0) {
    trailing = 3;
    second_low = 0x90;  // below would be overlong
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    trailing = 3;
  } else if (lead == 0xF4) {
    trailing = 3;
    second_high = 0x8F;  // above would pass U+10FFFF
  } else {
    return {1, false};  // a continuation byte, C0, C1 or F5..FF
  }
  if (available < 2 || bytes[1] < second_low || bytes[1] > second_high) return {1, false};
  for (std::size_t i = 2; i <= trailing; ++i) {
    if (i >= available || (bytes[i] & 0xC0) != 0x80) return {i, false};
  }
  return {trailing + 1, true};
}

bool has_high_bit(const unsigned char* bytes) {
  uint64_t first;
  uint64_t second;
  std::memcpy(&first, bytes, sizeof first);
  std::memcpy(&second, bytes + sizeof first, sizeof second);
  return ((first | second) & 0x8080808080808080ULL) != 0;
}

// Steps over ASCII: sixteen bytes at a time while it can, then byte by byte.
const unsigned char* skip_ascii(const unsigned char* at, const unsigned char* end) {
  while (end - at >= 16 && !has_high_bit(at)) at += 16;
  while (at < end && *at < 0x80) ++at;
  return at;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = at + bytes.size();
  while (at < end) {
    at = skip_ascii(at, end);
    if (at == end) break;
    const Sequence sequence = scan_sequence(at, static_cast<std::size_t>(end - at));
    if (!sequence.well_formed) return false;
    at += sequence.length;
  }
  return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* end = begin + bytes.size();
  const auto* run_start = begin;
  const auto* at = begin;
  while (at < end) {
    at = skip_ascii(at, end);
    if (at == end) break;
    const Sequence sequence = scan_sequence(at, static_cast<std::size_t>(end - at));
    if (!sequence.well_formed) {
      text.append(reinterpret_cast<const char*>(run_start), static_cast<std::size_t>(at - run_start));
      text += kReplacementCharacter;
      run_start = at + sequence.length;
    }
    at += sequence.length;
  }
  text.append(reinterpret_cast<const char*>(run_start), static_cast<std::size_t>(end - run_start));
  return text;
}

void append_utf8(char32_t code_point, std::string& out) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    const char bytes[] = {static_cast<char>(0xC0 | (code_point >> 6)), static_cast<char>(0x80 | (code_point & 0x3F))};
    out.append(bytes, sizeof bytes);
  } else if (code_point < 0x10000) {
    const char bytes[] = {static_cast<char>(0xE0 | (code_point >> 12)),
                          static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)),
                          static_cast<char>(0x80 | (code_point & 0x3F))};
    out.append(bytes, sizeof bytes);
  } else {
    const char bytes[] = {
        static_cast<char>(0xF0 | (code_point >> 18)), static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)),
        static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)), static_cast<char>(0x80 | (code_point & 0x3F))};
    out.append(bytes, sizeof bytes);
  }
}

}  // namespace pelmora
