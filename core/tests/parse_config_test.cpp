/*
 * Tests how configuration exports are parsed: the volatile-line check, format detection over a
 * window of leading lines, and the three ways a text is cut into sections. Those are indented
 * blocks for IOS and generic text, grouping by the words after set or delete, and rewriting brace
 * hierarchies into set commands that are then grouped the same way. The file also checks at
 * compile time which argument kinds parse_config and parse_config_borrowing accept, that a parsed
 * configuration keeps its text alive through copies, and that push_line finds or appends sections
 * by exact name. Most tests are case tables whose parse results are compared whole with lists of
 * ConfigSection.
 */
#include "parse/parse_config.h"

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "file_bytes.h"
#include "parse/hierarchy.h"
#include "parse/line_rules.h"
#include "parse/section_index.h"
#include "parse/set_lines.h"
#include "repeated_text.h"
#include "temp_folder.h"
#include "util/file_ops.h"

namespace pelmora {

// Readable failures: names and lines quoted, with control bytes made visible.
void PrintTo(const ConfigSection& section, std::ostream* os) {
  *os << ::testing::PrintToString(section.name) << ": " << ::testing::PrintToString(section.lines);
}

namespace {

using Sections = std::vector<ConfigSection>;
using testing_support::repeated;

// One text holding `lines`, each ended by a line feed.
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  // Every line gets its own feed, the last one included, so the text never ends partway through a
  // line.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The set commands of a brace-form text, in the order they are produced.
std::vector<std::string> set_commands(std::string_view text) {
  std::vector<std::string> commands;
  // Each command arrives as a view and is copied into a string at once, so the list does not
  // depend on how long that view stays valid.
  to_set_lines(text, [&commands](std::string_view command) { commands.emplace_back(command); });
  return commands;
}

std::string with_crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    // A carriage return goes in before every line feed, turning the LF ends into CRLF.
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// ---------------------------------------------------------------- volatile lines

TEST(IsVolatileTest, MatchesTheSevenPrefixesAfterLeadingWhiteSpace) {
  // Prefixes match case-sensitively and only at the start after leading white space. That white
  // space includes a no-break space but not a byte-order mark, and the prefix alone, with nothing
  // after it, is enough.
  struct Case {
    const char* desc;
    std::string_view line;
    bool is_volatile;
  };
  constexpr Case kCases[] = {
      {"clock period", "ntp clock-period 17179869", true},
      {"banner", "Building configuration...", true},
      {"size line", "Current configuration : 1234 bytes", true},
      {"IOS change stamp", "! Last configuration change at 10:00:01 UTC Mon Jan 1 2024", true},
      {"NVRAM stamp", "! NVRAM config last updated at 10:00:01 UTC", true},
      {"Junos change stamp", "## Last changed: 2024-01-01 10:00:00 UTC", true},
      {"Junos commit stamp", "## Last commit: 2024-01-01 10:00:00 UTC by admin", true},
      {"prefix alone", "ntp clock-period", true},
      {"indented by spaces and tabs", " \t Building configuration", true},
      {"indented by a no-break space", "\xC2\xA0## Last commit:", true},
      {"other NTP setting", "ntp server 192.0.2.1", false},
      {"letter case differs", "building configuration", false},
      {"no space after the mark", "!Last configuration change", false},
      {"colon missing", "## Last changed 2024", false},
      {"behind a byte-order mark",
       "\xEF\xBB\xBF"
       "Building configuration",
       false},
      {"prefix inside the line", "description Building configuration", false},
      {"empty", "", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(is_volatile(c.line), c.is_volatile) << c.desc;
}

// ---------------------------------------------------------------- format detection

TEST(FormatDetectionTest, PicksTheFirstRuleThatApplies) {
  // Rules are tried in order: set lines, then brace lines, then IOS markers, then generic. Five
  // set or delete lines in ten make junos_set and four do not; one brace line in eight makes
  // junos_hierarchical and one in nine does not. The window is the first 400 lines: blank lines
  // take up room in it but do not count toward a ratio, while comment and volatile lines do count.
  // A lone '!' or a line starting interface, hostname, version, ip access-list or access-list is
  // an IOS marker.
  struct Case {
    const char* desc;
    std::string text;
    ConfigFormat format;
  };
  const Case kCases[] = {
      {"empty text", "", ConfigFormat::generic},
      {"blank lines only", "\n  \n\t\r\n\xE3\x80\x80\n", ConfigFormat::generic},
      {"five set lines of ten", repeated("set a b c\n", 5) + repeated("word\n", 5), ConfigFormat::junos_set},
      {"four set lines of ten", repeated("set a b c\n", 4) + repeated("word\n", 6), ConfigFormat::generic},
      {"delete lines count as set lines", repeated("delete a b\n", 5) + repeated("word\n", 5), ConfigFormat::junos_set},
      {"tab after set is not set-style", repeated("set\ta b c\n", 5) + repeated("word\n", 5), ConfigFormat::generic},
      {"set lines indented", repeated("  set a b c  \n", 5) + repeated("word\n", 5), ConfigFormat::junos_set},
      {"one brace line of eight", "a {\n" + repeated("word\n", 7), ConfigFormat::junos_hierarchical},
      {"one brace line of nine", "a {\n" + repeated("word\n", 8), ConfigFormat::generic},
      {"a closing line counts as brace", "}\n" + repeated("word\n", 7), ConfigFormat::junos_hierarchical},
      {"a closing line with more text does not", "};\n" + repeated("word\n", 7), ConfigFormat::generic},
      {"set rule comes before brace rule", repeated("set a {\n", 5) + repeated("word\n", 5), ConfigFormat::junos_set},
      {"brace rule comes before IOS markers", "interface x {\n" + repeated("hostname h\n", 7),
       ConfigFormat::junos_hierarchical},
      {"exclamation mark alone is an IOS marker", "!\n" + repeated("word\n", 20), ConfigFormat::cisco_ios},
      {"interface", "interface Gi0/1\n", ConfigFormat::cisco_ios},
      {"hostname", "hostname edge1\n", ConfigFormat::cisco_ios},
      {"version", "version 15.2\n", ConfigFormat::cisco_ios},
      {"named access list, no space needed", "ip access-listX\n", ConfigFormat::cisco_ios},
      {"numbered access list", "access-list 10 permit any\n", ConfigFormat::cisco_ios},
      {"exclamation comment is no marker", "! hello\nword\n", ConfigFormat::generic},
      {"markers are case-sensitive", "Interface Gi0/1\nHostname edge1\n", ConfigFormat::generic},
      {"marker word without its space", "interface\nhostname\n", ConfigFormat::generic},
      {"no markers at all", "alpha\n beta\n", ConfigFormat::generic},
      {"comment and volatile lines are counted", "# x\n## Last commit: y\n" + repeated("set a b c\n", 2),
       ConfigFormat::junos_set},
      {"byte-order mark hides the set word",
       "\xEF\xBB\xBF"
       "set system host-name edge\n",
       ConfigFormat::generic},
      {"400 blank lines hide what follows", repeated("\n", 400) + repeated("set a b c\n", 10), ConfigFormat::generic},
      {"399 blank lines do not", repeated("\n", 399) + repeated("set a b c\n", 10), ConfigFormat::junos_set},
      {"lines after the window do not count", repeated("set a b c\n", 200) + repeated("word\n", 201),
       ConfigFormat::junos_set},
      {"CRLF line ends", with_crlf(repeated("set a b c\n", 5) + repeated("word\n", 5)), ConfigFormat::junos_set},
  };
  // The text is passed as a fresh string because the owning parse_config refuses a const
  // reference, as the static_asserts below fix.
  for (const Case& c : kCases) EXPECT_EQ(parse_config(std::string(c.text)).format, c.format) << c.desc;
}

// ---------------------------------------------------------------- indented sectioning

constexpr std::string_view kIosExport =
    "Building configuration...\n"
    "version 15.2\n"
    "!\n"
    "hostname edge1\n"
    "interface Gi0/1\n"
    " description uplink\n"
    " switchport mode access\n"
    "!\n"
    " shutdown\n"
    "ip route 0.0.0.0 0.0.0.0 192.0.2.1\n"
    "ip route 198.51.100.0 255.255.255.0 192.0.2.2\n"
    "snmp-server location lab\n"
    "end\n";

// The banner is volatile and the '!' lines are comments, so neither appears. The indented shutdown
// after a '!' still belongs to interface Gi0/1, because comments do not end a block. The two ip
// route lines share a section named by their first two words, and headers such as hostname edge1
// become sections with no lines.
const Sections kIosSections = {
    {"version 15.2", {}},
    {"hostname edge1", {}},
    {"interface Gi0/1", {"description uplink", "switchport mode access", "shutdown"}},
    {"ip route", {"ip route 0.0.0.0 0.0.0.0 192.0.2.1", "ip route 198.51.100.0 255.255.255.0 192.0.2.2"}},
    {"snmp-server location", {"snmp-server location lab"}},
    {"end", {}},
};

TEST(IndentedSectionsTest, CutsAnIosExportIntoSections) {
  // The borrowing parse reads the constant in place; the constant lives for the whole program, so
  // the views stay valid.
  const ParsedConfig parsed = parse_config_borrowing(kIosExport);
  EXPECT_EQ(parsed.format, ConfigFormat::cisco_ios);
  EXPECT_EQ(parsed.sections, kIosSections);
}

TEST(IndentedSectionsTest, LineEndsDoNotChangeSections) {
  const std::string crlf_text = with_crlf(kIosExport);
  // CRLF ends and a missing final line feed must each give a result equal to the plain text's,
  // format included.
  EXPECT_EQ(parse_config(std::string(crlf_text)), parse_config_borrowing(kIosExport));
  std::string without_last_feed(kIosExport);
  without_last_feed.pop_back();
  EXPECT_EQ(parse_config(std::string(without_last_feed)), parse_config_borrowing(kIosExport));
}

TEST(IndentedSectionsTest, FollowsTheBlockAndMergeRules) {
  struct Case {
    const char* desc;
    std::string text;
    Sections sections;
  };
  // Each row isolates one rule. One example: indented lines before any margin line go to global,
  // which is listed first. A later header written global merges into it, so a, b and c end up
  // together.
  const Case kCases[] = {
      {"a carriage return without a line feed does not split a line",
       "hostname a\rb\ninterface x\r description y\n",
       {{"hostname a\rb", {}}, {"interface x\r description y", {}}}},
      {"comments are dropped; '!' glued to text is no comment",
       "!\n! note\n#x\n  # indented\n !\n!---\n!\tx\n",
       {{"!---", {}}, {"!\tx", {}}}},
      {"indented lines before the first margin line form global, first in the list",
       " a\n\tb\nhostname x\nglobal\n c\n",
       {{"global", {"a", "b", "c"}}, {"hostname x", {}}}},
      {"blank, comment and volatile lines do not end a block",
       "interface a\n x\n\n  \n! c\n# d\nBuilding configuration\n y\n",
       {{"interface a", {"x", "y"}}}},
      {"indented volatile lines are no children",
       "interface a\n Building configuration...\n ntp clock-period 1\n x\n",
       {{"interface a", {"x"}}}},
      {"a repeated header merges at its first place",
       "interface a\n x\ninterface b\n y\ninterface a\n z\n",
       {{"interface a", {"x", "z"}}, {"interface b", {"y"}}}},
      {"headers differing in trailing white space are one section",
       "interface a  \n x\ninterface a\t\xC2\xA0\n y\n",
       {{"interface a", {"x", "y"}}}},
      {"nested sub-blocks flatten into their margin line",
       "policy-map p\n class c\n  police 1000\n",
       {{"policy-map p", {"class c", "police 1000"}}}},
      {"keyword statements are collected by their first two words",
       "logging host 192.0.2.1\nhostname h\nlogging host 192.0.2.2\nusername bob secret x\n",
       {{"logging host", {"logging host 192.0.2.1", "logging host 192.0.2.2"}},
        {"hostname h", {}},
        {"username bob", {"username bob secret x"}}}},
      {"every statement keyword collects",
       "aaa new-model\naccess-list 10 permit any\ncrypto key x\nip domain x\nlogging on\nno ip http\n"
       "ntp server x\nservice timestamps\nsnmp-server community c\nspanning-tree mode x\nusername u\n",
       {{"aaa new-model", {"aaa new-model"}},
        {"access-list 10", {"access-list 10 permit any"}},
        {"crypto key", {"crypto key x"}},
        {"ip domain", {"ip domain x"}},
        {"logging on", {"logging on"}},
        {"no ip", {"no ip http"}},
        {"ntp server", {"ntp server x"}},
        {"service timestamps", {"service timestamps"}},
        {"snmp-server community", {"snmp-server community c"}},
        {"spanning-tree mode", {"spanning-tree mode x"}},
        {"username u", {"username u"}}}},
      {"keywords are case-sensitive",
       "IP route 1 2 3\nIP route 4 5 6\n",
       {{"IP route 1 2 3", {}}, {"IP route 4 5 6", {}}}},
      {"the shared name has one space; the line keeps its own spacing",
       "ip   route 1\nip\troute\xE3\x80\x80"
       "2  \n",
       {{"ip route",
         {"ip   route 1",
          "ip\troute\xE3\x80\x80"
          "2"}}}},
      {"a keyword alone is a section without lines", "logging  \nlogging\n", {{"logging", {}}}},
      {"an access list block keeps its whole header; alone it is collected",
       "ip access-list extended EDGE\n permit ip any any\nip access-list extended EDGE2\n",
       {{"ip access-list extended EDGE", {"permit ip any any"}},
        {"ip access-list", {"ip access-list extended EDGE2"}}}},
      {"a block header named like a shared section joins it",
       "ip route 1\nip route\n x\n",
       {{"ip route", {"ip route 1", "x"}}}},
      {"other leading white space opens a block and stays in the header",
       "interface a\n\fhostname h\n\xC2\xA0x\n",
       {{"interface a", {}}, {"\fhostname h", {}}, {"\xC2\xA0x", {}}}},
      {"a byte-order mark stays at the start of the header",
       "\xEF\xBB\xBF"
       "set system host-name edge\n",
       {{"\xEF\xBB\xBF"
         "set system host-name edge",
         {}}}},
      {"a line that occurs twice is kept twice", "interface a\n x\n x\n", {{"interface a", {"x", "x"}}}},
      {"only comments and volatile lines", "!\n! Last configuration change\n  \n", {}},
  };
  for (const Case& c : kCases) {
    const ParsedConfig parsed = parse_config(std::string(c.text));
    // Only IOS or generic is required here, because both formats are cut by these same rules.
    EXPECT_TRUE(parsed.format == ConfigFormat::cisco_ios || parsed.format == ConfigFormat::generic) << c.desc;
    EXPECT_EQ(parsed.sections, c.sections) << c.desc;
  }
}

// Text with no marker in the window is generic and is cut by the indented rules; a lone '!' put in
// front makes it IOS but leaves the sections the same.
TEST(IndentedSectionsTest, GenericTextIsCutLikeIos) {
  const std::string generic = "system\n name edge\nlogging host x\n";
  const ParsedConfig parsed = parse_config(std::string(generic));
  EXPECT_EQ(parsed.format, ConfigFormat::generic);
  EXPECT_EQ(parsed.sections, (Sections{{"system", {"name edge"}}, {"logging host", {"logging host x"}}}));
  // The same text behind an IOS marker gives the same sections.
  const std::string marked = "!\n" + generic;
  EXPECT_EQ(parse_config(std::string(marked)).sections, parsed.sections);
}

// Detection looks only at the window, but the whole text is cut with the chosen format's rules.
// Here 400 '!' lines make the text IOS, so the later set commands become headers with no lines
// instead of set groups. In the second text, 400 blank lines make it generic, yet the interface
// block after them is still cut.
TEST(IndentedSectionsTest, TheWindowDecidesButTheWholeTextIsCut) {
  const std::string ios_then_set_text = repeated("!\n", 400) + "set system host-name a\nset x y z\n";
  const ParsedConfig ios_then_set = parse_config(std::string(ios_then_set_text));
  EXPECT_EQ(ios_then_set.format, ConfigFormat::cisco_ios);
  EXPECT_EQ(ios_then_set.sections, (Sections{{"set system host-name a", {}}, {"set x y z", {}}}));

  const std::string blank_then_text_text = repeated("\n", 400) + "interface a\n x\n";
  const ParsedConfig blank_then_text = parse_config(std::string(blank_then_text_text));
  EXPECT_EQ(blank_then_text.format, ConfigFormat::generic);
  EXPECT_EQ(blank_then_text.sections, (Sections{{"interface a", {"x"}}}));
}

// ---------------------------------------------------------------- set-line grouping

TEST(SetLinesTest, GroupsByTheWordsAfterSetOrDelete) {
  // A section is named by the second and third words of a line that starts with set or delete and
  // then white space, or by the second word alone when the line has exactly three words. Two
  // words, or any other first word, give global. For example, set system host-name edge3 goes to
  // system host-name.
  struct Case {
    const char* desc;
    std::string command;
    std::string section;
  };
  const Case kCases[] = {
      {"four words", "set system host-name edge3", "system host-name"},
      {"many words", "set interfaces ge-0/0/0 unit 0 family inet address 192.0.2.1/24", "interfaces ge-0/0/0"},
      {"exactly three words", "set version 12.1", "version"},
      {"delete", "delete interfaces ge-0/0/1 disable", "interfaces ge-0/0/1"},
      {"two words", "set system", "global"},
      {"other first word", "deactivate interfaces ge-0/0/1", "global"},
      {"first word in capitals", "Set system host-name x", "global"},
      {"first word only starts with set", "setx system host-name", "global"},
      {"tab after set", "set\tsystem\thost-name x", "system host-name"},
      {"runs of white space", "set  system \xE3\x80\x80 host-name  x", "system host-name"},
      {"exclamation glued to text is no comment", "!x", "global"},
  };
  for (const Case& c : kCases) {
    // group_set_lines takes a whole text, and one line without a feed counts as a text too.
    const Sections expected = {{c.section, {c.command}}};
    EXPECT_EQ(group_set_lines(c.command), expected) << c.desc;
    // The same line after one set command, which makes the text a set export.
    const std::string text = "set lead x y\n" + c.command + "\n";
    const ParsedConfig parsed = parse_config(std::string(text));
    EXPECT_EQ(parsed.format, ConfigFormat::junos_set) << c.desc;
    EXPECT_EQ(parsed.sections, (Sections{{"lead x", {"set lead x y"}}, {c.section, {c.command}}})) << c.desc;
  }
}

TEST(SetLinesTest, StoresTrimmedCommandsAndSkipsNoise) {
  // Stored commands are trimmed, trailing carriage return included, and blank, '#', '!' and
  // volatile lines are dropped. Repeated commands are kept twice, and a delete line joins the set
  // lines that share its words.
  const std::vector<std::string> commands = {
      "  set system host-name a \r",
      "",
      " \t",
      "# comment",
      "!",
      "! comment",
      "  ! indented comment",
      "## Last commit: 2024-01-01 by admin",
      "ntp clock-period 5",
      "set system host-name b",
      "set version 1",
      "set system host-name b",
      "set version 2",
      "delete system host-name b",
  };
  const Sections expected = {
      {"system host-name",
       {"set system host-name a", "set system host-name b", "set system host-name b", "delete system host-name b"}},
      {"version", {"set version 1", "set version 2"}},
  };
  const std::string text = joined(commands);
  EXPECT_EQ(group_set_lines(text), expected);

  const ParsedConfig parsed = parse_config(std::string(text));
  EXPECT_EQ(parsed.format, ConfigFormat::junos_set);
  EXPECT_EQ(parsed.sections, expected);
  const std::string crlf_text = with_crlf(text);
  // CRLF ends change nothing, because the stored commands are trimmed of the carriage return.
  EXPECT_EQ(parse_config(std::string(crlf_text)), parsed);
}

TEST(SetLinesTest, SectionsKeepTheOrderOfFirstSight) {
  // Sections follow the order in which their names first appear, and a later line with a known
  // name joins that earlier section. set b x has only three words, so it is named b and does not
  // join b x.
  const ParsedConfig parsed = parse_config_borrowing("set b x y\nset a x y\nset b x z\nset b x\n");
  EXPECT_EQ(parsed.sections,
            (Sections{{"b x", {"set b x y", "set b x z"}}, {"a x", {"set a x y"}}, {"b", {"set b x"}}}));
}

// ---------------------------------------------------------------- hierarchy conversion

constexpr std::string_view kJunosExport =
    "## Last changed: 2024-01-01 10:00:00 UTC\n"
    "version 12.1R1;\n"
    "system {\n"
    "    host-name edge2;\n"
    "    services {\n"
    "        ssh;\n"
    "    }\n"
    "}\n"
    "inactive: interfaces {\n"
    "    ge-0/0/0 {\n"
    "        description uplink;\n";

TEST(HierarchyTest, RewritesBracesAsSetCommands) {
  // Each statement ending in ';' becomes set, then the entries still open, then the statement. The
  // stamp line is dropped, inactive: is taken off its entry, and the text ends with two levels
  // still open, which is accepted.
  EXPECT_EQ(set_commands(kJunosExport),
            (std::vector<std::string>{"set version 12.1R1", "set system host-name edge2", "set system services ssh",
                                      "set interfaces ge-0/0/0 description uplink"}));
  const ParsedConfig parsed = parse_config_borrowing(kJunosExport);
  EXPECT_EQ(parsed.format, ConfigFormat::junos_hierarchical);
  EXPECT_EQ(parsed.sections, (Sections{{"version", {"set version 12.1R1"}},
                                       {"system host-name", {"set system host-name edge2"}},
                                       {"system services", {"set system services ssh"}},
                                       {"interfaces ge-0/0/0", {"set interfaces ge-0/0/0 description uplink"}}}));
  const std::string set_text = joined(set_commands(kJunosExport));
  // Grouping the brace text must give the same sections as grouping its rebuilt set commands
  // written out as a set export.
  EXPECT_EQ(parsed.sections, group_set_lines(set_text));
  const std::string crlf_text = with_crlf(kJunosExport);
  EXPECT_EQ(parse_config(std::string(crlf_text)), parsed);
}

TEST(HierarchyTest, HandlesMarksAndMalformedLines) {
  struct Case {
    const char* desc;
    std::string text;
    std::vector<std::string> commands;
  };
  const Case kCases[] = {
      {"inactive statement equals the unmarked one", "a {\ninactive: b;\nc;\n}\n", {"set a b", "set a c"}},
      {"inactive without its space is an ordinary word", "inactive:a {\nb;\n", {"set inactive:a b"}},
      {"exclamation line ending in ';' gives a command", "!x;\n! y;\n", {"set !x", "set ! y"}},
      {"volatile exclamation lines are still dropped",
       "! Last configuration change x;\n! NVRAM config last updated;\n",
       {}},
      {"'#' lines are comments", "# a;\n  #b {\nc;\n", {"set c"}},
      {"a closing line with nothing open changes nothing", "}\n}\na;\n", {"set a"}},
      {"a lone ';' with nothing open", ";\n", {"set "}},
      {"a brace followed by ';' closes nothing", "a {\n};\nb;\n", {"set a }", "set a b"}},
      {"a brace followed by a comment closes nothing", "a {\n} # end of a\nb;\n", {"set a b"}},
      {"annotations and cut-off lines are ignored", "/* note */\na {\nhalf line\nb;\n", {"set a b"}},
      {"a missing closing line leaves later statements deeper", "a {\nb {\n}\nc;\n", {"set a c"}},
      {"entries and statements are trimmed, inner spacing kept", "a   {\n  b  c ;\n", {"set a b  c"}},
      {"an empty entry joins as an empty word", "{\nb;\n", {"set  b"}},
      {"lines are trimmed before the closing test", "a {\n \t}\xC2\xA0\nb;\n", {"set b"}},
  };
  // The rows show that only a line that trims to exactly } closes a level, and that a line which
  // neither opens, closes nor ends in ';' is dropped. They also show that inactive: is taken off
  // only when a space follows it, and that '#' lines are comments while '!' lines are statements
  // unless they are volatile.
  for (const Case& c : kCases) EXPECT_EQ(set_commands(c.text), c.commands) << c.desc;
}

TEST(HierarchyTest, LoneSemicolonIsFiledUnderGlobal) {
  const ParsedConfig parsed = parse_config_borrowing("a {\n}\n;\n");
  EXPECT_EQ(parsed.format, ConfigFormat::junos_hierarchical);
  // The lone ';' gives set and a space; trimmed to the single word set, it has fewer than three
  // words, so it is filed under global.
  EXPECT_EQ(parsed.sections, (Sections{{"global", {"set"}}}));
}

// ---------------------------------------------------------------- who keeps the text

template <typename Text>
concept OwningParseTakes = requires(Text&& text) {
  // Holds when a call of parse_config with this argument kind compiles; it is used only by the
  // static_asserts below, and BorrowingParseTakes does the same for parse_config_borrowing.
  parse_config(std::forward<Text>(text));
};
template <typename Text>
concept BorrowingParseTakes = requires(Text&& text) {
  parse_config_borrowing(std::forward<Text>(text));
};

// `parse_config(*read_file_text(path))` would view the text of a temporary
// that is gone at the end of the statement, so it must not compile; the text
// is handed over (moved or explicitly copied) or, for a text that outlives
// the result, lent by name.
static_assert(!OwningParseTakes<decltype(*read_file_text(""))>);
// A named string lent by const reference is refused too, so the owning parse always receives text
// it can keep; the caller moves it or copies it on purpose.
static_assert(!OwningParseTakes<const std::string&>);
static_assert(OwningParseTakes<std::string>);
static_assert(OwningParseTakes<decltype(read_file_text("").value())>);
// The borrowing form refuses a string prvalue, whose bytes would be gone at the end of the
// statement, but it accepts a pointer to a literal.
static_assert(!BorrowingParseTakes<std::string>);
static_assert(BorrowingParseTakes<const char*>);

// Every format, the brace form's rebuilt lines included: the configuration is
// read after the file's text has gone with its temporary, and a copy after
// the original has gone. The sanitizer build fails on any read of freed bytes.
TEST(ParsedConfigTest, KeepsTheTextItWasParsedFrom) {
  struct Case {
    const char* desc;
    std::string_view text;
    ConfigFormat format;
  };
  const Case kCases[] = {
      {"cisco-ios", kIosExport, ConfigFormat::cisco_ios},
      {"junos-set", "set system host-name a\nset version 1\n", ConfigFormat::junos_set},
      {"junos-hierarchical", kJunosExport, ConfigFormat::junos_hierarchical},
      {"generic", "system\n name edge\n", ConfigFormat::generic},
  };
  const testing_support::TempFolder folder;
  for (const Case& c : kCases) {
    // Each format's text goes to its own file in the temporary folder, named after the row's desc.
    const std::string path = folder / c.desc;
    testing_support::write_bytes(path, c.text);
    const ParsedConfig expected = parse_config_borrowing(c.text);

    // The file's text exists only as a temporary inside this statement, so each later read of
    // parsed depends on parsed having taken that text over.
    ParsedConfig parsed = parse_config(read_file_text(path).value());
    EXPECT_EQ(parsed.format, c.format) << c.desc;
    EXPECT_EQ(parsed.sections, expected.sections) << c.desc;

    // The copy is checked after the original has been reset, so the test fails under the sanitizer
    // if the copy still relied on bytes owned by parsed.
    const ParsedConfig copy = parsed;
    parsed = ParsedConfig();
    EXPECT_EQ(copy.sections, expected.sections) << c.desc;
  }
}

// ---------------------------------------------------------------- push_line

TEST(PushLineTest, FindsOrCreatesWithoutMovingSections) {
  // push_line returns the index of the section with exactly that name, appending a new section
  // when the name is new, and appends the line when one is given. Existing sections keep their
  // places as new ones are added.
  std::vector<ConfigSection> sections;
  SectionIndex index;
  // b is created without a line; its second call adds two, and a call with no line adds nothing to
  // it.
  EXPECT_EQ(push_line(sections, index, "b"), 0u);
  EXPECT_EQ(push_line(sections, index, "a", "one"), 1u);
  EXPECT_EQ(push_line(sections, index, "b", "two"), 0u);
  EXPECT_EQ(push_line(sections, index, "a", "one"), 1u);
  // Names are case-sensitive, so A becomes a third section, and index.find returns nullopt for B
  // even though b exists.
  EXPECT_EQ(push_line(sections, index, "A"), 2u);
  EXPECT_EQ(push_line(sections, index, "b"), 0u);
  EXPECT_EQ(sections, (Sections{{"b", {"two"}}, {"a", {"one", "one"}}, {"A", {}}}));
  EXPECT_EQ(index.find(sections, "a"), 1u);
  EXPECT_EQ(index.find(sections, "B"), std::nullopt);
}

}  // namespace
}  // namespace pelmora
