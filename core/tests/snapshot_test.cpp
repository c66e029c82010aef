/*
 * Checks how snapshots are named and written and how the index is read back. snapshot_file_name
 * gives the file name, and snapshot_to_json through JsonWriter::array_of gives the compact list.
 * index_to_json gives the indented index, and parse_index turns index text into entries or an
 * error whose message the tests match. Round trips tie writer and reader together. The tables pin
 * down each form parse_index accepts and each it refuses with its exact reason, and show that
 * members other than id, taken_unix, note and file are skipped whatever they hold.
 */
#include "library/snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json_text.h"
#include "report/json_writer.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

using namespace std::string_literals;

using testing_support::compact_json;
using testing_support::strip_json_white_space;

// The extremes of the two field types, so writing and reading must keep the full 64-bit width and
// the sign of the most negative time.
constexpr uint64_t kLargestId = std::numeric_limits<uint64_t>::max();
constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();

// Ids below 100000 are padded with zeros to five digits; longer ids are written in full, so 100000
// gives six digits and kLargestId twenty, with nothing cut.
TEST(SnapshotTest, FileNameIsTheIdPaddedToFiveDigits) {
  struct Case {
    uint64_t id;
    const char* file;
  };
  const Case cases[] = {
      {0, "00000.cfg"},     {1, "00001.cfg"},       {7, "00007.cfg"},       {42, "00042.cfg"},
      {99999, "99999.cfg"}, {100000, "100000.cfg"}, {123456, "123456.cfg"}, {kLargestId, "18446744073709551615.cfg"},
  };
  for (const auto& c : cases) EXPECT_EQ(snapshot_file_name(c.id), c.file) << c.id;
}

// The list answer of the page: the compact objects in an array.
std::string compact_list(const std::vector<Snapshot>& snapshots) {
  // compact_json hands the lambda a writer and returns the text it built; array_of writes each
  // element with snapshot_to_json inside one pair of brackets.
  return compact_json([&](JsonWriter& json) { json.array_of(snapshots, snapshot_to_json); });
}

TEST(SnapshotTest, CompactJsonHasNoWhiteSpace) {
  // The first note holds a quote, a backslash and a line feed, each written as a backslash escape,
  // which is why the expected literal doubles its backslashes again. The second entry checks that
  // the largest id and the earliest time are written as plain integers and that empty strings
  // appear as a pair of quotes.
  EXPECT_EQ(
      compact_list({{42, 1700000000, "before \"upgrade\"\\\nline two", "00042.cfg"}, {kLargestId, kEarliest, "", ""}}),
      "[{\"id\":42,\"taken_unix\":1700000000,\"note\":\"before \\\"upgrade\\\"\\\\\\nline two\","
      "\"file\":\"00042.cfg\"},"
      "{\"id\":18446744073709551615,\"taken_unix\":-9223372036854775808,\"note\":\"\",\"file\":\"\"}]");
  // An empty vector still gives a bracket pair, not empty text.
  EXPECT_EQ(compact_list({}), "[]");
}

// The index form puts each member on its own line, indented two spaces per level, with a space
// after each colon and no line feed after the closing bracket. An empty list stays as the two
// brackets on one line.
TEST(SnapshotTest, IndexLayoutIsExact) {
  EXPECT_EQ(index_to_json({}), "[]");
  EXPECT_EQ(index_to_json({Snapshot{1, 1700000000, "first", "00001.cfg"}}),
            "[\n"
            "  {\n"
            "    \"id\": 1,\n"
            "    \"taken_unix\": 1700000000,\n"
            "    \"note\": \"first\",\n"
            "    \"file\": \"00001.cfg\"\n"
            "  }\n"
            "]");
  // With two entries only the first closing brace takes a comma, and a tab in the note is written
  // as a backslash and t.
  EXPECT_EQ(index_to_json({Snapshot{1, 0, "", "00001.cfg"}, Snapshot{2, -5, "tab\there", "00002.cfg"}}),
            "[\n"
            "  {\n"
            "    \"id\": 1,\n"
            "    \"taken_unix\": 0,\n"
            "    \"note\": \"\",\n"
            "    \"file\": \"00001.cfg\"\n"
            "  },\n"
            "  {\n"
            "    \"id\": 2,\n"
            "    \"taken_unix\": -5,\n"
            "    \"note\": \"tab\\there\",\n"
            "    \"file\": \"00002.cfg\"\n"
            "  }\n"
            "]");
}

TEST(SnapshotTest, CompactAndIndexFormsDifferOnlyInWhiteSpace) {
  // The note holds spaces, a colon, a comma, quotes and braces inside the string, so only the
  // white space between tokens may differ between the forms.
  const Snapshot snapshot{7, 1234, "a note: with \"quotes\", spaces\n and {braces}", "00007.cfg"};
  // Stripping the white space between tokens from the index form must give exactly the compact
  // list of the same entries.
  EXPECT_EQ(strip_json_white_space(index_to_json({snapshot, snapshot})), compact_list({snapshot, snapshot}));
}

TEST(SnapshotTest, IndexReadsBackWhatWasWritten) {
  // The entries cover an empty note, the JSON escapes, control bytes, and an embedded NUL, which
  // the s suffix keeps from ending the literal. They also cover non-ASCII text and both numeric
  // extremes, and reading must give them back equal, field for field and in order.
  const std::vector<Snapshot> entries = {
      {1, 0, "", "00001.cfg"},
      {2, -1, "quote \" backslash \\ line\nfeed", "00002.cfg"},
      {3, 1700000000, "control \x01\x1f and NUL \0 kept"s, "00003.cfg"},
      {kLargestId, kEarliest, "Zürich 交换机 \xF0\x9F\x98\x80", "x"},
  };
  // The result tests false on failure and then carries error().message; on success it dereferences
  // to the entries.
  auto read = parse_index(index_to_json(entries));
  // ASSERT ends the test on a failed read, so the comparison below dereferences only a successful
  // result.
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, entries);
}

// One text the reader must accept and the entries it must give.
struct AcceptedCase {
  const char* desc;
  std::string text;
  std::vector<Snapshot> entries;
};

TEST(SnapshotTest, ReadsEveryAllowedForm) {
  // An entry may be an object keyed by the four member names in any order, or an array of exactly
  // four values in the order id, taken_unix, note, file. Space, tab, CR and LF may surround any
  // token, and unknown members of any type are skipped, even when repeated. Keys are matched after
  // unescaping, -0 reads as integer 0, and ids may repeat or fall.
  const AcceptedCase cases[] = {
      {"empty list", "[]", {}},
      {"empty list and a line feed", "[]\n", {}},
      {"all four kinds of white space", " \t\r\n[ \t\r\n] \t\r\n", {}},
      {"array form", R"([[3, 100, "n", "00003.cfg"]])", {{3, 100, "n", "00003.cfg"}}},
      {"members in another order", R"([{"file":"f","note":"n","taken_unix":-7,"id":9}])", {{9, -7, "n", "f"}}},
      {"unknown members of every kind are skipped",
       R"([{"id":1,"extra":{"deep":[1,2.5e3,{"x":null}],"k":"v"},"taken_unix":2,"flag":true,"note":"n",)"
       R"("list":[],"obj":{},"neg":-0.5,"file":"f","s":"\u00e9\"","f":false}])",
       {{1, 2, "n", "f"}}},
      {"unknown member repeated", R"([{"x":1,"x":2,"id":1,"taken_unix":2,"note":"n","file":"f"}])", {{1, 2, "n", "f"}}},
      {"keys compared after unescaping",
       R"([{"\u0069d":1,"taken_unix":2,"not\u0065":"n","file":"f"}])",
       {{1, 2, "n", "f"}}},
      {"escapes in strings",
       R"([[1,2,"\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00","f"]])",
       {{1, 2, "\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80", "f"}}},
      {"extreme values",
       R"([[18446744073709551615,-9223372036854775808,"",""],[0,9223372036854775807,"",""]])",
       {{kLargestId, kEarliest, "", ""}, {0, std::numeric_limits<int64_t>::max(), "", ""}}},
      {"minus zero is the integer zero", R"([[-0,-0,"",""]])", {{0, 0, "", ""}}},
      {"ids need not rise or be unique",
       R"([[5,1,"",""],[5,1,"",""],[2,1,"",""]])",
       {{5, 1, "", ""}, {5, 1, "", ""}, {2, 1, "", ""}}},
      {"CRLF line ends", "[\r\n  [1, 2, \"n\", \"f\"]\r\n]\r\n", {{1, 2, "n", "f"}}},
  };
  // ASSERT stops at the first case that fails to parse, since the check after it dereferences the
  // result.
  for (const auto& c : cases) {
    auto read = parse_index(c.text);
    ASSERT_TRUE(read) << c.desc << ": " << read.error().message;
    EXPECT_EQ(*read, c.entries) << c.desc;
  }
}

// One text the reader must refuse and the message it must give.
struct CorruptedCase {
  const char* desc;
  std::string text;
  // The reason exactly; or, for a JSON syntax error, "syntax …" and the
  // position that must end it.
  std::string reason;
};

// A failing entry's reason is prefixed with its position counted from 1, as in "entry 2" for the
// second. Syntax errors end with the line and column where the parser stopped, and columns count
// characters, not bytes. In [[1,2,"éé",x]] the x is character 12 though byte 14. A number with a
// fraction or an exponent is floating point and refused for both fields, while an integer out of
// range is an invalid value.
TEST(SnapshotTest, RefusesEveryBrokenRuleWithItsReason) {
  const CorruptedCase cases[] = {
      {"empty file", "", "syntax … at line 1 column 1"},
      {"blank file", "  \n  ", "syntax … at line 2 column 3"},
      {"byte-order mark", "\xEF\xBB\xBF[]", "byte-order mark at line 1 column 1"},
      {"NUL after the list", "[]\0x"s, "NUL byte at line 1 column 3"},
      {"NUL inside the list", "[\0]"s, "NUL byte at line 1 column 2"},
      {"single object", R"({"id":1,"taken_unix":2,"note":"n","file":"f"})", "invalid type: map, expected a sequence"},
      {"top value a string", R"("[]")", "invalid type: string \"[]\", expected a sequence"},
      {"missing note", R"([{"id":1,"taken_unix":2,"file":"a"}])", "entry 1: missing field `note`"},
      {"missing every member", "[[1,2,\"a\",\"b\"],{}]", "entry 2: missing field `id`"},
      {"note null", "[\n  {\n    \"id\": 1,\n    \"taken_unix\": 5,\n    \"note\": null,\n    \"file\": \"x\"\n  }\n]",
       "entry 1: invalid type: null, expected a string"},
      {"file a number", R"([[1,2,"n",5]])", "entry 1: invalid type: integer `5`, expected a string"},
      {"note an object", R"([[1,2,{},"f"]])", "entry 1: invalid type: map, expected a string"},
      {"repeated id", R"([{"id":1,"id":1}])", "entry 1: duplicate field `id`"},
      {"repeated note", R"([{"note":"a","id":1,"taken_unix":2,"file":"f","note":"b"}])",
       "entry 1: duplicate field `note`"},
      {"array of three", R"([[1,2,"a"]])", "entry 1: invalid length 3, expected struct Snapshot with 4 elements"},
      {"array of five", R"([[1,2,"a","b",{"x":[1]}]])",
       "entry 1: invalid length 5, expected struct Snapshot with 4 elements"},
      {"empty array entry", "[[]]", "entry 1: invalid length 0, expected struct Snapshot with 4 elements"},
      {"entry a number", "[5]", "entry 1: invalid type: integer `5`, expected struct Snapshot"},
      {"entry null", "[null]", "entry 1: invalid type: null, expected struct Snapshot"},
      {"trailing comma in the list", R"([[1,2,"a","b"],])", "syntax … at line 1 column 16"},
      {"trailing comma in an object", R"([{"id":1,"taken_unix":2,"note":"n","file":"f",}])",
       "syntax … at line 1 column 47"},
      {"text after the bracket", "[] x", "syntax … at line 1 column 4"},
      {"second array", "[][]", "syntax … at line 1 column 3"},
      {"unclosed list", "[", "syntax … at line 1 column 2"},
      {"unclosed entry", R"([[1,2,"a","b")", "syntax … at line 1 column 14"},
      {"missing comma", R"([[1 2,"a","b"]])", "syntax … at line 1 column 5"},
      {"id with fraction", R"([[1.0,2,"a","b"]])", "entry 1: invalid type: floating point `1.0`, expected u64"},
      {"id with exponent", R"([[1e3,2,"a","b"]])", "entry 1: invalid type: floating point `1e3`, expected u64"},
      {"time with exponent", R"([[1,2E0,"a","b"]])", "entry 1: invalid type: floating point `2E0`, expected i64"},
      {"id too large for a double", R"([[1e999,2,"a","b"]])",
       "entry 1: invalid type: floating point `1e999`, expected u64"},
      {"time of 400 digits", "[[1," + std::string(400, '9') + ",\"a\",\"b\"]]",
       "entry 1: invalid value: integer `" + std::string(400, '9') + "`, expected i64"},
      {"id above u64", R"([[18446744073709551616,2,"a","b"]])",
       "entry 1: invalid value: integer `18446744073709551616`, expected u64"},
      {"negative id", R"([[-1,2,"a","b"]])", "entry 1: invalid value: integer `-1`, expected u64"},
      {"time above i64", R"([[1,9223372036854775808,"a","b"]])",
       "entry 1: invalid value: integer `9223372036854775808`, expected i64"},
      {"time below i64", R"([[1,-9223372036854775809,"a","b"]])",
       "entry 1: invalid value: integer `-9223372036854775809`, expected i64"},
      {"time as a string", R"([[1,"2","a","b"]])", "entry 1: invalid type: string \"2\", expected i64"},
      {"id as a boolean", R"([[true,2,"a","b"]])", "entry 1: invalid type: boolean `true`, expected u64"},
      {"leading zero", R"([[01,2,"a","b"]])", "syntax … at line 1 column 4"},
      {"plus sign", R"([[+1,2,"a","b"]])", "syntax … at line 1 column 3"},
      {"bare fraction", R"([[1.,2,"a","b"]])", "syntax … at line 1 column 5"},
      {"NaN", "[NaN]", "syntax … at line 1 column 2"},
      {"broken literal in a skipped member", R"([{"x": tru}])", "syntax … at line 1 column 11"},
      {"unquoted key", "[{id:1}]", "syntax … at line 1 column 3"},
      {"comment", "[/* none */]", "syntax … at line 1 column 2"},
      {"bad escape", R"([[1,2,"a\x","b"]])", "syntax … at line 1 column 10"},
      {"short unicode escape", R"([[1,2,"a\u12","b"]])", "syntax … at line 1 column 13"},
      {"lone leading surrogate", R"([[1,2,"\ud800","b"]])", "entry 1: lone surrogate in hex escape"},
      {"lone trailing surrogate", R"([[1,2,"\udc00","b"]])", "entry 1: lone surrogate in hex escape"},
      {"reversed surrogate pair", R"([{"id":1,"taken_unix":2,"note":"n","file":"\udc00\ud800"}])",
       "entry 1: lone surrogate in hex escape"},
      {"raw line feed in a string", "[[1,2,\"a\nb\",\"c\"]]", "syntax … at line 1 column 9"},
      {"unterminated string", R"([[1,2,"abc)", "syntax … at line 1 column 11"},
      {"column counts characters", "[[1,2,\"\xC3\xA9\xC3\xA9\",x]]", "syntax … at line 1 column 12"},
      {"not UTF-8", "[[1,2,\"\xFF\",\"b\"]]", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto read = parse_index(c.text);
    ASSERT_FALSE(read) << c.desc;
    const std::string& reason = read.error().message;
    // The ellipsis marks where the parser's own wording goes; only the text before it and the
    // position after it are checked.
    const auto gap = c.reason.find("…");
    // Without an ellipsis the whole message must match.
    if (gap == std::string::npos) {
      EXPECT_EQ(reason, c.reason) << c.desc;
    } else {
      // The ellipsis takes three bytes in UTF-8, so the expected ending starts three bytes past
      // gap.
      EXPECT_TRUE(reason.starts_with(c.reason.substr(0, gap)) && reason.ends_with(c.reason.substr(gap + 3)))
          << c.desc << ": " << reason;
    }
  }
}

// A syntax error gives the parser's reason, what it read last and where it
// stopped. What it read is quoted from the user's bytes, also where the
// reader parsed a stand-in of the same length for a skipped value (a number
// beyond any double, an escaped lone surrogate).
TEST(SnapshotTest, SyntaxErrorsQuoteTheUsersBytes) {
  // Each reason is the whole message: the parser's wording, then for a bad literal what it last
  // read, then the position. For "[tru" all four characters were read, so the stop is column 5.
  // Line feeds read are shown as <U+000A>, and a stop inside a multi-byte character quotes all of
  // it. A lone surrogate in a typed member gives a type error that quotes the escape as written.
  const struct {
    const char* desc;
    std::string text;
    std::string reason;
  } cases[] = {
      {"a broken literal", "[tru",
       "syntax error while parsing value - invalid literal; last read: '[tru' at line 1 column 5"},
      {"an unexpected token quotes nothing", R"([[1 2,"a","b"]])",
       "syntax error while parsing array - unexpected number literal; expected ']' at line 1 column 5"},
      {"after a number beyond any double", R"([{"x": [1e999, tru]}])",
       "syntax error while parsing value - invalid literal; last read: '1e999, tru]' at line 1 column 19"},
      {"after a negative one with a signed exponent", R"([{"x": [-1E+999,nul]}])",
       "syntax error while parsing value - invalid literal; last read: '-1E+999,nul]' at line 1 column 20"},
      {"after a lone surrogate", R"([{"x": ["\udc00", tru]}])",
       "syntax error while parsing value - invalid literal; last read: '\"\\udc00\", tru]' at line 1 column 22"},
      {"a quote inside what was read", R"([{"x": ["it's \udc00", fals]}])",
       "syntax error while parsing value - invalid literal; last read: '\"it's \\udc00\", fals]' at line 1 column 28"},
      {"control bytes shown by their code", "[{\"x\": [1e999,\n\n  tru]}]",
       "syntax error while parsing value - invalid literal; last read: '1e999,<U+000A><U+000A>  tru]' at line 3 column "
       "6"},
      {"a stop inside a character quotes the whole character", "[{\"x\": [1e999, tru\xC3\xA9]}]",
       "syntax error while parsing value - invalid literal; last read: '1e999, tru\xC3\xA9' at line 1 column 19"},
      {"text after the list", R"([{"x":1e999,"id":1,"taken_unix":2,"note":"n","file":"f"}] tru)",
       "syntax error while parsing value - invalid literal; last read: '\"f\"}] tru'; expected end of input at line 1 "
       "column 62"},
      {"a second list", "[][]",
       "syntax error while parsing value - unexpected '['; expected end of input at line 1 column 3"},
      {"a lone surrogate where a number belongs", R"([["\udc00",2,"a","b"]])",
       "entry 1: invalid type: string \"\\udc00\", expected u64"},
      {"a lone surrogate in an entry", R"(["x\ud800y\n"])",
       "entry 1: invalid type: string \"x\\ud800y\\n\", expected struct Snapshot"},
      {"a lone surrogate for the whole index", R"("\ud800")", "invalid type: string \"\\ud800\", expected a sequence"},
  };
  // Unlike the table above, the message must match in full here, wording included.
  for (const auto& c : cases) {
    auto read = parse_index(c.text);
    ASSERT_FALSE(read) << c.desc;
    EXPECT_EQ(read.error().message, c.reason) << c.desc;
  }
}

// Any member but the four is skipped whatever its value holds: a depth no
// export reaches, escapes of lone surrogates, numbers beyond any double.
TEST(SnapshotTest, SkipsOtherMembersWhateverTheyHold) {
  // One hundred thousand arrays, each nested in the next, as the value of an unknown member.
  // Skipping must handle this depth and still read the four known members after it.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Fifty thousand objects nested under key k, with an escaped lone surrogate at the bottom. This
  // tests depth together with a surrogate that is refused when it appears in a known member.
  const std::string deep_objects = [] {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "{\"k\":";
    text += "\"\\udc00\"";
    for (int i = 0; i < 50000; ++i) text += '}';
    return text;
  }();
  const struct {
    const char* desc;
    std::string text;
  } cases[] = {
      {"arrays 100000 deep", R"([{"x":)" + deep + R"(,"id":1,"taken_unix":2,"note":"n","file":"f"}])"},
      {"objects 50000 deep", R"([{"id":1,"x":)" + deep_objects + R"(,"taken_unix":2,"note":"n","file":"f"}])"},
      {"lone trailing surrogate", R"([{"x":"\udc00","id":1,"taken_unix":2,"note":"n","file":"f"}])"},
      {"lone leading surrogate as a key", R"([{"\ud800":1,"id":1,"taken_unix":2,"note":"n","file":"f"}])"},
      {"lone surrogate in a nested value",
       R"([{"x":["\ud800x",{"y":"\udfff"}],"id":1,"taken_unix":2,"note":"n","file":"f"}])"},
      {"number beyond any double", R"([{"x":1e999,"id":1,"y":-1e999,"taken_unix":2,"note":"n","file":"f"}])"},
      {"integer of 400 digits",
       R"([{"x":)" + std::string(400, '7') + R"(,"id":1,"taken_unix":2,"note":"n","file":"f"}])"},
  };
  // Each case carries the same four known members, so each must read back as that single entry.
  for (const auto& c : cases) {
    auto read = parse_index(c.text);
    ASSERT_TRUE(read) << c.desc << ": " << read.error().message;
    EXPECT_EQ(*read, (std::vector<Snapshot>{{1, 2, "n", "f"}})) << c.desc;
  }
}

}  // namespace
}  // namespace pelmora
