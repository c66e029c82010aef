/*
 * Checks that random_name output passes is_random_name and does not repeat over a thousand draws,
 * and that is_random_name accepts only the given prefix followed by exactly sixteen lowercase hex
 * digits.
 */
#include "util/random_names.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace pelmora {
namespace {

TEST(RandomNames, AreThePrefixAndSixteenHexDigits) {
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    const std::string name = random_name(".pelmora-tmp-");
    ASSERT_TRUE(is_random_name(name, ".pelmora-tmp-")) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 1000u) << "two writers picked the same name";
}

TEST(RandomNames, AreRecognisedExactly) {
  struct Case {
    const char* name;
    bool random;
  };
  // The first case is accepted. Each other case breaks one rule: uppercase digits, one digit
  // short, one digit extra, the wrong prefix, a non-hex letter, no digits, or no text at all.
  const Case cases[] = {
      {"x:0123456789abcdef", true},
      {"x:0123456789ABCDEF", false},
      {"x:0123456789abcde", false},
      {"x:0123456789abcdef0", false},
      {"y:0123456789abcdef", false},
      {"x:0123456789abcdeg", false},
      {"x:", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_random_name(c.name, "x:"), c.random) << c.name;
}

}  // namespace
}  // namespace pelmora
