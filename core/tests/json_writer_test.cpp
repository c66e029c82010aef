/*
 * Tests the JSON report writer at three levels: the string escaper append_json_string, the writers
 * for single records (lines, sections, findings, counts), and a whole DiffResult in compact and
 * pretty layouts. Escaping is checked three ways: a table of special bytes, every other byte
 * copied as it is, and a byte-by-byte reference model run over many positions in a longer text.
 * The record writers run through a compact JsonWriter that appends to a string the caller owns.
 * The whole-result checks compare against golden files beside sample_result.h, and a last test
 * removes white space from the pretty form to tie the two layouts together.
 */
#include "report/json_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "golden/report/sample_result.h"
#include "json_text.h"
#include "report_text.h"

namespace pelmora {
namespace {

using report_sample::golden_text;
using report_sample::sample_result;
using testing_support::strip_json_white_space;

// The answer's form of a result, and the one diff.json gets.
std::string compact_json(const DiffResult& result) {
  // diff_result_to_json fills the JsonWriter the shared helper supplies, and the helper's returned
  // text is what the tests compare.
  return testing_support::compact_json([&](JsonWriter& json) { diff_result_to_json(result, json); });
}

// The pretty form is taken through the report layer as it renders the diff_json report file, so
// diff.json is compared with what the report code writes rather than with a direct writer call.
std::string pretty_json(const DiffResult& result) {
  return testing_support::report_text(result, ReportFile::diff_json);
}

// append_json_string adds the surrounding quotes itself, so the case tables list only the escaped
// body and this wraps it for the comparison; for example a becomes "a".
std::string in_quotes(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

// Starts from an empty buffer so the result is only the quoted, escaped text;
// AppendsToWhatTheBufferHolds covers a buffer that already holds text.
std::string json_string(std::string_view text) {
  std::string out;
  append_json_string(text, out);
  return out;
}

// One row of the escape table; desc is printed with a failing row.
struct EscapeCase {
  const char* desc;
  std::string_view input;
  std::string_view expected;  // without the enclosing quotes
};

TEST(AppendJsonString, EscapesEachSpecialByte) {
  using namespace std::string_view_literals;
  // The NUL row needs the sv literal: a plain literal would build a string_view that stops at the
  // first NUL, so its input would be empty.
  const EscapeCase cases[] = {
      {"NUL", "\x00"sv, "\\u0000"},
      {"SOH", "\x01", "\\u0001"},
      {"STX", "\x02", "\\u0002"},
      {"ETX", "\x03", "\\u0003"},
      {"EOT", "\x04", "\\u0004"},
      {"ENQ", "\x05", "\\u0005"},
      {"ACK", "\x06", "\\u0006"},
      {"BEL", "\x07", "\\u0007"},
      {"backspace", "\x08", "\\b"},
      {"tab", "\x09", "\\t"},
      {"line feed", "\x0a", "\\n"},
      {"vertical tab has no short form", "\x0b", "\\u000b"},
      {"form feed", "\x0c", "\\f"},
      {"carriage return", "\x0d", "\\r"},
      {"SO", "\x0e", "\\u000e"},
      {"SI", "\x0f", "\\u000f"},
      {"DLE", "\x10", "\\u0010"},
      {"DC1", "\x11", "\\u0011"},
      {"DC2", "\x12", "\\u0012"},
      {"DC3", "\x13", "\\u0013"},
      {"DC4", "\x14", "\\u0014"},
      {"NAK", "\x15", "\\u0015"},
      {"SYN", "\x16", "\\u0016"},
      {"ETB", "\x17", "\\u0017"},
      {"CAN", "\x18", "\\u0018"},
      {"EM", "\x19", "\\u0019"},
      {"SUB", "\x1a", "\\u001a"},
      {"escape, lower-case hex", "\x1b", "\\u001b"},
      {"FS", "\x1c", "\\u001c"},
      {"GS", "\x1d", "\\u001d"},
      {"RS", "\x1e", "\\u001e"},
      {"unit separator", "\x1f", "\\u001f"},
      {"double quote", "\"", "\\\""},
      {"backslash", "\\", "\\\\"},
      {"space is plain", " ", " "},
      {"solidus is not escaped", "/", "/"},
      {"DEL is not escaped", "\x7f", "\x7f"},
      {"em dash as UTF-8", "—", "—"},
      {"e acute as UTF-8", "é", "é"},
      {"four-byte character", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
      {"stray high byte passes as it is", "\xff", "\xff"},
      {"empty text", "", ""},
      {"runs between escapes", "a\"b\\c\nd\x01z", "a\\\"b\\\\c\\nd\\u0001z"},
      {"escapes back to back", "\t\t\"\"", "\\t\\t\\\"\\\""},
      {"escape at both ends", "\nmid\n", "\\nmid\\n"},
      {"html is not JSON's business", "<a href='x'>&amp;</a>", "<a href='x'>&amp;</a>"},
  };
  // Every row is checked even after a failure, and each failure carries its desc, so one wrong
  // byte does not hide the others.
  for (const auto& c : cases) {
    EXPECT_EQ(json_string(c.input), in_quotes(c.expected)) << c.desc;
  }
}

TEST(AppendJsonString, CopiesEveryOtherByteUnchanged) {
  // Walks from space to 0xff one byte at a time; with the 32 control bytes in the table above, all
  // 256 byte values are covered.
  for (int byte = 0x20; byte <= 0xff; ++byte) {
    // In this range only the quote and the backslash are escaped, and the table checks both.
    if (byte == '"' || byte == '\\') continue;
    // The int is narrowed to char, so values above 0x7f become the same high byte whether char is
    // signed or not.
    const std::string text(1, static_cast<char>(byte));
    EXPECT_EQ(json_string(text), in_quotes(text)) << "byte " << byte;
  }
}

// Long texts are scanned a word at a time; every byte must still be found
// wherever it stands in a word, and next to every other kind of byte.
TEST(AppendJsonString, FindsEachByteAtEveryPositionOfALongText) {
  // Reference model that escapes one byte at a time under the rules the table fixes, so the faster
  // scanner can be compared with it for every byte in every position.
  const auto byte_by_byte = [](std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
      // Unsigned view of the byte: with a signed char, bytes 0x80 to 0xff would be negative and
      // would wrongly pass the below-0x20 test.
      const auto byte = static_cast<unsigned char>(c);
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (c == '\b') {
        out += "\\b";
      } else if (c == '\t') {
        out += "\\t";
      } else if (c == '\n') {
        out += "\\n";
      } else if (c == '\f') {
        out += "\\f";
      } else if (c == '\r') {
        out += "\\r";
      } else if (byte < 0x20) {
        static constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
      } else {
        out += c;
      }
    }
    return out + "\"";
  };
  // Backgrounds around the odd byte: a letter, the high bytes 0x80 and 0xff, space as the lowest
  // plain byte, and '!' just below the quote, so each neighbour sits at an edge of the model's
  // cases.
  for (const char background : {'a', '\x80', '\xff', ' ', '!'}) {
    for (int byte = 0; byte < 256; ++byte) {
      // Nineteen positions put the odd byte at the start, somewhere inside and at the end of the
      // text, with background on one side or on both.
      for (std::size_t position = 0; position < 19; ++position) {
        std::string text(19, background);
        text[position] = static_cast<char>(byte);
        std::string out;
        append_json_string(text, out);
        // ASSERT stops at the first mismatch, because a broken scanner would otherwise fail
        // thousands of the 24,320 cases (5 backgrounds × 256 bytes × 19 positions).
        ASSERT_EQ(out, byte_by_byte(text)) << "byte " << byte << " at " << position << " among "
                                           << static_cast<int>(static_cast<unsigned char>(background));
      }
    }
  }
}

// The escaper appends and never clears: the opening bracket and the comma added between calls both
// stay, and each value arrives in its own quotes.
TEST(AppendJsonString, AppendsToWhatTheBufferHolds) {
  std::string out = "[";
  append_json_string("a", out);
  out += ',';
  append_json_string("b\n", out);
  EXPECT_EQ(out, "[\"a\",\"b\\n\"");
}

// Each record writer runs alone on a compact writer. The expected texts fix the key order, show
// that a false flag and an empty array are still written, and show that counts print in full as
// unsigned decimals up to 2^32-1 and 2^64-1.
TEST(RecordWriters, WriteCompactObjects) {
  struct Case {
    const char* desc;
    std::string actual;
    std::string_view expected;
  };
  // A generic lambda, so one helper can drive all four writers; each record gets a fresh buffer
  // and its own compact JsonWriter.
  const auto write = [](auto writer, const auto& record) {
    std::string out;
    JsonWriter json(out, JsonLayout::compact);
    writer(record, json);
    return out;
  };
  const Case cases[] = {
      {"line", write(diff_line_to_json, DiffLine{LineKind::removed, "no \"shutdown\""}),
       R"({"kind":"removed","text":"no \"shutdown\""})"},
      {"same line", write(diff_line_to_json, DiffLine{LineKind::same, ""}), R"({"kind":"same","text":""})"},
      {"section without lines, reordered false still written",
       write(section_diff_to_json, SectionDiff{"end", SectionStatus::unchanged, {}, 0, 0, false}),
       R"({"name":"end","status":"unchanged","lines":[],"added":0,"removed":0,"reordered":false})"},
      {"section with lines, words of kind and status",
       write(section_diff_to_json, SectionDiff{"vlan 10",
                                               SectionStatus::added,
                                               {{LineKind::added, "name a"}, {LineKind::added, "name b"}},
                                               2,
                                               0,
                                               false}),
       R"({"name":"vlan 10","status":"added","lines":[{"kind":"added","text":"name a"},)"
       R"({"kind":"added","text":"name b"}],"added":2,"removed":0,"reordered":false})"},
      {"largest 32-bit counts",
       write(section_diff_to_json, SectionDiff{"x", SectionStatus::removed, {}, 4294967295u, 4294967295u, true}),
       R"({"name":"x","status":"removed","lines":[],"added":4294967295,"removed":4294967295,"reordered":true})"},
      {"finding without evidence",
       write(finding_to_json, Finding{Severity::high, "acl-reordered", "ip access-list MGMT", "reordered", {}}),
       R"({"severity":"high","rule":"acl-reordered","section":"ip access-list MGMT","message":"reordered",)"
       R"("evidence":[]})"},
      {"info finding with two evidence lines",
       write(finding_to_json, Finding{Severity::info, "r", "s", "m", {"a\tb", "c/d"}}),
       R"({"severity":"info","rule":"r","section":"s","message":"m","evidence":["a\tb","c/d"]})"},
      {"medium finding", write(finding_to_json, Finding{Severity::medium, "r", "s", "m", {"e"}}),
       R"({"severity":"medium","rule":"r","section":"s","message":"m","evidence":["e"]})"},
      {"zero counts, findings_info included", write(counts_to_json, Counts{}),
       R"({"sections_total":0,"sections_changed":0,"lines_added":0,"lines_removed":0,"findings_high":0,)"
       R"("findings_medium":0,"findings_info":0})"},
      {"largest 64-bit count", write(counts_to_json, Counts{18446744073709551615u, 1, 2, 3, 4, 5, 6}),
       R"({"sections_total":18446744073709551615,"sections_changed":1,"lines_added":2,"lines_removed":3,)"
       R"("findings_high":4,"findings_medium":5,"findings_info":6})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.desc;
}

// The writer continues the string it was given without clearing it and adds no separator between
// records; the comma here is added by hand and shows up between the two objects.
TEST(RecordWriters, AppendAfterExistingContent) {
  std::string out = "{\"result\":";
  JsonWriter json(out, JsonLayout::compact);
  diff_line_to_json(DiffLine{LineKind::added, "x"}, json);
  out += ',';
  counts_to_json(Counts{}, json);
  EXPECT_EQ(out, R"({"result":{"kind":"added","text":"x"},{"sections_total":0,"sections_changed":0,"lines_added":0,)"
                 R"("lines_removed":0,"findings_high":0,"findings_medium":0,"findings_info":0})");
}

// A default DiffResult has empty labels, format generic, empty arrays and all counts at zero. The
// pretty form indents two spaces per level, puts a space after each colon, writes an empty array
// as [] on one line and ends without a line feed.
TEST(DiffResultJson, EmptyResultInBothLayouts) {
  const DiffResult empty;
  EXPECT_EQ(compact_json(empty),
            R"({"old_label":"","new_label":"","format":"generic","sections":[],"findings":[],"counts":{)"
            R"("sections_total":0,"sections_changed":0,"lines_added":0,"lines_removed":0,"findings_high":0,)"
            R"("findings_medium":0,"findings_info":0},"compared_at":0})");

  EXPECT_EQ(pretty_json(empty),
            "{\n"
            "  \"old_label\": \"\",\n"
            "  \"new_label\": \"\",\n"
            "  \"format\": \"generic\",\n"
            "  \"sections\": [],\n"
            "  \"findings\": [],\n"
            "  \"counts\": {\n"
            "    \"sections_total\": 0,\n"
            "    \"sections_changed\": 0,\n"
            "    \"lines_added\": 0,\n"
            "    \"lines_removed\": 0,\n"
            "    \"findings_high\": 0,\n"
            "    \"findings_medium\": 0,\n"
            "    \"findings_info\": 0\n"
            "  },\n"
            "  \"compared_at\": 0\n"
            "}");
}

// Each row searches for just one field in the output: the words for the four formats, and
// compared_at as a signed 64-bit value, both negative and at its maximum.
TEST(DiffResultJson, FormatWordsAndSignedTime) {
  struct Case {
    ConfigFormat format;
    int64_t compared_at;
    std::string_view expected_tail;
  };
  const Case cases[] = {
      {ConfigFormat::cisco_ios, 1, R"("format":"cisco-ios")"},
      {ConfigFormat::junos_set, 1, R"("format":"junos-set")"},
      {ConfigFormat::junos_hierarchical, 1, R"("format":"junos-hierarchical")"},
      {ConfigFormat::generic, 1, R"("format":"generic")"},
      {ConfigFormat::generic, -42, R"("compared_at":-42})"},
      {ConfigFormat::generic, 9223372036854775807, R"("compared_at":9223372036854775807})"},
  };
  for (const auto& c : cases) {
    DiffResult result;
    result.format = c.format;
    result.compared_at = c.compared_at;
    const std::string out = compact_json(result);
    // On failure the whole text is printed, so it shows where the field went.
    EXPECT_NE(out.find(c.expected_tail), std::string::npos) << out;
  }
}

TEST(DiffResultJson, SampleMatchesGoldenFiles) {
  const DiffResult result = sample_result();
  const std::string expected_pretty = golden_text("diff.json");
  const std::string expected_compact = golden_text("diff.compact.json");
  // The golden files are read as raw bytes from beside sample_result.h; an empty read, as from a
  // missing file, stops the test and shows the path instead of reporting a misleading difference.
  ASSERT_FALSE(expected_pretty.empty()) << report_sample::golden_path("diff.json");
  ASSERT_FALSE(expected_compact.empty()) << report_sample::golden_path("diff.compact.json");

  EXPECT_EQ(pretty_json(result), expected_pretty);
  EXPECT_EQ(compact_json(result), expected_compact);
}

// Removing the white space outside strings from the pretty form must give exactly the compact
// form, for the sample, for a result with spaces and escapes inside its strings, and for the empty
// result.
TEST(DiffResultJson, LayoutsDifferOnlyInWhiteSpace) {
  DiffResult spaced = sample_result();
  // Spaces and escaped line feeds inside strings must survive the comparison.
  spaced.old_label = "  two  spaces \n escaped ";
  // A backslash, an escaped quote, a bare quote and spaces inside one string; a stripper that lost
  // track of escapes would misjudge where the string ends and remove spaces inside it.
  spaced.sections[0].lines[0].text = " \\\" \" ";
  for (const DiffResult& result : {sample_result(), spaced, DiffResult{}}) {
    const std::string pretty = pretty_json(result);
    EXPECT_EQ(strip_json_white_space(pretty), compact_json(result));
    // Neither layout ends in a line feed, and since diff.json is compared byte for byte, the
    // golden file has none either.
    EXPECT_NE(pretty.back(), '\n');
  }
}

}  // namespace
}  // namespace pelmora
