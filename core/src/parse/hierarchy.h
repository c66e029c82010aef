// Junos brace form, read as the equivalent set commands.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "parse/line_rules.h"
#include "util/text.h"

namespace pelmora {

// Rewrites a brace-form text as set commands, handing each to `emit` in order
// as it is produced, so the parser groups them without collecting them first.
// The command is a view that is valid only during the call.
// The open path is kept as the command prefix it produces ("set" and the
// entries joined by spaces) plus where each entry begins, so deep nesting
// costs memory in proportion to the path, never to its square, and nothing
// recurses.
template <typename Emit>
void to_set_lines(std::string_view text, Emit&& emit) {
  constexpr std::string_view kInactiveMark = "inactive: ";
  std::string prefix = "set";
  std::vector<std::size_t> entry_starts;  // prefix length before each open entry
  std::string command;                    // reused from one command to the next
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) {
    std::string_view statement = trim(line);
    // Only "#" is a comment here; a "!" line may still carry a statement.
    if (statement.empty() || statement.starts_with('#') || is_volatile(statement)) continue;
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
      command.assign(prefix);
      command += ' ';
      command += body;
      emit(std::string_view(command));
    }
  }
}

}  // namespace pelmora
