#include "parse/hierarchy.h"

#include <cstddef>
#include <string>
#include <utility>

#include "parse/line_rules.h"
#include "parse/parse_config.h"
#include "parse/set_lines.h"
#include "util/text.h"

namespace pelmora {
namespace {

constexpr std::string_view kInactiveMark = "inactive: ";

// Hands each set command of `text` to `emit` in order. The open path is kept
// as the command prefix it produces ("set" and the entries joined by spaces)
// plus where each entry begins, so deep nesting costs memory in proportion to
// the path, never to its square, and nothing recurses.
template <typename Emit>
void for_each_set_command(std::string_view text, Emit&& emit) {
  std::string prefix = "set";
  std::vector<std::size_t> entry_starts;  // prefix length before each open entry
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) {
    std::string_view statement = trim(line);
    // Only "#" is a comment here; a "!" line may still carry a statement.
    if (statement.empty() || statement.starts_with('#') || has_volatile_prefix(statement)) continue;
    if (statement == "}") {
      if (!entry_starts.empty()) {
        prefix.resize(entry_starts.back());
        entry_starts.pop_back();
      }
      continue;
    }
    if (statement.starts_with(kInactiveMark)) statement.remove_prefix(kInactiveMark.size());
    // Anything but "{" or ";" at the end (an annotation, a cut-off line) is ignored.
    const char last = statement.back();
    const std::string_view body = trim(statement.substr(0, statement.size() - 1));
    if (last == '{') {
      entry_starts.push_back(prefix.size());
      prefix += ' ';
      prefix += body;
    } else if (last == ';') {
      std::string command;
      command.reserve(prefix.size() + 1 + body.size());
      command += prefix;
      command += ' ';
      command += body;
      emit(std::move(command));
    }
  }
}

}  // namespace

std::vector<std::string> to_set_lines(std::string_view text) {
  std::vector<std::string> commands;
  for_each_set_command(text, [&commands](std::string&& command) { commands.push_back(std::move(command)); });
  return commands;
}

std::vector<ConfigSection> group_hierarchy_text(std::string_view text) {
  SetLineGrouper grouper;
  for_each_set_command(text, [&grouper](std::string&& command) { grouper.add(std::move(command)); });
  return std::move(grouper).take();
}

}  // namespace pelmora
