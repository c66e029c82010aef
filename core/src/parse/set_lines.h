// Grouping of Junos set commands into sections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "parse/config.h"
#include "parse/parse_config.h"

namespace pelmora {

// Builds the sections of a set-command text one line at a time, so a caller can
// feed lines straight from the text or from the hierarchy conversion.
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

// Sections of a whole set-command text.
std::vector<ConfigSection> group_set_text(std::string_view text);

}  // namespace pelmora
