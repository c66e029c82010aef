/*
 * Runs run_dispatch_shell directly, with a TempDataFolder held for the test, and checks the exit
 * code and the text on out and err for each argv. The cases cover success with and without an
 * argument word, error answers with exit 1, and rejections and usage problems with exit 2. A
 * device name with a slash fails as an error, not a rejection.
 */
#include "dispatch_shell.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace pelmora {
namespace {

TEST(DispatchShell, PrintsEachAnswerOnItsStreamWithItsExitCode) {
  testing_support::TempDataFolder home;
  struct Case {
    std::vector<std::string> words;
    int exit_code;
    std::string_view out;
    std::string_view err;
  };
  const Case cases[] = {
      {{"pelmora-dispatch", "list_devices"}, 0, "[]\n", ""},
      {{"pelmora-dispatch", "list_devices", "{}"}, 0, "[]\n", ""},
      {{"pelmora-dispatch", "list_snapshots", R"({"device":"a/b"})"},
       1,
       "",
       "device names must be simple (no path characters)\n"},
      {{"pelmora-dispatch", "list_snapshots", "{}"},
       1,
       "",
       "invalid argument `device` of command `list_snapshots`: the key is missing\n"},
      {{"pelmora-dispatch", "nope", "["}, 2, "", "unknown command `nope`\n"},
      {{"pelmora-dispatch", "list_devices", "["},
       2,
       "",
       "invalid arguments of command `list_devices`: not valid JSON\n"},
      {{}, 2, "", "usage: pelmora-dispatch NAME [ARGS_JSON]\n"},
      {{"pelmora-dispatch"}, 2, "", "usage: pelmora-dispatch NAME [ARGS_JSON]\n"},
      {{"pelmora-dispatch", "list_devices", "{}", "extra"}, 2, "", "usage: pelmora-dispatch NAME [ARGS_JSON]\n"},
  };
  // `c` is a copy so its words can be handed out as mutable char* pointers.
  for (Case c : cases) {
    std::vector<char*> argv;
    for (std::string& word : c.words) argv.push_back(word.data());
    std::ostringstream out, err;
    EXPECT_EQ(run_dispatch_shell(argv, out, err), c.exit_code) << c.err;
    EXPECT_EQ(out.str(), c.out) << c.err;
    EXPECT_EQ(err.str(), c.err);
  }
}

}  // namespace
}  // namespace pelmora
