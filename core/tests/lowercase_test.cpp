/*
 * Tests the Unicode lower-casing used for the risk rules: to_lower on whole strings, lowercase_all
 * on lists, and to_lower_in_pieces, which cuts a long text into pieces and must either match the
 * whole-text result or throw std::length_error. The expected values use full case mapping with
 * context, so a text can change length, the Greek capital sigma becomes final at the end of a
 * word, and the Kelvin sign becomes ASCII k. Ill-formed UTF-8 bytes must pass through unchanged,
 * even next to non-ASCII letters.
 */
#include "diffcore/lowercase.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {
namespace {

// One case: a text and its expected lower-case form, with desc printed on failure.
struct LowerCase {
  const char* desc;
  std::string_view text;
  std::string_view lower;
};

// Written as escapes so the expected bytes do not depend on how this file is read.
constexpr LowerCase kLowerCases[] = {
    {"empty", "", ""},
    {"ASCII letters, digits and punctuation", "Interface GigabitEthernet0/1 - VLAN_10 @Z",
     "interface gigabitethernet0/1 - vlan_10 @z"},
    {"already lower case", "logging host 10.0.0.1", "logging host 10.0.0.1"},
    {"capital sigma at the end of a word takes the final form", "\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"},
    {"final sigma per word, then punctuation", "\u039F\u0394\u039F\u03A3 \u039F\u0394\u039F\u03A3.",
     "\u03BF\u03B4\u03BF\u03C2 \u03BF\u03B4\u03BF\u03C2."},
    {"sigma inside a word stays medial", "A\u03A3B", "a\u03C3b"},
    {"a lone sigma is not final", "\u03A3", "\u03C3"},
    {"dotted capital I grows into i and a combining dot", "\u0130", "i\u0307"},
    {"dotted capital I inside ASCII", "T\u0130R", "ti\u0307r"},
    {"capital sharp s", "STRA\u1E9EE", "stra\u00DFe"},
    {"two-byte letter that lower-cases to three bytes", "\u023A\u023A\u023A", "\u2C65\u2C65\u2C65"},
    {"Kelvin sign shrinks to ASCII k", "\u212A", "k"},
    {"mixed scripts", "Caf\u00C9 \u041F\u0420\u0418\u0412\u0415\u0422 Ab",
     "caf\u00E9 \u043F\u0440\u0438\u0432\u0435\u0442 ab"},
    {"ill-formed bytes pass through unchanged",
     "AB\xFF"
     "C\xC3",
     "ab\xFF"
     "c\xC3"},
    {"ill-formed byte beside non-ASCII text", "\u00C9\xFE\u00C9", "\u00E9\xFE\u00E9"},
};

TEST(ToLower, MapsWholeStringsWithTheDefaultFullMapping) {
  for (const auto& c : kLowerCases) EXPECT_EQ(to_lower(c.text), c.lower) << c.desc;
}

// Each U+0130 followed by X is three bytes of input and four of output (i, a combining dot, x), so
// the 3000 input bytes must become 4000 and the output has to grow past the input's size.
TEST(ToLower, LongTextThatGrows) {
  std::string text;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    text += "\u0130X";
    expected += "i\u0307x";
  }
  EXPECT_EQ(to_lower(text), expected);
}

TEST(LowercaseAll, KeepsCountAndOrder) {
  // An empty list gives an empty list; in the second call the empty strings keep their places and
  // the count stays five.
  EXPECT_TRUE(lowercase_all({}).empty());
  const std::vector<std::string_view> texts = {"", "SNMP-Server", "\u039F\u0394\u039F\u03A3", "", "\u0130"};
  const std::vector<std::string> expected = {"", "snmp-server", "\u03BF\u03B4\u03BF\u03C2", "", "i\u0307"};
  EXPECT_EQ(lowercase_all(texts), expected);
}

// A text too long for one call of ICU goes in pieces; wherever the pieces are
// cut, the result is the whole text's, or the text is refused.
TEST(ToLowerInPieces, GivesTheWholeTextsForm) {
  constexpr std::string_view kTexts[] = {
      "\u039F\u0394\u039F\u03A3 \u039F\u0394\u039F\u03A3.",
      // A sigma before a case-ignorable character and a letter is not final.
      "A\u03A3.B \u03A3'\u03A3 x:\u03A3^\u03A3`\u03A3 1\u03A3",
      "T\u0130R 42 STRA\u1E9EE\xFF-\u212A LOGG\u0130NG",
      "ASCII ONLY, NO CHANGE OF LENGTH",
  };
  for (const std::string_view text : kTexts) {
    const std::string whole = to_lower(text);
    std::size_t cut_and_equal = 0;
    // Every piece length from one byte to the whole text is tried. A length that leaves a stretch
    // with no cut point may throw, but any result that does come back must equal the whole-text
    // form.
    for (std::size_t longest = 1; longest <= text.size(); ++longest) {
      try {
        EXPECT_EQ(to_lower_in_pieces(text, longest), whole) << text << " in pieces of " << longest;
        // Only lengths shorter than the text are counted, since a single piece cuts nothing; each
        // text needs at least one real cut that succeeds.
        if (longest < text.size()) ++cut_and_equal;
      } catch (const std::length_error&) {
        // A stretch of `longest` bytes without a cut point.
      }
    }
    EXPECT_GT(cut_and_equal, 0u) << text;
  }
}

// A limit shorter than a run with no space or digit must be refused, and the message names the
// limit. For example, four Greek capitals take eight bytes, more than the limit of 6; in the
// second row the sigmas and punctuation take nine bytes, more than 8.
TEST(ToLowerInPieces, RefusesAStretchWithoutACutPoint) {
  struct Case {
    const char* desc;
    std::string_view text;
    std::size_t longest;
  };
  constexpr Case kCases[] = {
      {"Greek letters only", "\u0391\u0392\u0393\u0394 x", 6},
      {"case-ignorable characters are no cut point", "\u03A3.'\u03A3:^` x", 8},
  };
  for (const auto& c : kCases) {
    try {
      (void)to_lower_in_pieces(c.text, c.longest);
      // Reaching this line means nothing was thrown.
      ADD_FAILURE() << c.desc << ": not refused";
    } catch (const std::length_error& refusal) {
      EXPECT_EQ(std::string(refusal.what()), "cannot apply the risk rules to a line that runs on for more than " +
                                                 std::to_string(c.longest) + " bytes without a space or digit")
          << c.desc;
    }
  }
}

}  // namespace
}  // namespace pelmora
