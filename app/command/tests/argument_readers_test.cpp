/*
 * Table-driven tests of the command argument readers. Each case parses a JSON text, reads one key
 * through CommandArgs or a declared list through read_arguments, and checks either the value or
 * the exact refusal message. The messages always name the argument and the command, so any change
 * to their wording must be matched in these tables. The tables show what is accepted: text takes
 * only JSON strings, unsigned_id takes only non-negative integers written without fraction or
 * exponent that fit in 64 bits, and parse_command_args takes only one well-formed JSON object.
 */
#include "argument_readers.h"

#include <gtest/gtest.h>

namespace pelmora {
namespace {

// Parses with nlohmann, which throws on bad text, so every args column here must be valid JSON;
// unparsable inputs are tested through parse_command_args instead.
nlohmann::json object_of(std::string_view json) { return nlohmann::json::parse(json); }

// One row per input: value_or_message holds the read value when ok is true and the whole error
// message otherwise, so one column serves both outcomes.
struct TextCase {
  const char* desc;
  std::string_view args;
  std::string_view value_or_message;
  bool ok;
};

constexpr TextCase kTextCases[] = {
    {"a string", R"({"old":"a.cfg"})", "a.cfg", true},
    {"the empty string", R"({"old":""})", "", true},
    {"escapes decoded", R"({"old":"C:\\cfg\\\"x\"\u00e9"})", "C:\\cfg\\\"x\"\xC3\xA9", true},
    {"other keys ignored", R"({"new":1,"old":"a"})", "a", true},
    {"missing", R"({"Old":"a"})", "invalid argument `old` of command `quick_diff`: the key is missing", false},
    {"null", R"({"old":null})", "invalid argument `old` of command `quick_diff`: expected text, found null", false},
    {"number", R"({"old":5})", "invalid argument `old` of command `quick_diff`: expected text, found a number", false},
    {"boolean", R"({"old":true})", "invalid argument `old` of command `quick_diff`: expected text, found a boolean",
     false},
    {"array", R"({"old":["a"]})", "invalid argument `old` of command `quick_diff`: expected text, found an array",
     false},
    {"object", R"({"old":{}})", "invalid argument `old` of command `quick_diff`: expected text, found an object",
     false},
};

// ASSERT stops the loop at the first wrong outcome, so value() or error() is only read on the side
// the case expects.
TEST(CommandArgs, ReadsTextOrNamesTheKeyAndCommand) {
  for (const TextCase& c : kTextCases) {
    const nlohmann::json object = object_of(c.args);
    const Result<std::string> value = CommandArgs("quick_diff", object).text("old");
    ASSERT_EQ(value.has_value(), c.ok) << c.desc;
    EXPECT_EQ(c.ok ? value.value() : value.error().message, c.value_or_message) << c.desc;
  }
}

// 18446744073709551615 is the largest uint64_t (2^64 − 1); each numeric refusal appends a
// description of what was found.
constexpr std::string_view kIdPrefix =
    "invalid argument `from` of command `diff_snapshots`: expected a whole number from 0 to 18446744073709551615, "
    "found ";

struct IdCase {
  const char* desc;
  std::string_view args;
  uint64_t value;
  // The value "-" marks a missing key, whose message carries no kIdPrefix and is checked
  // separately.
  std::string_view found;  // empty when the value is accepted
};

// The rows fix the precedence of refusals. -0 reads as 0, while -0.5 and a negative beyond 64 bits
// are both "negative". 2.0 and 1e3 are refused even though integral, because their written form
// has a fraction or exponent. 1e300 is reported as too large rather than as an exponent.
constexpr IdCase kIdCases[] = {
    {"zero", R"({"from":0})", 0, ""},
    {"minus zero is zero", R"({"from":-0})", 0, ""},
    {"small", R"({"from":3})", 3, ""},
    {"largest", R"({"from":18446744073709551615})", 18446744073709551615u, ""},
    {"missing", R"({"to":1})", 0, "-"},
    {"negative", R"({"from":-1})", 0, "a negative number"},
    {"very negative", R"({"from":-99999999999999999999})", 0, "a negative number"},
    {"negative fraction", R"({"from":-0.5})", 0, "a negative number"},
    {"fraction", R"({"from":1.5})", 0, "a number with a fraction or exponent"},
    {"integral fraction", R"({"from":2.0})", 0, "a number with a fraction or exponent"},
    {"exponent", R"({"from":1e3})", 0, "a number with a fraction or exponent"},
    {"one past the largest", R"({"from":18446744073709551616})", 0, "a number too large"},
    {"huge exponent", R"({"from":1e300})", 0, "a number too large"},
    {"digits in a string", R"({"from":"3"})", 0, "text"},
    {"null", R"({"from":null})", 0, "null"},
    {"boolean", R"({"from":false})", 0, "a boolean"},
    {"array", R"({"from":[1]})", 0, "an array"},
};

TEST(CommandArgs, ReadsUnsigned64BitIdsOnly) {
  for (const IdCase& c : kIdCases) {
    const nlohmann::json object = object_of(c.args);
    const Result<uint64_t> value = CommandArgs("diff_snapshots", object).unsigned_id("from");
    if (c.found.empty()) {
      ASSERT_TRUE(value.has_value()) << c.desc << ": " << value.error().message;
      EXPECT_EQ(value.value(), c.value) << c.desc;
    } else if (c.found == "-") {
      ASSERT_FALSE(value.has_value()) << c.desc;
      EXPECT_EQ(value.error().message, "invalid argument `from` of command `diff_snapshots`: the key is missing");
    } else {
      ASSERT_FALSE(value.has_value()) << c.desc;
      EXPECT_EQ(value.error().message, std::string(kIdPrefix) + std::string(c.found)) << c.desc;
    }
  }
}

TEST(ParseCommandArgs, AcceptsOnlyAJsonObject) {
  // Surrounding whitespace is accepted, unlike the trailing second object in the "{} {}" case
  // below.
  const auto object = parse_command_args("add_device", R"( {"name":"core","name":"edge"} )");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(CommandArgs("add_device", *object).text("name").value(), "edge") << "a repeated key keeps the last value";

  struct Case {
    const char* desc;
    std::string_view text;
    std::string_view message;
  };
  // JSON that is not an object gets its own message; invalid UTF-8 and a lone surrogate escape
  // count as not valid JSON at all.
  const Case cases[] = {
      {"array", "[]", "invalid arguments of command `add_device`: expected a JSON object"},
      {"string", "\"x\"", "invalid arguments of command `add_device`: expected a JSON object"},
      {"null", "null", "invalid arguments of command `add_device`: expected a JSON object"},
      {"empty text", "", "invalid arguments of command `add_device`: not valid JSON"},
      {"cut short", "{\"name\":", "invalid arguments of command `add_device`: not valid JSON"},
      {"trailing text", "{} {}", "invalid arguments of command `add_device`: not valid JSON"},
      {"not UTF-8", "{\"name\":\"\xFF\"}", "invalid arguments of command `add_device`: not valid JSON"},
      {"lone surrogate", R"({"name":"\ud800"})", "invalid arguments of command `add_device`: not valid JSON"},
  };
  for (const Case& c : cases) {
    const auto parsed = parse_command_args("add_device", c.text);
    ASSERT_FALSE(parsed.has_value()) << c.desc;
    EXPECT_EQ(parsed.error().message, c.message) << c.desc;
  }
}

// The declared order, device then from then to, is the order read_arguments checks them, whatever
// order the keys have in the object.
constexpr ArgumentSpec kSnapshotArgs[] = {
    {"device", ArgumentType::text}, {"from", ArgumentType::unsigned_id}, {"to", ArgumentType::unsigned_id}};

TEST(ReadArguments, ReadsInOrderAndStopsAtTheFirstRefusal) {
  struct Case {
    const char* desc;
    std::string_view args;
    std::string_view message;  // empty when every argument is read
  };
  // An undeclared key ("extra") is ignored. A missing second argument is refused before the
  // malformed third is looked at.
  const Case cases[] = {
      {"all there", R"({"to":2,"device":"core","from":1,"extra":null})", ""},
      {"every one wrong: the first is named", R"({"device":1,"from":"1","to":-1})",
       "invalid argument `device` of command `diff_snapshots`: expected text, found a number"},
      {"the second missing, the third wrong", R"({"device":"core","to":"x"})",
       "invalid argument `from` of command `diff_snapshots`: the key is missing"},
      {"only the last wrong", R"({"device":"core","from":1,"to":1.5})",
       "invalid argument `to` of command `diff_snapshots`: expected a whole number from 0 to 18446744073709551615, "
       "found a number with a fraction or exponent"},
  };
  for (const Case& c : cases) {
    const auto read = read_arguments("diff_snapshots", kSnapshotArgs, object_of(c.args));
    if (c.message.empty()) {
      ASSERT_TRUE(read.has_value()) << c.desc << ": " << read.error().message;
      EXPECT_EQ(read->text("device"), "core");
      EXPECT_EQ(read->unsigned_id("from"), 1u);
      EXPECT_EQ(read->unsigned_id("to"), 2u);
    } else {
      ASSERT_FALSE(read.has_value()) << c.desc;
      EXPECT_EQ(read.error().message, c.message) << c.desc;
    }
  }
}

// Reading a key absent from the spec, or reading it as the other type, throws std::logic_error
// instead of returning an error Result, marking a fault in the calling code rather than in the
// command's input.
TEST(ReadArguments, AnUndeclaredKeyIsAProgrammingError) {
  const auto read = read_arguments("diff_snapshots", kSnapshotArgs, object_of(R"({"device":"a","from":1,"to":2})"));
  ASSERT_TRUE(read.has_value());
  EXPECT_THROW((void)read->text("note"), std::logic_error);
  EXPECT_THROW((void)read->text("from"), std::logic_error) << "an id is not text";
  EXPECT_THROW((void)read->unsigned_id("device"), std::logic_error) << "text is not an id";
}

}  // namespace
}  // namespace pelmora
