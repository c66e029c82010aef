/*
 * Checks is_valid_utf8, to_utf8_lossy and append_utf8 three ways: hand-written edge cases, an
 * exhaustive pass over every code point, and a comparison with a simple reference on 50000 random
 * inputs. The reference finds each sequence's length from its lead byte and rebuilds the value. It
 * judges that value by range, shortest form and surrogates. reference_lossy then replaces each
 * maximal ill-formed part with one U+FFFD, as the lossy cases expect.
 */
#include "util/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace pelmora {
namespace {

using namespace std::string_literals;

struct ValidityCase {
  const char* desc;
  std::string bytes;
  bool valid;
};

// Valid cases sit at each length boundary and on either side of the surrogates. Invalid ones cover
// lone continuations, overlong forms, surrogates, values past U+10FFFF, impossible lead bytes and
// truncation. A bad byte after 16 or more ASCII bytes checks that scanning ASCII in blocks does
// not skip past it.
const ValidityCase kValidityCases[] = {
    {"empty", "", true},
    {"NUL byte", "\0"s, true},
    {"U+007F, last one-byte", "\x7F", true},
    {"U+0080, first two-byte", "\xC2\x80", true},
    {"U+07FF, last two-byte", "\xDF\xBF", true},
    {"U+0800, first three-byte", "\xE0\xA0\x80", true},
    {"U+D7FF, below the surrogates", "\xED\x9F\xBF", true},
    {"U+E000, above the surrogates", "\xEE\x80\x80", true},
    {"U+FEFF, byte-order mark", "\xEF\xBB\xBF", true},
    {"U+FFFF, last three-byte", "\xEF\xBF\xBF", true},
    {"U+10000, first four-byte", "\xF0\x90\x80\x80", true},
    {"U+10FFFF, last code point", "\xF4\x8F\xBF\xBF", true},
    {"mixed scripts", "sw-01 \xD0\xBA\xE4\xBA\xA4\xF0\x9F\x98\x80", true},

    {"lone continuation 80", "\x80", false},
    {"lone continuation BF", "\xBF", false},
    {"overlong NUL C0 80", "\xC0\x80", false},
    {"overlong C1 BF", "\xC1\xBF", false},
    {"overlong three-byte E0 80 80", "\xE0\x80\x80", false},
    {"overlong three-byte E0 9F BF (U+07FF)", "\xE0\x9F\xBF", false},
    {"overlong four-byte F0 80 80 80", "\xF0\x80\x80\x80", false},
    {"overlong four-byte F0 8F BF BF (U+FFFF)", "\xF0\x8F\xBF\xBF", false},
    {"surrogate U+D800", "\xED\xA0\x80", false},
    {"surrogate U+DFFF", "\xED\xBF\xBF", false},
    {"surrogate pair encoded as two", "\xED\xA0\xBD\xED\xB8\x80", false},
    {"U+110000", "\xF4\x90\x80\x80", false},
    {"lead F5", "\xF5\x80\x80\x80", false},
    {"five-byte form", "\xF8\x88\x80\x80\x80", false},
    {"byte FE", "\xFE", false},
    {"byte FF", "\xFF", false},
    {"truncated two-byte", "\xC2", false},
    {"truncated three-byte", "\xE0\xA0", false},
    {"truncated four-byte", "\xF0\x90\x80", false},
    {"two-byte lead before ASCII",
     "\xC2"
     "A",
     false},
    {"three-byte cut by ASCII",
     "\xE2\x82"
     "a",
     false},
    {"four-byte with an extra continuation", "\xF0\x90\x80\x80\x80", false},
    {"bad byte right after 16 ASCII bytes", "0123456789abcdef\x80", false},
    {"bad byte inside the second block of 16",
     "0123456789abcdef0123456\xFF"
     "89abcdef",
     false},
    {"truncated at the end of 31 ASCII bytes", "0123456789abcdef0123456789abcde\xE2", false},
    {"valid after 16 ASCII bytes", "0123456789abcdef\xC3\xA9", true},
};

TEST(Utf8Test, ValidatesSequencesByTheUnicodeTable) {
  for (const auto& c : kValidityCases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.desc;
}

struct LossyCase {
  const char* desc;
  std::string bytes;
  std::string text;
};

// A cut but otherwise valid prefix is one maximal part and gives one replacement. An overlong or
// surrogate sequence is never a valid prefix, so each of its bytes gives its own.
const LossyCase kLossyCases[] = {
    {"valid text is kept", "a\xC3\xA9z", "a\xC3\xA9z"},
    {"lone continuation", "a\x80z", "a\xEF\xBF\xBDz"},
    {"truncated four-byte is one maximal part", "\xF0\x90\x80z", "\xEF\xBF\xBDz"},
    {"overlong two bytes give two replacements", "\xC0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"surrogate gives three replacements", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"truncated at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD"},
    // The worked example of the Unicode standard (U+FFFD substitution of maximal subparts).
    {"unicode example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     "a\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
     "b\xEF\xBF\xBD"
     "c\xEF\xBF\xBD\xEF\xBF\xBD"
     "d"},
};

TEST(Utf8Test, LossyReplacesEachMaximalIllFormedPart) {
  for (const auto& c : kLossyCases) EXPECT_EQ(to_utf8_lossy(c.bytes), c.text) << c.desc;
}

// ---- a deliberately naive reference: decode by the lead byte's bit pattern,
// then judge the decoded value ----

std::size_t reference_length(unsigned char lead) {
  // 110xxxxx gives 2, 1110xxxx gives 3 and 11110xxx gives 4; a continuation byte or any lead from
  // F8 up gives 0. For example 0xE2 >> 4 is 0xE, so the length is 3.
  if (lead < 0x80) return 1;
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 0;
}

bool reference_well_formed(std::string_view sequence) {
  const std::size_t length = reference_length(static_cast<unsigned char>(sequence[0]));
  // A sequence shorter than its lead byte calls for, as at the end of the input, is ill-formed.
  if (length == 0 || sequence.size() != length) return false;
  // kLeadMask keeps the value bits of the lead byte for each length, and kSmallest is the least
  // value that length may carry, so anything below it is overlong. C0 80 decodes to 0, which is
  // under 0x80, and is refused.
  static constexpr uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  uint32_t value = static_cast<unsigned char>(sequence[0]) & kLeadMask[length];
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(sequence[i]);
    if ((byte & 0xC0) != 0x80) return false;
    value = (value << 6) | (byte & 0x3F);
  }
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  return value >= kSmallest[length] && value <= 0x10FFFF && !surrogate;
}

bool reference_valid(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = reference_length(static_cast<unsigned char>(bytes[i]));
    // substr stops at the end of the input, so a cut final sequence reaches reference_well_formed
    // short and fails its size check.
    if (length == 0 || !reference_well_formed(bytes.substr(i, length))) return false;
    i += length;
  }
  return true;
}

// A prefix can still begin a well-formed sequence when padding it with the
// smallest or the largest continuation bytes gives one (the code points sharing
// a prefix form one aligned block, which no boundary of the valid set splits
// with both its ends outside).
bool reference_starts_sequence(std::string_view prefix, std::size_t length) {
  // For E0 80, both paddings decode below 0x800, so the prefix starts nothing. For E0 A0, padding
  // with 80 decodes to exactly 0x800, so it does.
  for (const char pad : {'\x80', '\xBF'}) {
    std::string padded(prefix);
    padded.resize(length, pad);
    if (reference_well_formed(padded)) return true;
  }
  return false;
}

std::string reference_lossy(std::string_view bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = reference_length(static_cast<unsigned char>(bytes[i]));
    if (length != 0 && reference_well_formed(bytes.substr(i, length))) {
      text += bytes.substr(i, length);
      i += length;
      continue;
    }
    // part becomes the longest prefix, from two bytes to one short of the full length, that could
    // still start a sequence; if none can, only the first byte is used. For F0 90 80 then z,
    // prefixes of two and three bytes both pass, so three bytes give one replacement and z
    // follows.
    std::size_t part = 1;
    for (std::size_t k = 2; length != 0 && k < length && i + k <= bytes.size(); ++k) {
      if (reference_starts_sequence(bytes.substr(i, k), length)) part = k;
    }
    text += "\xEF\xBF\xBD";
    i += part;
  }
  return text;
}

std::string encode(uint32_t cp) {
  std::string out;
  append_utf8(cp, out);
  return out;
}

// Text-like input: ASCII runs long enough to take the fast path,
// encoded code points near the boundaries, and bytes that often break things.
std::string random_input(std::mt19937& random) {
  static constexpr unsigned char kTrickyBytes[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0,
                                                   0xE1, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xF8, 0xFE, 0xFF};
  static constexpr uint32_t kBoundaries[] = {0x7F,   0x80,   0x7FF,   0x800,    0xD7FF, 0xE000,
                                             0xFFFD, 0xFFFF, 0x10000, 0x10FFFF, 0xFEFF};
  std::string bytes;
  // Half of the inputs are built from well-formed chunks only.
  const int kinds = std::uniform_int_distribution<int>(0, 1)(random) == 0 ? 2 : 5;
  const int chunks = std::uniform_int_distribution<int>(0, 12)(random);
  for (int i = 0; i < chunks; ++i) {
    switch (std::uniform_int_distribution<int>(0, kinds)(random)) {
      case 0:
        bytes.append(std::uniform_int_distribution<std::size_t>(0, 40)(random), 'x');
        break;
      case 1: {
        uint32_t cp = std::uniform_int_distribution<uint32_t>(0, 0x10FFFF)(random);
        // Moving a surrogate down by 0x800 lands it between D000 and D7FF, so the chunk stays
        // well-formed.
        if (cp >= 0xD800 && cp <= 0xDFFF) cp -= 0x800;
        bytes += encode(cp);
        break;
      }
      case 2:
        bytes += encode(kBoundaries[std::uniform_int_distribution<std::size_t>(0, std::size(kBoundaries) - 1)(random)]);
        break;
      case 3:
        bytes += static_cast<char>(
            kTrickyBytes[std::uniform_int_distribution<std::size_t>(0, std::size(kTrickyBytes) - 1)(random)]);
        break;
      case 4:
        bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(random));
        break;
      default: {
        // A well-formed sequence with its tail cut off.
        const std::string whole = encode(std::uniform_int_distribution<uint32_t>(0x80, 0xD7FF)(random));
        bytes += whole.substr(0, whole.size() - 1);
        break;
      }
    }
  }
  return bytes;
}

TEST(Utf8Test, AgreesWithANaiveDecoderOnRandomInput) {
  // A fixed seed gives every run the same inputs, so a failure repeats.
  std::mt19937 random(20240611);
  int invalid_seen = 0;
  for (int round = 0; round < 50000; ++round) {
    const std::string bytes = random_input(random);
    const bool expected = reference_valid(bytes);
    invalid_seen += expected ? 0 : 1;
    ASSERT_EQ(is_valid_utf8(bytes), expected) << testing::PrintToString(bytes);
    const std::string lossy = to_utf8_lossy(bytes);
    ASSERT_EQ(lossy, reference_lossy(bytes)) << testing::PrintToString(bytes);
    // Whatever the input, the lossy output must itself be valid.
    ASSERT_TRUE(is_valid_utf8(lossy)) << testing::PrintToString(bytes);
  }
  // Both outcomes must be well represented for the comparison to mean anything.
  EXPECT_GT(invalid_seen, 10000);
  EXPECT_LT(invalid_seen, 40000);
}

TEST(Utf8Test, EveryScalarValueIsValidAndEverySurrogateIsNot) {
  // append_utf8 also encodes surrogates, so this pass checks that the validator refuses each of
  // them and accepts every other code point.
  for (uint32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    ASSERT_EQ(is_valid_utf8(encode(cp)), !surrogate) << std::hex << cp;
  }
}

TEST(Utf8Test, AppendsEachCodePointInItsShortestForm) {
  struct Case {
    char32_t code_point;
    std::string_view bytes;
  };
  // Each code point is appended after an x, so append_utf8 must add to the string, not replace it;
  // the cases cover each edge between lengths.
  constexpr Case kCases[] = {
      {U'\0', std::string_view("\0", 1)},
      {0x41, "A"},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0xE9, "\xC3\xA9"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0x2014, "\xE2\x80\x94"},
      {0xD800, "\xED\xA0\x80"},  // a lone surrogate is carried, not refused
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : kCases) {
    std::string out = "x";
    append_utf8(c.code_point, out);
    std::string expected = "x";
    expected += c.bytes;
    EXPECT_EQ(out, expected) << "U+" << std::hex << static_cast<uint32_t>(c.code_point);
  }
}

}  // namespace
}  // namespace pelmora
