/*
 * Tests route_bridge_message with a handler and a service that throw on purpose. Every message
 * must produce exactly one recorded answer, and routing must go on after a throw. Unknown commands
 * must be rejected by name before their arguments are read, and a respond that throws must not
 * escape. Answers are collected in g_answers as "kind:text", which is cleared before each case.
 */
#include "bridge_router.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "command/dispatch_command.h"

namespace pelmora::host {
namespace {

// Every answer sent, as "kind:text".
std::vector<std::string> g_answers;

std::string describe(const CommandAnswer& answer) {
  switch (answer.kind) {
    case AnswerKind::success:
      return "success:" + answer.text;
    case AnswerKind::error:
      return "error:" + answer.text;
    case AnswerKind::rejected:
      break;
  }
  // Placed after the switch so that every path returns, even for a kind outside the enumerators.
  return "rejected:" + answer.text;
}

const Respond kRecord = [](CommandAnswer answer) { g_answers.push_back(describe(answer)); };

// A command handler with a fault injected: "explode" runs out of memory,
// "fail" throws a standard exception, anything else is echoed.
CommandAnswer faulty_handler(std::string_view name, std::string_view args_json) {
  if (name == "explode") throw std::bad_alloc();
  if (name == "fail") throw std::runtime_error("broken " + std::string(args_json));
  return CommandAnswer::success(nlohmann::json(name).dump());
}

class FakeService final : public Service {
 public:
  std::string_view name() const override { return "fake"; }
  std::string_view page_script() const override { return ""; }
  void attach(const WindowHandles&) override {}
  void call(std::string_view operation, const nlohmann::json& args, Respond respond) override {
    if (operation == "explode") throw std::bad_alloc();
    // The JSON library's own throw: the member is not a string.
    if (operation == "mistyped") (void)args.at("value").get<std::string>();
    respond(CommandAnswer::success(args.dump()));
  }
};

// Builds an envelope the way the page does: args is JSON text inside a string, and defaults to an
// empty object.
std::string message(std::string_view kind, std::string_view name, std::string_view args = "{}") {
  return nlohmann::json{{"kind", kind}, {"name", name}, {"args", args}}.dump();
}

TEST(RouteBridgeMessage, AnswersEveryMessageOnceWhateverIsThrownAndGoesOn) {
  FakeService fake;
  Service* const services[] = {&fake};
  struct Case {
    const char* desc;
    std::string message;
    std::string answer;
  };
  // The cases run in order against the same handler and service; the commands after each failure
  // show that a throw leaves nothing stuck.
  const Case cases[] = {
      {"a command", message("command", "list_devices"), R"(success:"list_devices")"},
      {"a command out of memory", message("command", "explode"), "error:Cannot allocate memory (os error 12)"},
      {"the next command", message("command", "after"), R"(success:"after")"},
      {"a command throwing", message("command", "fail", "{\"x\":1}"), R"(error:broken {"x":1})"},
      {"a service", message("service", "fake.echo", R"({"value":"v"})"), R"(success:{"value":"v"})"},
      {"a service out of memory", message("service", "fake.explode"), "error:Cannot allocate memory (os error 12)"},
      {"a service hit by a JSON throw", message("service", "fake.mistyped", R"({"value":1})"),
       "error:[json.exception.type_error.302] type must be string, but is number"},
      {"a service's arguments not an object", message("service", "fake.echo", "[]"),
       "error:fake.echo: the arguments must be a JSON object"},
      {"a service not registered", message("service", "shell.execute"),
       "error:shell.execute is not allowed in the main window"},
      {"a malformed message", "{", "error:the bridge message is not a JSON object"},
      {"and still the next command", message("command", "last"), R"(success:"last")"},
  };
  for (const Case& c : cases) {
    g_answers.clear();
    route_bridge_message(c.message, faulty_handler, services, kRecord);
    EXPECT_EQ(g_answers, std::vector<std::string>{c.answer}) << c.desc;
  }
}

TEST(RouteBridgeMessage, TheRealHandlerMatchesTheNameBeforeTheArguments) {
  // Empty, malformed and valid arguments all give the same rejection, so the name is looked up
  // first.
  for (const std::string_view args : {"[", "{}", "not JSON", ""}) {
    g_answers.clear();
    route_bridge_message(message("command", "nope", args), dispatch_command, {}, kRecord);
    EXPECT_EQ(g_answers, std::vector<std::string>{"rejected:unknown command `nope`"}) << args;
  }
}

TEST(RouteBridgeMessage, AnAnswerThatCannotBeSentIsDropped) {
  const Respond throws_on_answer = [](CommandAnswer) { throw std::bad_alloc(); };
  // Nothing escapes: the pending reply fails the call when it is let go.
  route_bridge_message(message("command", "explode"), faulty_handler, {}, throws_on_answer);
  // A second call after the failed answer still runs, so a respond that throws leaves no broken
  // state behind.
  route_bridge_message(message("command", "fine"), faulty_handler, {}, throws_on_answer);
  SUCCEED();
}

}  // namespace
}  // namespace pelmora::host
