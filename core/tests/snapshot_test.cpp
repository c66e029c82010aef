#include "library/snapshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json_white_space.h"
#include "util/file_ops.h"

namespace pelmora {
namespace {

using namespace std::string_literals;

constexpr uint64_t kLargestId = std::numeric_limits<uint64_t>::max();
constexpr int64_t kEarliest = std::numeric_limits<int64_t>::min();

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

TEST(SnapshotTest, CompactJsonAppendsToTheCallersBuffer) {
  std::string out = "[";
  snapshot_to_json(Snapshot{42, 1700000000, "before \"upgrade\"\\\nline two", "00042.cfg"}, out);
  out += ",";
  snapshot_to_json(Snapshot{kLargestId, kEarliest, "", ""}, out);
  EXPECT_EQ(out,
            "[{\"id\":42,\"taken_unix\":1700000000,\"note\":\"before \\\"upgrade\\\"\\\\\\nline two\","
            "\"file\":\"00042.cfg\"},"
            "{\"id\":18446744073709551615,\"taken_unix\":-9223372036854775808,\"note\":\"\",\"file\":\"\"}");
}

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
  const Snapshot snapshot{7, 1234, "a note: with \"quotes\", spaces\n and {braces}", "00007.cfg"};
  std::string compact = "[";
  snapshot_to_json(snapshot, compact);
  compact += "]";
  EXPECT_EQ(strip_json_white_space(index_to_json({snapshot})), compact);
}

TEST(SnapshotTest, IndexReadsBackWhatWasWritten) {
  const std::vector<Snapshot> entries = {
      {1, 0, "", "00001.cfg"},
      {2, -1, "quote \" backslash \\ line\nfeed", "00002.cfg"},
      {3, 1700000000, "control \x01\x1f and NUL \0 kept"s, "00003.cfg"},
      {kLargestId, kEarliest, "Zürich 交换机 \xF0\x9F\x98\x80", "x"},
  };
  auto read = parse_index(index_to_json(entries));
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(*read, entries);
}

struct AcceptedCase {
  const char* desc;
  std::string text;
  std::vector<Snapshot> entries;
};

TEST(SnapshotTest, ReadsEveryAllowedForm) {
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
  for (const auto& c : cases) {
    auto read = parse_index(c.text);
    ASSERT_TRUE(read) << c.desc << ": " << read.error().message;
    EXPECT_EQ(*read, c.entries) << c.desc;
  }
}

struct CorruptedCase {
  const char* desc;
  std::string text;
  const char* reason;
};

TEST(SnapshotTest, RefusesEveryBrokenRuleWithReasonAndPosition) {
  const CorruptedCase cases[] = {
      {"empty file", "", "EOF while parsing a value at line 1 column 1"},
      {"blank file", "  \n  ", "EOF while parsing a value at line 2 column 3"},
      {"byte-order mark", "\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"single object", R"({"id":1,"taken_unix":2,"note":"n","file":"f"})",
       "invalid type: map, expected a sequence at line 1 column 1"},
      {"top value a string", R"("[]")", "invalid type: string \"[]\", expected a sequence at line 1 column 1"},
      {"missing note", R"([{"id":1,"taken_unix":2,"file":"a"}])", "missing field `note` at line 1 column 35"},
      {"missing every member", "[{}]", "missing field `id` at line 1 column 3"},
      {"note null", "[\n  {\n    \"id\": 1,\n    \"taken_unix\": 5,\n    \"note\": null,\n    \"file\": \"x\"\n  }\n]",
       "invalid type: null, expected a string at line 5 column 13"},
      {"file a number", R"([[1,2,"n",5]])", "invalid type: integer `5`, expected a string at line 1 column 11"},
      {"repeated id", R"([{"id":1,"id":1}])", "duplicate field `id` at line 1 column 10"},
      {"repeated note", R"([{"note":"a","id":1,"taken_unix":2,"file":"f","note":"b"}])",
       "duplicate field `note` at line 1 column 47"},
      {"array of three", R"([[1,2,"a"]])",
       "invalid length 3, expected struct Snapshot with 4 elements at line 1 column 10"},
      {"array of five", R"([[1,2,"a","b",{"x":[1]}]])",
       "invalid length 5, expected struct Snapshot with 4 elements at line 1 column 24"},
      {"empty array entry", "[[]]", "invalid length 0, expected struct Snapshot with 4 elements at line 1 column 3"},
      {"entry a number", "[5]", "invalid type: integer `5`, expected struct Snapshot at line 1 column 2"},
      {"entry null", "[null]", "invalid type: null, expected struct Snapshot at line 1 column 2"},
      {"trailing comma in the list", R"([[1,2,"a","b"],])", "trailing comma at line 1 column 16"},
      {"trailing comma in an object", R"([{"id":1,"taken_unix":2,"note":"n","file":"f",}])",
       "trailing comma at line 1 column 47"},
      {"text after the bracket", "[] x", "trailing characters at line 1 column 4"},
      {"second array", "[][]", "trailing characters at line 1 column 3"},
      {"unclosed list", "[", "EOF while parsing a value at line 1 column 2"},
      {"unclosed entry", R"([[1,2,"a","b")", "EOF while parsing a list at line 1 column 14"},
      {"missing comma", R"([[1 2,"a","b"]])", "expected `,` or `]` at line 1 column 5"},
      {"id with fraction", R"([[1.0,2,"a","b"]])",
       "invalid type: floating point `1.0`, expected u64 at line 1 column 3"},
      {"id with exponent", R"([[1e3,2,"a","b"]])",
       "invalid type: floating point `1e3`, expected u64 at line 1 column 3"},
      {"time with exponent", R"([[1,2E0,"a","b"]])",
       "invalid type: floating point `2E0`, expected i64 at line 1 column 5"},
      {"id above u64", R"([[18446744073709551616,2,"a","b"]])",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 3"},
      {"negative id", R"([[-1,2,"a","b"]])", "invalid value: integer `-1`, expected u64 at line 1 column 3"},
      {"time above i64", R"([[1,9223372036854775808,"a","b"]])",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 5"},
      {"time below i64", R"([[1,-9223372036854775809,"a","b"]])",
       "invalid value: integer `-9223372036854775809`, expected i64 at line 1 column 5"},
      {"time as a string", R"([[1,"2","a","b"]])", "invalid type: string \"2\", expected i64 at line 1 column 5"},
      {"id as a boolean", R"([[true,2,"a","b"]])", "invalid type: boolean `true`, expected u64 at line 1 column 3"},
      {"leading zero", R"([[01,2,"a","b"]])", "invalid number at line 1 column 4"},
      {
          "plus sign",
          R"([[+1,2,"a","b"]])",
          "expected value at line 1 column 3",
      },
      {"bare fraction", R"([[1.,2,"a","b"]])", "invalid number at line 1 column 5"},
      {"NaN", "[NaN]", "expected value at line 1 column 2"},
      {"broken literal in a skipped member", R"([{"x": tru}])", "expected ident at line 1 column 11"},
      {"unquoted key", "[{id:1}]", "key must be a string at line 1 column 3"},
      {"bad escape", R"([[1,2,"a\x","b"]])", "invalid escape at line 1 column 10"},
      {"short unicode escape", R"([[1,2,"a\u12","b"]])", "invalid escape at line 1 column 13"},
      {"lone leading surrogate", R"([[1,2,"\ud800","b"]])", "lone leading surrogate in hex escape at line 1 column 14"},
      {"lone trailing surrogate", R"([[1,2,"\udc00","b"]])",
       "lone trailing surrogate in hex escape at line 1 column 14"},
      {"raw line feed in a string", "[[1,2,\"a\nb\",\"c\"]]",
       "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 9"},
      {"unterminated string", R"([[1,2,"abc)", "EOF while parsing a string at line 1 column 11"},
      {"column counts characters", "[[1,2,\"\xC3\xA9\xC3\xA9\",x]]", "expected value at line 1 column 12"},
      {"nesting too deep in a skipped member", "[{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}]",
       "recursion limit exceeded at line 1 column 134"},
      {"not UTF-8", "[[1,2,\"\xFF\",\"b\"]]", "stream did not contain valid UTF-8"},
  };
  for (const auto& c : cases) {
    auto read = parse_index(c.text);
    ASSERT_FALSE(read) << c.desc;
    EXPECT_EQ(read.error().message, c.reason) << c.desc;
  }
}

}  // namespace
}  // namespace pelmora
