/*
 * Tests dispatch_command, which looks a name up in a Command table, reads the JSON arguments
 * against that command's ArgumentSpec list, and runs the command only when every argument reads.
 * Small test commands record each call in the global g_runs, so the tests can check which commands
 * actually ran and in what order. Other tests check that anything a command throws becomes an
 * error answer without stopping later calls. The last two check that command_table() holds the six
 * real commands and that they run against a temporary data folder.
 */
#include "dispatch_command.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace pelmora {
namespace {

// What the test commands below saw, in call order.
std::vector<std::string> g_runs;

// echo declares `a` as text and `b` as an unsigned id; reads_undeclared shares this list but asks
// for `c`.
constexpr ArgumentSpec kEchoArgs[] = {{"a", ArgumentType::text}, {"b", ArgumentType::unsigned_id}};

CommandAnswer echo(const Arguments& args) {
  g_runs.push_back("echo " + args.text("a"));
  // Answers a JSON string of `a` followed by `b`, so the arguments {"a":"x","b":3} give "x3".
  return CommandAnswer::success("\"" + args.text("a") + std::to_string(args.unsigned_id("b")) + "\"");
}
CommandAnswer throws_bad_alloc(const Arguments&) {
  g_runs.push_back("bad_alloc");
  throw std::bad_alloc();
}
CommandAnswer throws_runtime_error(const Arguments&) {
  g_runs.push_back("runtime_error");
  throw std::runtime_error("the disk caught fire");
}
CommandAnswer throws_int(const Arguments&) {
  g_runs.push_back("int");
  throw 7;
}
CommandAnswer reads_undeclared(const Arguments& args) { return CommandAnswer::success(args.text("c")); }

// The throwing commands declare no arguments, so the object {} reaches them.
constexpr Command kTestCommands[] = {
    {"echo", kEchoArgs, echo},
    {"throws_bad_alloc", {}, throws_bad_alloc},
    {"throws_runtime_error", {}, throws_runtime_error},
    {"throws_int", {}, throws_int},
    {"reads_undeclared", kEchoArgs, reads_undeclared},
};

struct Case {
  const char* desc;
  std::string_view name;
  std::string_view args;
  AnswerKind kind;
  std::string_view text;
};

// Runs each case through dispatch_command on `table` and compares kind and text; `desc` tags any
// failing expectation.
void expect_answers(std::span<const Command> table, std::span<const Case> cases) {
  for (const Case& c : cases) {
    const CommandAnswer answer = dispatch_command(table, c.name, c.args);
    EXPECT_EQ(answer.kind, c.kind) << c.desc;
    EXPECT_EQ(answer.text, c.text) << c.desc;
  }
}

TEST(DispatchCommand, MatchesTheNameBeforeReadingAnything) {
  // An unknown name is rejected before the arguments are parsed, whether they are broken JSON, not
  // an object or empty. For a known name, bad JSON or a non-object is rejected, but a missing key
  // is an error answer.
  const Case cases[] = {
      {"unknown name, arguments not JSON", "nope", "[", AnswerKind::rejected, "unknown command `nope`"},
      {"unknown name, arguments not an object", "nope", "[]", AnswerKind::rejected, "unknown command `nope`"},
      {"unknown name, arguments empty", "nope", "", AnswerKind::rejected, "unknown command `nope`"},
      {"case differs", "Echo", "{\"a\":", AnswerKind::rejected, "unknown command `Echo`"},
      {"trailing space", "echo ", "{}", AnswerKind::rejected, "unknown command `echo `"},
      {"name not UTF-8", "ech\xFF", "[", AnswerKind::rejected, "unknown command `ech\xEF\xBF\xBD`"},
      {"known name, arguments not JSON", "echo", "[", AnswerKind::rejected,
       "invalid arguments of command `echo`: not valid JSON"},
      {"known name, arguments not an object", "echo", "[]", AnswerKind::rejected,
       "invalid arguments of command `echo`: expected a JSON object"},
      {"an argument missing", "echo", R"({"a":"x"})", AnswerKind::error,
       "invalid argument `b` of command `echo`: the key is missing"},
      {"all there", "echo", R"({"b":3,"a":"x"})", AnswerKind::success, "\"x3\""},
  };
  // g_runs is global, so each test that checks it clears it first.
  g_runs.clear();
  expect_answers(kTestCommands, cases);
  EXPECT_EQ(g_runs, std::vector<std::string>{"echo x"}) << "only a call whose arguments all read runs";
}

TEST(DispatchCommand, AnswersWhateverACommandThrowsAndGoesOn) {
  // bad_alloc, other standard exceptions and non-exception throws each map to their own error
  // text, and reading the undeclared `c` is caught as an error too; the echo cases after them show
  // the dispatcher keeps working.
  const Case cases[] = {
      {"out of memory", "throws_bad_alloc", "{}", AnswerKind::error, "Cannot allocate memory (os error 12)"},
      {"after it, the next call", "echo", R"({"a":"y","b":0})", AnswerKind::success, "\"y0\""},
      {"a standard exception", "throws_runtime_error", "{}", AnswerKind::error, "the disk caught fire"},
      {"anything else", "throws_int", "{}", AnswerKind::error, "the command failed for an unknown reason"},
      {"a command reading what it did not declare", "reads_undeclared", R"({"a":"x","b":1})", AnswerKind::error,
       "the command reads the undeclared argument `c`"},
      {"and still the next call", "echo", R"({"a":"z","b":1})", AnswerKind::success, "\"z1\""},
  };
  g_runs.clear();
  expect_answers(kTestCommands, cases);
  // reads_undeclared is absent only because it records nothing.
  EXPECT_EQ(g_runs, (std::vector<std::string>{"bad_alloc", "echo y", "runtime_error", "int", "echo z"}));
}

// Flattens each command into its name and keys, with `#` after unsigned-id keys, so one comparison
// checks order, keys and types.
TEST(DispatchCommand, TheRealTableHoldsTheSixCommandsAndTheirArguments) {
  std::vector<std::string> seen;
  for (const Command& command : command_table()) {
    std::string row(command.name);
    for (const ArgumentSpec& spec : command.arguments) {
      row += ' ';
      row += spec.key;
      if (spec.type == ArgumentType::unsigned_id) row += '#';
    }
    seen.push_back(row);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"quick_diff old new", "add_device name", "list_devices",
                                            "add_snapshot device file note", "list_snapshots device",
                                            "diff_snapshots device from# to#"}));
}

TEST(DispatchCommand, TheRealCommandsRunThroughTheirName) {
  // The cases run in order against the one data folder held by `home`, so the added device shows
  // in the later listing.
  testing_support::TempDataFolder home;
  // The stored name is trimmed, unknown keys such as `ignored` are passed over, and a missing
  // snapshot is an error.
  const Case cases[] = {
      {"nothing yet", "list_devices", "{}", AnswerKind::success, "[]"},
      {"added", "add_device", R"({"name":" core "})", AnswerKind::success, "null"},
      {"listed", "list_devices", R"({"ignored":[1]})", AnswerKind::success,
       R"([{"name":"core","snapshots":0,"last_unix":0}])"},
      {"no snapshots", "list_snapshots", R"({"device":"core"})", AnswerKind::success, "[]"},
      {"no such snapshot", "diff_snapshots", R"({"device":"core","from":4,"to":5})", AnswerKind::error,
       "no snapshot #4 for \"core\""},
      {"unknown even with bad arguments", "nope", "[", AnswerKind::rejected, "unknown command `nope`"},
  };
  expect_answers(command_table(), cases);
}

}  // namespace
}  // namespace pelmora
