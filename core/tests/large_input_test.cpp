// Inputs far beyond what a device exports on a good day: the parser and the
// comparison take them without recursion, quadratic blow-ups or a crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "diffcore/diff_configs.h"
#include "json_text.h"
#include "parse/parse_config.h"
#include "repeated_text.h"
#include "report/json_writer.h"

namespace pelmora {
namespace {

using testing_support::repeated;

constexpr std::size_t kDepth = 1'000'000;

// "set " followed by `depth` entries "a" and the statement.
std::string deep_command(std::size_t depth, std::string_view statement) {
  return "set " + repeated("a ", depth) + std::string(statement);
}

TEST(LargeInput, JunosHierarchyNestedAMillionLevelsDeep) {
  // One statement at the bottom, then every level closed and one more
  // statement at the top: the path is a million entries at its deepest.
  const std::string text = repeated("a {\n", kDepth) + "leaf x;\n" + repeated("}\n", kDepth) + "version 1;\n";
  const ParsedConfig config = parse_config(text);
  ASSERT_EQ(config.format, ConfigFormat::junos_hierarchical);
  ASSERT_EQ(config.sections.size(), 2u);
  EXPECT_EQ(config.sections[0].name, "a a");
  ASSERT_EQ(config.sections[0].lines.size(), 1u);
  EXPECT_EQ(config.sections[0].lines[0], deep_command(kDepth, "leaf x"));
  EXPECT_EQ(config.sections[1].name, "version");
  EXPECT_EQ(config.sections[1].lines, std::vector<std::string_view>{"set version 1"});

  // The deep line through the comparison and the JSON writer.
  const std::string changed_text = repeated("a {\n", kDepth) + "leaf y;\n";
  const ParsedConfig changed = parse_config(changed_text);
  const DiffResult result = diff_configs(config, changed, "old", "new");
  ASSERT_EQ(result.sections.size(), 2u);
  EXPECT_EQ(result.sections[0].status, SectionStatus::modified);
  EXPECT_EQ(result.sections[0].added, 1u);
  EXPECT_EQ(result.sections[0].removed, 1u);
  const std::string json = testing_support::compact_json([&](JsonWriter& out) { diff_result_to_json(result, out); });
  EXPECT_GT(json.size(), 4 * kDepth);
}

TEST(LargeInput, UnbalancedBracesAMillionTimesOver) {
  struct Case {
    const char* desc;
    std::string text;
    std::vector<std::string> lines;  // of the one section expected
    const char* section;
  };
  const Case cases[] = {
      // Closings with nothing open change nothing.
      {"a million closings first",
       repeated("}\n", kDepth) + "system {\nhost-name r1;\n",
       {"set system host-name r1"},
       "system host-name"},
      // Never closed: every later statement stays under the deep path.
      {"a million levels never closed", repeated("a {\n", kDepth) + "x;\n", {deep_command(kDepth, "x")}, "a a"},
      // Levels marked inactive open like any other.
      {"inactive levels", repeated("inactive: a {\n", kDepth) + "x;\n", {deep_command(kDepth, "x")}, "a a"},
  };
  for (const Case& c : cases) {
    const ParsedConfig config = parse_config(c.text);
    EXPECT_EQ(config.format, ConfigFormat::junos_hierarchical) << c.desc;
    ASSERT_EQ(config.sections.size(), 1u) << c.desc;
    EXPECT_EQ(config.sections[0].name, c.section) << c.desc;
    EXPECT_TRUE(std::ranges::equal(config.sections[0].lines, c.lines)) << c.desc;
  }
}

// Indentation depth is not recorded, so a million levels of indentation are
// one block like any other.
TEST(LargeInput, IosIndentedAMillionLevelsDeep) {
  std::string text = "interface Gi0/1\n";
  for (std::size_t level = 1; level <= 1000; ++level) text += std::string(level, ' ') + "level\n";
  text += std::string(kDepth, ' ') + "deepest\n";
  const ParsedConfig config = parse_config(text);
  ASSERT_EQ(config.sections.size(), 1u);
  EXPECT_EQ(config.sections[0].name, "interface Gi0/1");
  EXPECT_EQ(config.sections[0].lines.size(), 1001u);
  EXPECT_EQ(config.sections[0].lines.back(), "deepest");
}

}  // namespace
}  // namespace pelmora
