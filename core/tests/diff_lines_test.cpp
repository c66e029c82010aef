/*
 * Checks the comparer's line diff and its reordered flag against plain reference rules. The
 * reference takes one of two roads. At or below 1,000,000 for the product of the two line counts,
 * it builds a longest-common-subsequence table. Above that, it lists the lines by set membership.
 * Fixed tables pin the exact output for small inputs, boundary tests cross the 1,000,000 product
 * from both sides, and seeded random tests compare the fast form with reference_diff and
 * reference_reordered. Every call goes through one function-local static comparer, so any scratch
 * state it keeps carries from one call, and one test, to the next.
 */
#include "diffcore/diff_lines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "section_line_comparer.h"

namespace pelmora {

// Readable failures: a compared line prints as its kind and its quoted text.
void PrintTo(const DiffLine& line, std::ostream* os) { *os << line_kind_word(line.kind) << " \"" << line.text << '"'; }

namespace {

using Lines = std::vector<std::string>;

// Every test here shares one comparer, as every section of a comparison
// shares one scratch object.
SectionLineComparer& comparer() {
  // Constructed on the first call and reused after that, so every diff and reorder check in this
  // file runs on this same instance.
  static SectionLineComparer shared;
  return shared;
}

std::vector<DiffLine> diff_lines(const Lines& old_lines, const Lines& new_lines) {
  return comparer().diff(old_lines, new_lines);
}

bool is_reordered(const Lines& old_lines, const Lines& new_lines) { return comparer().reordered(old_lines, new_lines); }

// "=text" for same, "-text" for removed, "+text" for added.
std::vector<std::string> render(const std::vector<DiffLine>& lines) {
  std::vector<std::string> out;
  for (const DiffLine& line : lines) {
    // Anything that is neither same nor removed is printed with '+'.
    const char mark = line.kind == LineKind::same ? '=' : line.kind == LineKind::removed ? '-' : '+';
    out.push_back(mark + std::string(line.text));
  }
  return out;
}

// A plain transcription of the comparison rules, kept deliberately naive
// (full table, no shortcuts, string compares) to check the fast form against.
std::vector<DiffLine> reference_diff(const Lines& a, const Lines& b) {
  const size_t n = a.size();
  const size_t m = b.size();
  std::vector<DiffLine> out;
  // The product is formed in 64 bits before the compare. For example, 1,000 x 1,000 and 2,000 x
  // 500 are exactly 1,000,000 and take the table, while 1,001 x 1,000 gives 1,001,000 and takes
  // the set road.
  if (static_cast<uint64_t>(n) * m <= 1'000'000) {
    // table[i][j] is the common-subsequence length of a[i..] and b[j..]; the extra zero row and
    // column stand for an empty suffix.
    std::vector<std::vector<uint32_t>> table(n + 1, std::vector<uint32_t>(m + 1, 0));
    // Filled from the last lines back, so table[i + 1][...] and table[i][j + 1] are ready when
    // table[i][j] needs them; `i-- > 0` counts an unsigned index down from n - 1 to 0.
    for (size_t i = n; i-- > 0;) {
      for (size_t j = m; j-- > 0;) {
        table[i][j] = a[i] == b[j] ? table[i + 1][j + 1] + 1 : std::max(table[i + 1][j], table[i][j + 1]);
      }
    }
    size_t i = 0;
    size_t j = 0;
    // Equal lines are taken as same at once, without looking ahead.
    while (i < n && j < m) {
      if (a[i] == b[j]) {
        out.push_back({LineKind::same, a[i]});
        ++i;
        ++j;
      } else if (table[i + 1][j] >= table[i][j + 1]) {
        out.push_back({LineKind::removed, a[i]});
        ++i;
      } else {
        out.push_back({LineKind::added, b[j]});
        ++j;
      }
    }
    // Whatever is left on one side after the other runs out is wholly removed or wholly added.
    for (; i < n; ++i) out.push_back({LineKind::removed, a[i]});
    for (; j < m; ++j) out.push_back({LineKind::added, b[j]});
  } else {
    // Above the limit, repeat counts and order are ignored. The old lines whose text never appears
    // on the new side come first, as removed, in old order, each repeat listed again. Then every
    // new line follows, as same if its text occurs anywhere on the old side, else as added. So a
    // moved line shows once, as same.
    const std::unordered_set<std::string> in_a(a.begin(), a.end());
    const std::unordered_set<std::string> in_b(b.begin(), b.end());
    for (const std::string& line : a) {
      if (!in_b.contains(line)) out.push_back({LineKind::removed, line});
    }
    for (const std::string& line : b) out.push_back({in_a.contains(line) ? LineKind::same : LineKind::added, line});
  }
  return out;
}

// Keeps, on each side, the lines whose text also appears on the other side. It reports a reorder
// only when both kept lists are equally long and non-empty but differ. For example, {"a","b","a"}
// against {"b","a"} keeps three lines against two, so it is false.
bool reference_reordered(const Lines& a, const Lines& b) {
  const std::unordered_set<std::string> in_a(a.begin(), a.end());
  const std::unordered_set<std::string> in_b(b.begin(), b.end());
  Lines common_old;
  Lines common_new;
  for (const std::string& line : a) {
    if (in_b.contains(line)) common_old.push_back(line);
  }
  for (const std::string& line : b) {
    if (in_a.contains(line)) common_new.push_back(line);
  }
  return common_old.size() == common_new.size() && !common_old.empty() && common_old != common_new;
}

Lines numbered(const std::string& stem, size_t count) {
  Lines lines;
  for (size_t k = 0; k < count; ++k) lines.push_back(stem + std::to_string(k));
  return lines;
}

// `first` is taken by value, so the caller's list is not changed and the joined copy is returned.
Lines concat(Lines first, const Lines& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Each row checks both the rendered diff and the reordered flag, which are independent of each
// other.
TEST(DiffLines, SmallCases) {
  struct Case {
    const char* desc;
    Lines old_lines;
    Lines new_lines;
    std::vector<std::string> expected;
    bool reordered;
  };
  const Case cases[] = {
      {"both empty", {}, {}, {}, false},
      {"only newer lines", {}, {"a", "b"}, {"+a", "+b"}, false},
      {"only older lines", {"a", "b"}, {}, {"-a", "-b"}, false},
      {"identical", {"a", "b", "c"}, {"a", "b", "c"}, {"=a", "=b", "=c"}, false},
      {"replaced line: removal first", {"x"}, {"y"}, {"-x", "+y"}, false},
      {"changed head", {"a", "c"}, {"b", "c"}, {"-a", "+b", "=c"}, false},
      {"changed middle", {"a", "b", "c"}, {"a", "x", "c"}, {"=a", "-b", "+x", "=c"}, false},
      {"swapped pair", {"a", "b"}, {"b", "a"}, {"-a", "=b", "+a"}, true},
      {"last line moved to the top", {"p", "q", "r"}, {"r", "p", "q"}, {"+r", "=p", "=q", "-r"}, true},
      {"repeat dropped: lists differ in length", {"a", "a"}, {"a"}, {"=a", "-a"}, false},
      {"repeat added", {"a"}, {"a", "a"}, {"=a", "+a"}, false},
      {"uneven repeats are never a reorder", {"a", "b", "a"}, {"b", "a"}, {"-a", "=b", "=a"}, false},
      {"letter case counts", {"Logging on"}, {"logging on"}, {"-Logging on", "+logging on"}, false},
      {"white space counts", {"a "}, {"a"}, {"-a ", "+a"}, false},
      {"empty lines are lines", {"", "a"}, {"a", ""}, {"-", "=a", "+"}, true},
      {"appended tail", {"a", "b"}, {"a", "b", "c"}, {"=a", "=b", "+c"}, false},
      {"common suffix after a tie", {"y", "c"}, {"c", "c"}, {"-y", "=c", "+c"}, false},
      {"shared lines keep order around changes", {"a", "x", "b"}, {"a", "b", "y"}, {"=a", "-x", "=b", "+y"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(render(diff_lines(c.old_lines, c.new_lines)), c.expected) << c.desc;
    EXPECT_EQ(is_reordered(c.old_lines, c.new_lines), c.reordered) << c.desc;
  }
}

// A line that moves from the top to the bottom: the subsequence road shows it
// removed and added, the set road lists it once as `same`.
TEST(DiffLines, RoadFollowsTheProductOfTheFullLineCounts) {
  // 999 distinct lines, so with "moved" added each side has 1,000 lines.
  const Lines shared = numbered("line ", 999);
  {
    const Lines old_lines = concat({"moved"}, shared);  // 1,000 x 1,000
    const Lines new_lines = concat(shared, {"moved"});
    const auto lines = diff_lines(old_lines, new_lines);
    // On the table road, 999 lines are same, plus "moved" once removed and once added, which gives
    // 1,001 entries.
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines.front(), (DiffLine{LineKind::removed, "moved"}));
    EXPECT_EQ(lines.back(), (DiffLine{LineKind::added, "moved"}));
  }
  {
    // One extra old line lifts the product to 1,001,000, so the set road is taken: "gone" is
    // removed first, then the 1,000 new lines all follow as same.
    const Lines old_lines = concat(concat({"moved"}, shared), {"gone"});  // 1,001 x 1,000
    const Lines new_lines = concat(shared, {"moved"});
    const auto lines = diff_lines(old_lines, new_lines);
    ASSERT_EQ(lines.size(), 1001u);
    EXPECT_EQ(lines.front(), (DiffLine{LineKind::removed, "gone"}));
    EXPECT_EQ(lines.back(), (DiffLine{LineKind::same, "moved"}));
    // Entry 0 is the single removal, so the newer side starts at entry 1.
    EXPECT_EQ(lines[1], (DiffLine{LineKind::same, "line 0"}));
  }
  {
    // A product of exactly 1,000,000 still takes the subsequence road, and a
    // long common prefix must not change which road is taken.
    const Lines old_lines = concat(numbered("line ", 1998), {"moved", "tail"});  // 2,000 x 500
    // 2,000 x 500 is exactly 1,000,000. The first 498 lines are shared, and the road must be
    // decided on the full counts.
    const Lines new_lines = concat(numbered("line ", 498), {"tail", "moved"});
    const auto lines = diff_lines(old_lines, new_lines);
    EXPECT_EQ(lines, reference_diff(old_lines, new_lines));
    // The table keeps "tail", so "moved", which sits after it on the new side, can only be added.
    EXPECT_EQ(lines.back(), (DiffLine{LineKind::added, "moved"}));
  }
  {
    // 2,001 x 500 is 1,000,500, above the limit, so "moved" is found on the old side and listed as
    // same.
    const Lines old_lines = concat(numbered("line ", 1999), {"moved", "tail"});  // 2,001 x 500
    const Lines new_lines = concat(numbered("line ", 498), {"tail", "moved"});
    const auto lines = diff_lines(old_lines, new_lines);
    EXPECT_EQ(lines, reference_diff(old_lines, new_lines));
    EXPECT_EQ(lines.back(), (DiffLine{LineKind::same, "moved"}));
  }
}

// Each side has at least 1,001 lines, so every case takes the set road.
TEST(DiffLines, SetRoadCases) {
  const Lines texts = numbered("permit host 10.0.0.", 1001);
  struct Case {
    const char* desc;
    Lines old_lines;
    Lines new_lines;
    bool reordered;
  };
  Lines reversed(texts.rbegin(), texts.rend());
  // Same texts, different counts: "permit host 10.0.0.0" twice on the old side.
  Lines repeated_old = concat(texts, {texts[0]});
  // Same texts and line count; text 0 repeats on the old side, text 1 on the new.
  Lines swap_old = concat(texts, {texts[0]});
  Lines swap_new = concat(texts, {texts[1]});
  const Case cases[] = {
      {"same lines in another order", texts, reversed, true},
      {"identical", texts, texts, false},
      {"a text repeats more often on one side", repeated_old, reversed, false},
      {"repeats differ but counts match", swap_old, swap_new, true},
  };
  for (const Case& c : cases) {
    const auto lines = diff_lines(c.old_lines, c.new_lines);
    // No old text is missing from the new side, so nothing is removed and the output is exactly
    // the new lines, each one same.
    ASSERT_EQ(lines.size(), c.new_lines.size()) << c.desc;
    for (size_t k = 0; k < lines.size(); ++k) {
      ASSERT_EQ(lines[k], (DiffLine{LineKind::same, c.new_lines[k]})) << c.desc << " at " << k;
    }
    EXPECT_EQ(is_reordered(c.old_lines, c.new_lines), c.reordered) << c.desc;
  }
}

// The old side has 1,103 lines and the new side 1,001, so the set road is taken. Removals are
// "gone 1" (keep 0 to keep 9 occur on the new side), keep 1000 to keep 1099, "gone 2" and the
// repeated "gone 1", which makes 103. "new 1" sits at new index 5, so it appears at 103 + 5 = 108.
// The kept keep 0 to keep 999 match in order on both sides, so this is not a reorder.
TEST(DiffLines, SetRoadListsRemovalsFirstThenTheNewerSide) {
  Lines old_lines = numbered("keep ", 1100);
  old_lines.insert(old_lines.begin() + 10, "gone 1");
  old_lines.push_back("gone 2");
  old_lines.push_back("gone 1");
  Lines new_lines = numbered("keep ", 1000);
  new_lines.insert(new_lines.begin() + 5, "new 1");
  const auto lines = diff_lines(old_lines, new_lines);
  const auto rendered = render(lines);
  ASSERT_EQ(rendered.size(), 3u + 100u + 1001u);
  EXPECT_EQ(rendered[0], "-gone 1");
  EXPECT_EQ(rendered[1], "-keep 1000");
  EXPECT_EQ(rendered[100], "-keep 1099");
  EXPECT_EQ(rendered[101], "-gone 2");
  EXPECT_EQ(rendered[102], "-gone 1");
  EXPECT_EQ(rendered[103], "=keep 0");
  EXPECT_EQ(rendered[108], "+new 1");
  EXPECT_EQ(rendered.back(), "=keep 999");
  EXPECT_FALSE(is_reordered(old_lines, new_lines));
}

// The length is drawn from 0 to max_length inclusive, so empty sides occur. Texts come from the
// first `alphabet` letters, which must be between 1 and 6.
Lines random_lines(std::mt19937& rng, size_t alphabet, size_t max_length) {
  static const char* const kTexts[] = {"a", "b", "c", "d", "e", "f"};
  Lines lines(std::uniform_int_distribution<size_t>(0, max_length)(rng));
  std::uniform_int_distribution<size_t> pick(0, alphabet - 1);
  for (std::string& line : lines) line = kTexts[pick(rng)];
  return lines;
}

TEST(DiffLines, MatchesThePlainRulesOnRandomSmallSections) {
  // A fixed seed makes any failing round repeat exactly.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 10000; ++round) {
    // The alphabet cycles through 2, 3 and 4 letters, so repeats and ties are frequent. Sides stay
    // at or below 12 and 18 lines, so these rounds exercise only the table road.
    const size_t alphabet = static_cast<size_t>(2 + round % 3);
    const Lines old_lines = random_lines(rng, alphabet, 12);
    Lines new_lines = random_lines(rng, alphabet, 12);
    // Every fourth case shares a prefix with the older side, so the prefix
    // shortcut meets every kind of tie right after it.
    if (round % 4 == 0)
      new_lines.insert(new_lines.begin(), old_lines.begin(),
                       old_lines.begin() + static_cast<std::ptrdiff_t>(old_lines.size() / 2));
    // The streamed inputs are only formatted when an assertion fails.
    ASSERT_EQ(diff_lines(old_lines, new_lines), reference_diff(old_lines, new_lines))
        << "old " << ::testing::PrintToString(old_lines) << " new " << ::testing::PrintToString(new_lines);
    ASSERT_EQ(is_reordered(old_lines, new_lines), reference_reordered(old_lines, new_lines))
        << "old " << ::testing::PrintToString(old_lines) << " new " << ::testing::PrintToString(new_lines);
  }
}

TEST(DiffLines, MatchesThePlainRulesAroundTheLimit) {
  std::mt19937 rng(7);
  struct Shape {
    size_t old_count;
    size_t new_count;
    size_t alphabet;
  };
  // 1,000 x 1,000 and 2,000 x 500 sit exactly on the limit. 1,001 x 1,000, 1,000 x 1,001, 2,001 x
  // 500 and 333,334 x 3 (1,000,002) are just above it, and 3 x 333,333 (999,999) is just below it.
  const Shape shapes[] = {{1000, 1000, 2}, {1000, 1000, 6}, {1001, 1000, 2}, {1000, 1001, 6},
                          {2000, 500, 4},  {2001, 500, 4},  {3, 333'333, 3}, {333'334, 3, 3}};
  static const char* const kTexts[] = {"a", "b", "c", "d", "e", "f"};
  for (const Shape& shape : shapes) {
    std::uniform_int_distribution<size_t> pick(0, shape.alphabet - 1);
    Lines old_lines(shape.old_count);
    Lines new_lines(shape.new_count);
    for (std::string& line : old_lines) line = kTexts[pick(rng)];
    for (std::string& line : new_lines) line = kTexts[pick(rng)];
    const std::string desc = std::to_string(shape.old_count) + " x " + std::to_string(shape.new_count) + ", alphabet " +
                             std::to_string(shape.alphabet);
    EXPECT_EQ(diff_lines(old_lines, new_lines), reference_diff(old_lines, new_lines)) << desc;
    EXPECT_EQ(is_reordered(old_lines, new_lines), reference_reordered(old_lines, new_lines)) << desc;
  }
}

}  // namespace
}  // namespace pelmora
