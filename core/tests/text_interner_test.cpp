/*
 * Checks TextInterner. intern must give equal byte strings one id, numbered from 0 in order of
 * first sight. intern_all must replace an id vector with one id per input text, and ids must stay
 * fixed while the table grows past a tiny reserve.
 */
#include "diffcore/text_interner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelmora {
namespace {

TEST(TextInterner, EqualBytesShareAnIdInOrderOfFirstSight) {
  const std::string with_nul("a\0b", 3);
  const std::string texts[] = {"b", "a", "", "b", "A", "a ", with_nul, "a", ""};
  // Repeats of b, a and the empty text get their first ids back. Case, a trailing space and an
  // inner NUL each make a distinct text, so there are six ids in all.
  const uint32_t expected[] = {0, 1, 2, 0, 3, 4, 5, 1, 2};
  TextInterner interner;
  for (size_t k = 0; k < std::size(texts); ++k) EXPECT_EQ(interner.intern(texts[k]), expected[k]) << "text " << k;
  EXPECT_EQ(interner.size(), 6u);
}

TEST(TextInterner, InternAllReplacesTheIdsPositionForPosition) {
  // The interner keeps views of the texts, so they outlive it.
  const std::vector<std::string_view> first = {"x", "y", "x"};
  const std::vector<std::string_view> second = {"y", "z"};
  TextInterner interner;
  // The vector starts longer than either input and filled with 7s, so the test shows it is resized
  // and overwritten, not appended to.
  std::vector<uint32_t> ids = {7, 7, 7, 7, 7};
  interner.intern_all(first, ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{0, 1, 0}));
  interner.intern_all(second, ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{1, 2}));
  interner.intern_all({}, ids);
  EXPECT_TRUE(ids.empty());
}

TEST(TextInterner, IdsSurviveGrowth) {
  std::vector<std::string> texts;
  for (int k = 0; k < 50'000; ++k) texts.push_back("permit host 10." + std::to_string(k));
  TextInterner interner;
  interner.reserve(3);
  for (size_t k = 0; k < texts.size(); ++k) ASSERT_EQ(interner.intern(texts[k]), k);
  // Interning again in reverse must return the same ids, without adding any.
  for (size_t k = texts.size(); k-- > 0;) ASSERT_EQ(interner.intern(texts[k]), k);
  EXPECT_EQ(interner.size(), texts.size());
}

}  // namespace
}  // namespace pelmora
