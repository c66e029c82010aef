/*
 * Pins the JSON word and the one-byte numeric value of each ConfigFormat, so the written words and
 * the stored values stay stable when the enum changes.
 */
#include "parse/config.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(ConfigTest, FormatWordsAreTheJsonWords) {
  EXPECT_EQ(format_word(ConfigFormat::cisco_ios), "cisco-ios");
  EXPECT_EQ(format_word(ConfigFormat::junos_set), "junos-set");
  EXPECT_EQ(format_word(ConfigFormat::junos_hierarchical), "junos-hierarchical");
  EXPECT_EQ(format_word(ConfigFormat::generic), "generic");
}

TEST(ConfigTest, FormatValuesAreStoredInOneByteInOrder) {
  // The static_assert stops the build, not only this test, if the enum's size changes.
  static_assert(sizeof(ConfigFormat) == 1);
  EXPECT_EQ(static_cast<int>(ConfigFormat::cisco_ios), 0);
  EXPECT_EQ(static_cast<int>(ConfigFormat::junos_set), 1);
  EXPECT_EQ(static_cast<int>(ConfigFormat::junos_hierarchical), 2);
  EXPECT_EQ(static_cast<int>(ConfigFormat::generic), 3);
}

}  // namespace
}  // namespace pelmora
