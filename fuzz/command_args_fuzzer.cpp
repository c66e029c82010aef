// A command name and an arguments text, as the page could send them, through
// the argument readers and the command entry point. Every call must end in
// exactly one answer: a success that is JSON, or an error or rejection with a
// message; and a failed reader must be what the caller sees.
//
// Input: the command name, a line feed, then the arguments JSON text.
//
// The commands and their arguments come from the real command table.
// Commands that write or read files named by their arguments (quick_diff,
// add_device, add_snapshot) only run when one of their readers refuses the
// call, so the fuzzer never copies, creates or reads arbitrary paths. The
// listing commands and diff_snapshots run whole against a small library made
// once in a temporary data folder.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "argument_readers.h"
#include "command_table.h"
#include "dispatch_command.h"
#include "fuzz_checks.h"
#include "library/device_library.h"
#include "temp_folder.h"
#include "util/utf8.h"

using namespace pelmora;
using json = nlohmann::json;

namespace {

// Safe to run with any arguments: they read only the library made below.
bool runs_whole(std::string_view command) {
  return command == "list_devices" || command == "list_snapshots" || command == "diff_snapshots";
}

std::filesystem::path g_data_home;

// A device with two snapshots, an empty one, one with a corrupted index and a
// folder without an index.
void make_library() {
  // Lives, and names XDG_DATA_HOME, until the fuzzer exits.
  static const testing_support::TempDataFolder home;
  g_data_home = home.path();

  const std::string config = (g_data_home / "config.cfg").string();
  std::ofstream(config) << "hostname core\ninterface Gi0/1\n description uplink\n";
  FUZZ_CHECK(create_device("core"));
  FUZZ_CHECK(store_snapshot("core", config, "first"));
  std::ofstream(config) << "hostname core\ninterface Gi0/1\n description \"down\"\nip http server\n";
  FUZZ_CHECK(store_snapshot("core", config, "second"));
  FUZZ_CHECK(create_device("empty"));
  FUZZ_CHECK(create_device("corrupt"));
  const auto devices = g_data_home / "Quorvane" / "Pelmora" / "devices";
  std::ofstream(devices / "corrupt" / "index.json") << "[{\"id\":1,";
  std::filesystem::create_directory(devices / "no-index");

  const auto listed = dispatch_command("list_devices", "{}");
  FUZZ_CHECK(listed.kind == AnswerKind::success);
  const json rows = json::parse(listed.text);
  FUZZ_CHECK(rows.size() == 4 && rows[0]["name"] == "core" && rows[0]["snapshots"] == 2 &&
             rows[1]["name"] == "corrupt" && rows[2]["name"] == "empty" && rows[3]["name"] == "no-index");
}

// Reads the command's arguments the way the command does; the first refusal,
// or nothing when every argument is there with its type.
std::optional<std::string> first_refusal(const Command& command, const json& object) {
  const CommandArgs args(command.name, object);
  for (const ArgumentSpec& spec : command.arguments) {
    const auto member = object.find(spec.key);
    if (spec.type == ArgumentType::text) {
      const auto value = args.text(spec.key);
      FUZZ_CHECK(value.has_value() == (member != object.end() && member->is_string()));
      if (!value) return value.error().message;
      FUZZ_CHECK(*value == member->get<std::string>());
    } else {
      const auto value = args.unsigned_id(spec.key);
      const bool is_id = member != object.end() &&
                         (member->is_number_unsigned() || (member->is_number_integer() && member->get<int64_t>() == 0));
      FUZZ_CHECK(value.has_value() == is_id);
      if (!value) return value.error().message;
      FUZZ_CHECK(*value == member->get<uint64_t>());
    }
  }
  return std::nullopt;
}

void check_answer_shape(const CommandAnswer& answer) {
  FUZZ_CHECK(answer.kind == AnswerKind::success || answer.kind == AnswerKind::error ||
             answer.kind == AnswerKind::rejected);
  FUZZ_CHECK(is_valid_utf8(answer.text));  // the page only takes text
  if (answer.kind == AnswerKind::success) {
    FUZZ_CHECK(json::accept(answer.text));
  } else {
    FUZZ_CHECK(!answer.text.empty());
  }
}

std::string no_device_message(const std::string& name) {
  return "no device named \"" + name + "\" — add it with `pel device add " + name + "`";
}

bool is_refused_name(std::string_view name) {
  return name.empty() || name.find_first_of(std::string_view("\\/*:?\"<>|\0", 10)) != std::string_view::npos ||
         name.find_first_not_of('.') == std::string_view::npos;
}

// What a call that read all its arguments must answer, given the library
// that make_library left.
void check_library_answer(std::string_view command, const json& args, const CommandAnswer& answer) {
  // Nothing in the fuzz run adds a device or a snapshot, so the list stays
  // the one make_library checked.
  static const std::string kDevices = dispatch_command("list_devices", "{}").text;
  if (command == "list_devices") {
    FUZZ_CHECK(answer.kind == AnswerKind::success && answer.text == kDevices);
    return;
  }
  const std::string device = args["device"].get<std::string>();
  std::optional<std::string> expected_error;
  if (device == "corrupt") {
    expected_error = "snapshot index is corrupted";
  } else if (is_refused_name(device)) {
    expected_error = "device names must be simple (no path characters)";
  } else if (device != "core" && device != "empty") {
    expected_error = no_device_message(device);
  } else if (command == "diff_snapshots") {
    const uint64_t known = device == "core" ? 2 : 0;
    for (const char* key : {"from", "to"}) {
      const uint64_t id = args[key].get<uint64_t>();
      if (id == 0 || id > known) {
        expected_error = "no snapshot #" + std::to_string(id) + " for \"" + device + "\"";
        break;
      }
    }
  }
  if (expected_error) {
    FUZZ_CHECK(answer.kind == AnswerKind::error);
    FUZZ_CHECK(answer.text == *expected_error);
    return;
  }
  FUZZ_CHECK(answer.kind == AnswerKind::success);
  const json value = json::parse(answer.text);
  if (command == "list_snapshots") {
    FUZZ_CHECK(value.is_array() && value.size() == (device == "core" ? 2u : 0u));
  } else {
    FUZZ_CHECK(value.is_object() && value.contains("result") && value.contains("report") && value.contains("csv"));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  make_library();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto line_end = input.find('\n');
  const std::string_view name = input.substr(0, line_end);
  const std::string_view args_text = line_end == std::string_view::npos ? "{}" : input.substr(line_end + 1);

  // The name is matched before anything else is read.
  const Command* command = find_command(command_table(), name);
  if (command == nullptr) {
    const auto answer = dispatch_command(name, args_text);
    check_answer_shape(answer);
    FUZZ_CHECK(answer.kind == AnswerKind::rejected);
    FUZZ_CHECK(answer.text == "unknown command `" + to_utf8_lossy(name) + "`");
    return 0;
  }

  const auto parsed = parse_command_args(name, args_text);
  if (!parsed) {
    FUZZ_CHECK(!parsed.error().message.empty());
    const auto answer = dispatch_command(name, args_text);
    check_answer_shape(answer);
    FUZZ_CHECK(answer.kind == AnswerKind::rejected);
    FUZZ_CHECK(answer.text == parsed.error().message);
    return 0;
  }
  FUZZ_CHECK(parsed->is_object());

  const auto refusal = first_refusal(*command, *parsed);
  if (!refusal && !runs_whole(command->name)) return 0;  // would touch the paths it names

  const auto answer = dispatch_command(name, args_text);
  check_answer_shape(answer);
  FUZZ_CHECK(answer.kind != AnswerKind::rejected);
  if (refusal) {
    FUZZ_CHECK(answer.kind == AnswerKind::error);
    FUZZ_CHECK(answer.text == *refusal);
    return 0;
  }
  check_library_answer(command->name, *parsed, answer);
  return 0;
}
