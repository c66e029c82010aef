// Grouping of Junos set commands into sections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parse/config.h"
#include "parse/section_index.h"

namespace pelmora {

// Groups set commands by the one or two words after "set" or "delete", one
// command at a time, so that commands can come straight from a text or from
// the hierarchy conversion without being collected first.
class SetLineGrouper {
 public:
  // Reads `line` as a line of a set-command text.
  void add(std::string_view line);
  // The same for a line the caller no longer needs; its storage is reused.
  void add(std::string&& line);

  std::vector<ConfigSection> take() && { return std::move(sections_); }

 private:
  // Files `trimmed` (a view into `owner` when owner is given) under its section.
  void add_trimmed(std::string_view trimmed, std::string* owner);
  std::size_t section_for(std::string_view name);

  std::vector<ConfigSection> sections_;
  SectionIndex index_;
  std::string scratch_;
  // Set exports list the commands of one section together; remembering the
  // last section spares most index lookups.
  std::size_t last_section_ = 0;
  bool has_last_section_ = false;
};

// The sections of a set-command text, one command a line.
std::vector<ConfigSection> group_set_lines(std::string_view text);

}  // namespace pelmora
