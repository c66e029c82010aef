/*
 * Pins the word for each LineKind and SectionStatus value; the diff test's PrintTo also prints
 * lines through line_kind_word.
 */
#include "diffcore/diff_types.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

TEST(DiffTypes, WordsOfKindsAndStatuses) {
  EXPECT_EQ(line_kind_word(LineKind::same), "same");
  EXPECT_EQ(line_kind_word(LineKind::added), "added");
  EXPECT_EQ(line_kind_word(LineKind::removed), "removed");
  EXPECT_EQ(section_status_word(SectionStatus::added), "added");
  EXPECT_EQ(section_status_word(SectionStatus::removed), "removed");
  EXPECT_EQ(section_status_word(SectionStatus::modified), "modified");
  EXPECT_EQ(section_status_word(SectionStatus::unchanged), "unchanged");
}

}  // namespace
}  // namespace pelmora
