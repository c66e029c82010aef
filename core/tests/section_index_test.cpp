/*
 * Checks that push_line and SectionIndex::find agree on positions. The tests expect push_line to
 * append a section for an unseen name and return its position, and to return the earlier position
 * for a name already present without appending. They expect find to give nullopt for a name never
 * pushed and to compare names byte for byte, with no folding of case or spaces.
 */
#include "parse/section_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

// Enough names to make the table grow many times over.
TEST(SectionIndexTest, FindsEveryNameAfterGrowing) {
  std::vector<ConfigSection> sections;
  SectionIndex index;
  constexpr std::size_t kCount = 20'000;
  for (std::size_t i = 0; i < kCount; ++i) {
    EXPECT_EQ(push_line(sections, index, "interface Gi0/" + std::to_string(i)), i);
  }
  ASSERT_EQ(sections.size(), kCount);
  for (std::size_t i = 0; i < kCount; ++i) {
    ASSERT_EQ(index.find(sections, "interface Gi0/" + std::to_string(i)), i) << i;
    // Pushing an existing name must hand back its first position and add nothing, so the vector
    // still holds kCount sections after this loop.
    ASSERT_EQ(push_line(sections, index, sections[i].name), i) << i;
  }
  EXPECT_EQ(sections.size(), kCount);
  EXPECT_EQ(index.find(sections, "interface Gi0/" + std::to_string(kCount)), std::nullopt);
}

TEST(SectionIndexTest, ComparesNamesExactly) {
  std::vector<ConfigSection> sections;
  SectionIndex index;
  // An empty index over an empty vector must answer nullopt rather than fail.
  EXPECT_EQ(index.find(sections, "global"), std::nullopt);
  const std::vector<std::string> names = {"global", "Global", "global ", "", "ip route", "ip  route"};
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(push_line(sections, index, names[i]), i);
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(index.find(sections, names[i]), i) << '"' << names[i] << '"';
    EXPECT_EQ(sections[i].name, names[i]);
    EXPECT_TRUE(sections[i].lines.empty());
  }
}

}  // namespace
}  // namespace pelmora
