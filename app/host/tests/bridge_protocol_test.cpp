/*
 * Checks parse_bridge_message. Well-formed command and service envelopes yield a target, a name
 * and args kept as raw text, and each malformed shape is refused with its own message.
 */
#include "bridge_protocol.h"

#include <gtest/gtest.h>

namespace pelmora::host {
namespace {

TEST(BridgeProtocolTest, ReadsCommandAndServiceCallsWithArgumentsAsText) {
  Result<BridgeCall> command =
      parse_bridge_message(R"({"kind":"command","name":"quick_diff","args":"{\"old\":\"a\",\"new\":\"b\"}"})");
  ASSERT_TRUE(command);
  EXPECT_EQ(command->target, CallTarget::command);
  EXPECT_EQ(command->name, "quick_diff");
  EXPECT_EQ(command->args_json, R"({"old":"a","new":"b"})");  // untouched, key order kept

  // The keys come in another order and still parse, so the envelope is read by key, not by
  // position.
  Result<BridgeCall> service = parse_bridge_message(R"({"args":"{}","name":"dialog.open","kind":"service"})");
  ASSERT_TRUE(service);
  EXPECT_EQ(service->target, CallTarget::service);
  EXPECT_EQ(service->name, "dialog.open");
}

TEST(BridgeProtocolTest, RefusesMalformedMessages) {
  struct Case {
    const char* desc;
    const char* message;
    const char* error;
  };
  // Each case breaks one rule: the top level must be an object, kind, name and args must all be
  // strings, and kind must be a known one.
  const Case cases[] = {
      {"not JSON", "quick_diff", "the bridge message is not a JSON object"},
      {"an array", "[1]", "the bridge message is not a JSON object"},
      {"no args", R"({"kind":"command","name":"x"})", "the bridge message needs the strings kind, name and args"},
      {"args as an object", R"({"kind":"command","name":"x","args":{}})",
       "the bridge message needs the strings kind, name and args"},
      {"unknown kind", R"({"kind":"plugin","name":"x","args":"{}"})", "the bridge message has an unknown kind"},
  };
  for (const Case& c : cases) {
    Result<BridgeCall> call = parse_bridge_message(c.message);
    ASSERT_FALSE(call) << c.desc;
    EXPECT_EQ(call.error().message, c.error) << c.desc;
  }
}

}  // namespace
}  // namespace pelmora::host
