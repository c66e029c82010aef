/*
 * Checks the white-space helpers and ascii_lower against a list of Unicode White_Space code points
 * kept in the test. trim, trim_start and trim_end must strip exactly those code points, and
 * leading_words must split on runs of them into a caller's span. Lookalike characters and
 * ill-formed bytes must never count as white space. append_utf8 builds the encoded forms, so these
 * tests also rely on it.
 */
#include "util/text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "util/utf8.h"

namespace pelmora {
namespace {

std::string utf8(char32_t code_point) {
  std::string out;
  append_utf8(code_point, out);
  return out;
}

// The Unicode White_Space set, written out independently of the code under test.
constexpr std::array<char32_t, 25> kWhiteSpace = {
    0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680, 0x2000, 0x2001, 0x2002, 0x2003,
    0x2004, 0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000,
};

// Every word of `text`, through a span larger than any text here holds.
std::vector<std::string_view> split_words(std::string_view text) {
  std::array<std::string_view, 16> words;
  // The count leading_words returns bounds the vector, so unused slots never reach the result.
  return std::vector<std::string_view>(words.begin(), words.begin() + leading_words(text, words));
}

bool listed_as_white_space(char32_t code_point) {
  return std::find(kWhiteSpace.begin(), kWhiteSpace.end(), code_point) != kWhiteSpace.end();
}

TEST(TextTest, EveryListedCodePointIsTrimmedFromBothEndsAndSplitsWords) {
  for (char32_t code_point : kWhiteSpace) {
    const std::string space = utf8(code_point);
    // Two code points before, one between and one after, so trimming must remove whole runs and
    // leave the inner one as the word separator.
    const std::string text = space + space + "a" + space + "b" + space;
    EXPECT_EQ(trim(text), "a" + space + "b") << std::hex << static_cast<uint32_t>(code_point);
    EXPECT_EQ(trim_start(text), "a" + space + "b" + space) << std::hex << static_cast<uint32_t>(code_point);
    EXPECT_EQ(trim_end(text), space + space + "a" + space + "b") << std::hex << static_cast<uint32_t>(code_point);
    EXPECT_EQ(split_words(text), (std::vector<std::string_view>{"a", "b"}))
        << std::hex << static_cast<uint32_t>(code_point);
  }
}

// Every scalar value, so a byte pattern matched too widely (a neighbour of a
// listed character, a continuation byte taken for a lead byte) shows up.
TEST(TextTest, NoOtherCodePointIsWhiteSpace) {
  // Surrogates are skipped because they are not scalar values. Every other code point on its own
  // must trim to empty exactly when listed, and between x and y it must split the text into two
  // words or leave one. ASSERT stops at the first failure out of more than a million.
  for (char32_t code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    const bool expected = listed_as_white_space(code_point);
    const std::string text = utf8(code_point);
    ASSERT_EQ(trim_start(text).empty(), expected) << std::hex << static_cast<uint32_t>(code_point);
    ASSERT_EQ(trim_end(text).empty(), expected) << std::hex << static_cast<uint32_t>(code_point);
    ASSERT_EQ(split_words("x" + text + "y").size(), expected ? 2u : 1u)
        << std::hex << static_cast<uint32_t>(code_point);
  }
}

TEST(TextTest, LookalikesOfWhiteSpaceStay) {
  struct Case {
    const char* desc;
    char32_t code_point;
  };
  // Each case is close to white space in meaning or in code point value but is not listed, so it
  // must survive trimming and stay inside its word.
  constexpr Case kCases[] = {
      {"byte-order mark", 0xFEFF},
      {"zero-width space", 0x200B},
      {"Mongolian vowel separator", 0x180E},
      {"word joiner", 0x2060},
      {"soft hyphen", 0x00AD},
      {"information separator one", 0x001F},
      {"next after no-break space", 0x00A1},
      {"before next line", 0x0084},
  };
  for (const Case& c : kCases) {
    const std::string mark = utf8(c.code_point);
    EXPECT_EQ(trim(mark + "a" + mark), mark + "a" + mark) << c.desc;
    EXPECT_EQ(split_words(" a" + mark + "b "), (std::vector<std::string_view>{"a" + mark + "b"})) << c.desc;
  }
}

TEST(TextTest, TrimsOneSideOnly) {
  EXPECT_EQ(trim_start(" \t a b \r\n"), "a b \r\n");
  EXPECT_EQ(trim_end(" \t a b \r\n"), " \t a b");
  EXPECT_EQ(trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim(" \n\t"), "");
}

TEST(TextTest, IllFormedBytesAreNeverWhiteSpace) {
  struct Case {
    const char* desc;
    std::string_view text;
  };
  // Each case is placed after an x and before one, so both a trailing and a leading fragment are
  // tried; a trim, or a split into two words, would mean stray bytes were taken for white space.
  constexpr Case kCases[] = {
      {"lone continuation byte of next line", "\x85"},
      {"lone continuation byte of no-break space", "\xA0"},
      {"lead byte of no-break space without its continuation", "\xC2"},
      {"ideographic space cut short", "\xE3\x80"},
      {"en quad cut short", "\xE2\x80"},
      {"overlong space", "\xC0\xA0"},
  };
  for (const Case& c : kCases) {
    std::string text = "x";
    text += c.text;
    std::string reversed(c.text);
    reversed += 'x';
    EXPECT_EQ(trim(text), text) << c.desc;
    EXPECT_EQ(trim(reversed), reversed) << c.desc;
    EXPECT_EQ(split_words(text).size(), 1u) << c.desc;
  }
}

TEST(TextTest, SplitsIntoLongestRunsWithoutEmptyWords) {
  struct Case {
    const char* desc;
    std::string_view text;
    std::vector<std::string_view> words;
  };
  // Mixed runs, multi-byte ones included, act as one separator, and white space at either end
  // never yields an empty word.
  const Case kCases[] = {
      {"empty", "", {}},
      {"white space only", " \t\xE3\x80\x80\n", {}},
      {"one word", "interface", {"interface"}},
      {"runs of mixed white space", "  ip \t\xC2\xA0 route\r\n0.0.0.0  ", {"ip", "route", "0.0.0.0"}},
      {"non-ASCII inside words", "descr\xC3\xA9ption caf\xC3\xA9", {"descr\xC3\xA9ption", "caf\xC3\xA9"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(split_words(c.text), c.words) << c.desc;
}

TEST(TextTest, LeadingWordsStopsWhenTheSpanIsFull) {
  std::array<std::string_view, 3> words;
  // With a span of three slots, the fourth word is not taken and the count is 3. A shorter text
  // fills only as many slots as it has words, and an empty span gives 0.
  EXPECT_EQ(leading_words(" set  system\thost-name edge3 ", words), 3u);
  EXPECT_EQ(words, (std::array<std::string_view, 3>{"set", "system", "host-name"}));
  EXPECT_EQ(leading_words("set a", words), 2u);
  EXPECT_EQ(leading_words(" \t", words), 0u);
  EXPECT_EQ(leading_words("a b", std::span<std::string_view>()), 0u);
}

TEST(TextTest, AsciiLowerChangesOnlyTheCapitalLetters) {
  struct Case {
    const char* desc;
    std::string_view text;
    std::string_view lower;
  };
  // Only bytes A to Z change. The bytes just outside that range, digits, small letters, non-ASCII
  // capitals and ill-formed bytes pass through unchanged.
  const Case kCases[] = {
      {"empty", "", ""},
      {"A to Z", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
      {"the bytes beside A and Z stay", "@[`{", "@[`{"},
      {"digits and small letters stay", "HTTPS09az", "https09az"},
      {"non-ASCII capitals stay", "\xC3\x84RGER \xE2\x84\xAA", "\xC3\x84rger \xE2\x84\xAA"},
      {"ill-formed bytes stay", "A\xFF\xC3", "a\xFF\xC3"},
  };
  for (const Case& c : kCases) EXPECT_EQ(ascii_lower(c.text), c.lower) << c.desc;
}

}  // namespace
}  // namespace pelmora
