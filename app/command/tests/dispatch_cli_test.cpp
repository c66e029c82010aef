/*
 * Checks the two command-line helpers. read_dispatch_call turns an argv into a command name plus a
 * JSON argument text, and accepts only a program name, a command and at most one argument word.
 * print_answer sends an answer to the stream its kind selects and returns the matching exit code,
 * and print_usage does the same for the usage line.
 */
#include "dispatch_cli.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace pelmora {
namespace {

// Builds a char* argv over the strings in `words`, which is taken by value so the pointers stay
// valid until read_dispatch_call returns; an empty vector gives an empty argv.
std::optional<DispatchCall> read(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  return read_dispatch_call(argv);
}

TEST(ReadDispatchCall, TakesANameAndOptionalArguments) {
  const auto with_args = read({"pelmora-dispatch", "add_device", R"({"name":"core"})"});
  ASSERT_TRUE(with_args.has_value());
  EXPECT_EQ(with_args->name, "add_device");
  EXPECT_EQ(with_args->args_json, R"({"name":"core"})");

  const auto without_args = read({"pelmora-dispatch", "list_devices"});
  ASSERT_TRUE(without_args.has_value());
  // With no argument word, the argument text defaults to an empty object.
  EXPECT_EQ(without_args->args_json, "{}");

  EXPECT_FALSE(read({}).has_value()) << "no program name";
  EXPECT_FALSE(read({"pelmora-dispatch"}).has_value()) << "no command";
  EXPECT_FALSE(read({"pelmora-dispatch", "a", "{}", "extra"}).has_value()) << "too many";
}

TEST(PrintAnswer, SendsEachKindToItsStreamWithItsExitCode) {
  struct Case {
    AnswerKind kind;
    int exit_code;
    std::string_view out;
    std::string_view err;
  };
  // Success goes to out with exit 0, while error and rejected go to err with exits 1 and 2; each
  // gets a newline appended.
  const Case cases[] = {
      {AnswerKind::success, 0, "[]\n", ""},
      {AnswerKind::error, 1, "", "[]\n"},
      {AnswerKind::rejected, 2, "", "[]\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream out, err;
    EXPECT_EQ(print_answer(CommandAnswer{c.kind, "[]"}, out, err), c.exit_code);
    EXPECT_EQ(out.str(), c.out) << c.exit_code;
    EXPECT_EQ(err.str(), c.err) << c.exit_code;
  }
  std::ostringstream usage;
  EXPECT_EQ(print_usage(usage), 2);
  EXPECT_EQ(usage.str(), "usage: pelmora-dispatch NAME [ARGS_JSON]\n");
}

}  // namespace
}  // namespace pelmora
