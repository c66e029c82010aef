/*
 * Tests diff_configs, which pairs the sections of two parsed configurations by name and reports
 * each section's line diff, status and reorder flag, along with risk findings, totals, labels, the
 * format and a timestamp. Most cases build configurations in memory from section lists, and one
 * case writes files and parses them to check that a result keeps its own copies of every text. The
 * fixture pins the clock so that compared_at is predictable. A randomized test checks each section
 * of a large comparison against SectionLineComparer run on that section alone.
 */
#include "diffcore/diff_configs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "file_bytes.h"
#include "parse/parse_config.h"
#include "seam_guards.h"
#include "section_line_comparer.h"
#include "temp_folder.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

// Views of literals or of texts the test keeps, as a parser's lines view its input.
using Lines = std::vector<std::string_view>;

// Joined by append: GCC 12 warns falsely (-Wrestrict) on a literal + a temporary string.
std::string numbered(std::string stem, int number) { return stem.append(std::to_string(number)); }

// Format defaults to cisco_ios, and only the format tests pass another one.
ParsedConfig config(std::vector<ConfigSection> sections, ConfigFormat format = ConfigFormat::cisco_ios) {
  ParsedConfig parsed;
  parsed.sections = std::move(sections);
  parsed.format = format;
  return parsed;
}

// Builds the expected lines of a section whose lines are all added, all removed or all the same,
// one DiffLine per text in input order.
std::vector<DiffLine> lines_of(LineKind kind, const Lines& texts) {
  std::vector<DiffLine> lines;
  for (const std::string_view text : texts) lines.push_back({kind, text});
  return lines;
}

// Every test here stamps a fixed time, so none reads the real clock.
class DiffConfigsTest : public ::testing::Test {
 protected:
  // Pins the current time to 1'700'000'000 seconds for the fixture's lifetime, and the tests
  // compare compared_at against that value.
  testing_support::ClockOverride clock_{std::chrono::seconds(1'700'000'000)};
};

TEST_F(DiffConfigsTest, SectionsFollowOldOrderThenNewOnlyNames) {
  const auto old_config = config({{"A", {"a1"}}, {"B", {"b1"}}});
  const auto new_config = config({{"C", {"c1"}}, {"B", {"b1"}}});
  const DiffResult result = diff_configs(old_config, new_config, "old.cfg", "new.cfg");
  // A and B come in old order, then C, which only the new side has; each entry gives name, status,
  // lines, added, removed and reordered.
  const std::vector<SectionDiff> expected = {
      {"A", SectionStatus::removed, lines_of(LineKind::removed, {"a1"}), 0, 1, false},
      {"B", SectionStatus::unchanged, lines_of(LineKind::same, {"b1"}), 0, 0, false},
      {"C", SectionStatus::added, lines_of(LineKind::added, {"c1"}), 1, 0, false},
  };
  EXPECT_EQ(result.sections, expected);
  // 3 sections, 2 of them changed (A and C), with one line added and one removed.
  EXPECT_EQ(result.counts, (Counts{3, 2, 1, 1, 0, 0, 0}));
  EXPECT_EQ(result.old_label, "old.cfg");
  EXPECT_EQ(result.new_label, "new.cfg");
  EXPECT_EQ(result.compared_at, 1'700'000'000);
}

TEST_F(DiffConfigsTest, SectionCases) {
  struct Case {
    const char* desc;
    std::vector<ConfigSection> old_sections;
    std::vector<ConfigSection> new_sections;
    std::vector<SectionDiff> expected;
  };
  // Each case gives old sections, new sections and the expected diffs; names must match exactly,
  // letter case included.
  const Case cases[] = {
      {"names differing in letter case are two sections",
       {{"Interface Vlan1", {"shutdown"}}},
       {{"interface Vlan1", {"shutdown"}}},
       {{"Interface Vlan1", SectionStatus::removed, lines_of(LineKind::removed, {"shutdown"}), 0, 1, false},
        {"interface Vlan1", SectionStatus::added, lines_of(LineKind::added, {"shutdown"}), 1, 0, false}}},
      {"added section without lines", {}, {{"banner", {}}}, {{"banner", SectionStatus::added, {}, 0, 0, false}}},
      {"both sides without lines",
       {{"banner", {}}},
       {{"banner", {}}},
       {{"banner", SectionStatus::unchanged, {}, 0, 0, false}}},
      {"lines on the newer side only",
       {{"vlan 10", {}}},
       {{"vlan 10", {"name users", "state active"}}},
       {{"vlan 10", SectionStatus::modified, lines_of(LineKind::added, {"name users", "state active"}), 2, 0, false}}},
      {"lines on the older side only",
       {{"vlan 10", {"name users"}}},
       {{"vlan 10", {}}},
       {{"vlan 10", SectionStatus::modified, lines_of(LineKind::removed, {"name users"}), 0, 1, false}}},
      {"swapped lines: modified and reordered",
       {{"vlan 10", {"a", "b"}}},
       {{"vlan 10", {"b", "a"}}},
       {{"vlan 10",
         SectionStatus::modified,
         {{LineKind::removed, "a"}, {LineKind::same, "b"}, {LineKind::added, "a"}},
         1,
         1,
         true}}},
      {"a later duplicate name is the one compared",
       {{"vlan 10", {"first"}}, {"vlan 20", {"x"}}, {"vlan 10", {"second"}}},
       {{"vlan 10", {"second"}}, {"vlan 10", {"third"}}},
       {{"vlan 10", SectionStatus::modified, {{LineKind::removed, "second"}, {LineKind::added, "third"}}, 1, 1, false},
        {"vlan 20", SectionStatus::removed, lines_of(LineKind::removed, {"x"}), 0, 1, false}}},
  };
  // sections_total must equal the number of expected diffs, so a name repeated on either side is
  // counted once.
  for (const Case& c : cases) {
    const DiffResult result = diff_configs(config(c.old_sections), config(c.new_sections), "a", "b");
    EXPECT_EQ(result.sections, c.expected) << c.desc;
    EXPECT_EQ(result.counts.sections_total, c.expected.size()) << c.desc;
  }
}

TEST_F(DiffConfigsTest, CountsSumChangedSections) {
  std::vector<std::string> big_texts;
  // 1001 distinct lines, reversed on the new side.
  for (int k = 0; k < 1001; ++k) big_texts.push_back(numbered("vlan ", k));
  const Lines big_old(big_texts.begin(), big_texts.end());
  const Lines big_new(big_old.rbegin(), big_old.rend());
  const auto old_config = config(
      {{"s1", {"a", "b", "c"}}, {"s2", {"x"}}, {"big", big_old}, {"gone", {"g1", "g2"}}, {"moved", {"p", "q", "r"}}});
  const auto new_config = config(
      {{"s1", {"a", "x", "c", "d"}}, {"s2", {"x"}}, {"big", big_new}, {"moved", {"r", "p", "q"}}, {"fresh", {"f1"}}});
  const DiffResult result = diff_configs(old_config, new_config, "a", "b");
  ASSERT_EQ(result.sections.size(), 6u);
  // s1: -b +x +d; gone: -g1 -g2; moved: +r -r; fresh: +f1; big is only reordered.
  EXPECT_EQ(result.sections[2].status, SectionStatus::modified);
  // Unlike the two-line swap in SectionCases, this 1001-line reversal is reported as modified and
  // reordered with no added or removed lines at all.
  EXPECT_TRUE(result.sections[2].reordered);
  EXPECT_EQ(result.sections[2].added + result.sections[2].removed, 0u);
  // Six sections, five changed (all but s2); added is 2 in s1, 1 in moved and 1 in fresh, so 4;
  // removed is 1 in s1, 2 in gone and 1 in moved, so 4.
  EXPECT_EQ(result.counts, (Counts{6, 5, 4, 4, 0, 0, 0}));
}

TEST_F(DiffConfigsTest, IdenticalConfigsAreUnchanged) {
  const auto parsed = config({{"hostname", {"hostname core1"}}, {"line vty 0 4", {"transport input ssh", "login"}}});
  // The same object is passed as both sides.
  const DiffResult result = diff_configs(parsed, parsed, "a", "b");
  ASSERT_EQ(result.sections.size(), 2u);
  for (const SectionDiff& section : result.sections) {
    EXPECT_EQ(section.status, SectionStatus::unchanged) << section.name;
    EXPECT_FALSE(section.reordered) << section.name;
  }
  // An unchanged section still lists its lines, each one marked as same.
  EXPECT_EQ(result.sections[1].lines, lines_of(LineKind::same, {"transport input ssh", "login"}));
  EXPECT_TRUE(result.findings.empty());
  EXPECT_EQ(result.counts, (Counts{2, 0, 0, 0, 0, 0, 0}));
}

TEST_F(DiffConfigsTest, EmptyConfigsStillCarryFormatAndTime) {
  const DiffResult result =
      diff_configs(config({}, ConfigFormat::cisco_ios), config({}, ConfigFormat::junos_set), "old", "new");
  // With no sections, everything but the labels, the newer side's format and the pinned time is
  // empty or zero.
  EXPECT_EQ(result, (DiffResult{"old", "new", ConfigFormat::junos_set, {}, {}, Counts{}, 1'700'000'000, {}, {}}));
}

TEST_F(DiffConfigsTest, FormatIsTheNewerOnesAndNamesStillMatch) {
  const DiffResult result = diff_configs(config({{"system", {"host-name r1"}}}, ConfigFormat::junos_hierarchical),
                                         config({{"system", {"host-name r1"}}}, ConfigFormat::generic), "a", "b");
  EXPECT_EQ(result.format, ConfigFormat::generic);
  ASSERT_EQ(result.sections.size(), 1u);
  EXPECT_EQ(result.sections[0].status, SectionStatus::unchanged);
}

TEST_F(DiffConfigsTest, ClockBefore1970GivesZero) {
  // A second override in this scope sets the clock one day before 1970, and a time before the
  // epoch must come out as 0.
  const testing_support::ClockOverride before_1970(std::chrono::seconds(-86'400));
  EXPECT_EQ(diff_configs(config({}), config({}), "a", "b").compared_at, 0);
}

TEST_F(DiffConfigsTest, ResultOwnsItsTexts) {
  DiffResult result;
  {
    std::string old_label = "old label";
    const auto old_config = config({{"vlan 10", {"name users"}}});
    const auto new_config = config({{"vlan 10", {"name staff"}}});
    // old_label and both configurations end at the closing brace, and old_label is overwritten
    // before that, so the result must hold its own copies of every text it reports.
    result = diff_configs(old_config, new_config, old_label, "new label");
    old_label.assign("changed");
  }
  EXPECT_EQ(result.old_label, "old label");
  EXPECT_EQ(result.sections[0].name, "vlan 10");
  EXPECT_EQ(result.sections[0].lines,
            (std::vector<DiffLine>{{LineKind::removed, "name users"}, {LineKind::added, "name staff"}}));
}

// Reads, parses and compares two files and hands back only the result: the
// texts, the configurations and the brace form's rebuilt lines are gone by
// the time the caller reads it.
DiffResult compare_files(const std::string& old_path, const std::string& new_path) {
  auto old_text = read_file_text(old_path);
  auto new_text = read_file_text(new_path);
  // Both texts and both parsed configurations are temporaries that end once this return completes,
  // leaving nothing behind for the result to view.
  return diff_configs(parse_config(std::move(old_text).value()), parse_config(std::move(new_text).value()), "old",
                      "new");
}

// In every format the lines view different bytes (the file's text, or lines
// rebuilt from braces), so each must stay valid in a result that outlived
// them, and in a copy that outlived that result. The sanitizer build fails on
// any read of freed bytes.
TEST_F(DiffConfigsTest, AResultOutlivesTheTextsItWasMadeFrom) {
  struct Case {
    const char* desc;
    std::string_view old_text;
    std::string_view new_text;
  };
  const Case kCases[] = {
      {"cisco-ios", "hostname a\ninterface Gi0/1\n description up\n shutdown\n",
       "hostname a\ninterface Gi0/1\n description down\n shutdown\nip route 0.0.0.0 0.0.0.0 192.0.2.1\n"},
      {"junos-set", "set system host-name a\nset version 1\n", "set system host-name b\nset version 1\n"},
      {"junos-hierarchical", "system {\n host-name a;\n}\nversion 1;\n", "system {\n host-name b;\n}\nversion 1;\n"},
      {"generic", "system\n name a\n", "system\n name b\n"},
  };
  const testing_support::TempFolder folder;
  for (const Case& c : kCases) {
    const std::string old_path = folder / (std::string(c.desc) + ".old");
    const std::string new_path = folder / (std::string(c.desc) + ".new");
    testing_support::write_bytes(old_path, c.old_text);
    testing_support::write_bytes(new_path, c.new_text);
    // Parsed straight from the literals in kCases, which outlive every result here, so this
    // reference result cannot dangle.
    const DiffResult expected =
        diff_configs(parse_config_borrowing(c.old_text), parse_config_borrowing(c.new_text), "old", "new");
    // Ensures each case really has differing lines to carry; an empty diff would let the lifetime
    // check pass without reading any text.
    ASSERT_GT(expected.counts.lines_added, 0u) << c.desc;

    DiffResult result = compare_files(old_path, new_path);
    EXPECT_EQ(result, expected) << c.desc;

    const DiffResult copy = result;
    // Overwrites the original result, so the copy must not share any bytes with it.
    result = DiffResult();
    EXPECT_EQ(copy, expected) << c.desc;
  }
}

// The whole comparison shares scratch space across sections; each section
// must come out exactly as if it were compared alone.
TEST_F(DiffConfigsTest, EverySectionMatchesItsStandAloneComparison) {
  // The fixed seed 99 makes every run draw the same sections.
  std::mt19937 rng(99);
  static const char* const kTexts[] = {"a", "b", "c", "d"};
  std::uniform_int_distribution<size_t> pick(0, 3);
  // Sections get 0 to 10 lines chosen from four texts, so empty sections and repeated lines are
  // both common.
  std::uniform_int_distribution<size_t> length(0, 10);
  auto random_lines = [&] {
    Lines lines(length(rng));
    for (std::string_view& line : lines) line = kTexts[pick(rng)];
    return lines;
  };
  for (int round = 0; round < 200; ++round) {
    std::vector<ConfigSection> old_sections;
    std::vector<ConfigSection> new_sections;
    for (int k = 0; k < 30; ++k) {
      old_sections.push_back({numbered("s", k), random_lines()});
      // Every fifth section is copied unchanged, so unchanged sections are exercised alongside
      // changed ones.
      new_sections.push_back(k % 5 == 0 ? old_sections.back() : ConfigSection{numbered("s", k), random_lines()});
    }
    // One large section on the set road amid the small ones.
    Lines big(1001, "a");
    // Lines start as "a" and are overwritten by random picks; the new side is a shuffle of the
    // same lines.
    for (std::string_view& line : big) line = kTexts[pick(rng)];
    old_sections.push_back({"big", big});
    std::shuffle(big.begin(), big.end(), rng);
    new_sections.push_back({"big", big});

    // Copies handed over and temporaries handed over must give one result.
    const ParsedConfig old_config = config(old_sections);
    const ParsedConfig new_config = config(new_sections);
    DiffResult read_only = diff_configs(old_config, new_config, "a", "b");
    const DiffResult result = diff_configs(config(old_sections), config(new_sections), "a", "b");
    // Copies the time across so that the comparison on the next line checks only the diff
    // contents.
    read_only.compared_at = result.compared_at;
    ASSERT_EQ(read_only, result) << "round " << round;
    // Names s0 to s29 and big are distinct and appear in the same order on both sides, so section
    // k of the result belongs to input section k.
    ASSERT_EQ(result.sections.size(), old_sections.size());
    for (size_t k = 0; k < old_sections.size(); ++k) {
      // A fresh comparer per section carries no scratch state from other sections, which makes it
      // the stand-alone reference.
      SectionLineComparer alone;
      const Lines& old_lines = old_sections[k].lines;
      const Lines& new_lines = new_sections[k].lines;
      const SectionDiff& section = result.sections[k];
      ASSERT_EQ(section.lines, alone.diff(old_lines, new_lines)) << "round " << round << " section " << k;
      ASSERT_EQ(section.reordered, alone.reordered(old_lines, new_lines)) << "round " << round << " section " << k;
    }
  }
}

// The extended MGMT list exists only on the old side and NEW only on the new side, while the vty
// section is the same on both.
TEST_F(DiffConfigsTest, FindingsComeFromTheRiskRulesAndAreCounted) {
  const auto old_config = config({{"ip access-list extended MGMT", {"permit tcp host 10.0.0.1 any eq 22"}},
                                  {"line vty 0 4", {"transport input ssh"}}});
  const auto new_config = config(
      {{"line vty 0 4", {"transport input ssh"}}, {"ip access-list standard NEW", {"permit 10.1.0.0 0.0.255.255"}}});
  const DiffResult result = diff_configs(old_config, new_config, "a", "b");
  // Findings follow section order: the removed list first, then the added one.
  ASSERT_EQ(result.findings.size(), 2u);
  EXPECT_EQ(result.findings[0].rule, "acl-removed");
  EXPECT_EQ(result.findings[0].section, "ip access-list extended MGMT");
  EXPECT_EQ(result.findings[1].rule, "acl-added");
  // 3 sections with 2 changed and one line each way, and the later members are no longer all zero
  // once findings exist.
  EXPECT_EQ(result.counts, (Counts{3, 2, 1, 1, 1, 1, 0}));
}

}  // namespace
}  // namespace pelmora
