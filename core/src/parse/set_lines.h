// Grouping of Junos set commands into sections.
#pragma once

#include <cstddef>
#include <memory>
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
  // Reads `line`, a view into the text being parsed, as a line of a
  // set-command text; the section keeps the view.
  void add(std::string_view line);
  // The same for a line that lives only as long as the call; a kept line is
  // copied into the store.
  void add_transient(std::string_view line);

  std::vector<ConfigSection> take() && { return std::move(sections_); }
  // The store of the lines given by add_transient; null when there were none.
  std::shared_ptr<const LineStore> take_store() && { return std::move(store_); }

 private:
  // Files `trimmed` under its section, copied into the store when `transient`.
  void add_trimmed(std::string_view trimmed, bool transient);
  std::size_t section_for(std::string_view name);

  std::vector<ConfigSection> sections_;
  SectionIndex index_;
  std::string scratch_;
  std::shared_ptr<LineStore> store_;
  // Set exports list the commands of one section together; remembering the
  // last section spares most index lookups.
  std::size_t last_section_ = 0;
  bool has_last_section_ = false;
};

// The sections of a set-command text, one command a line; the lines view `text`.
std::vector<ConfigSection> group_set_lines(std::string_view text);
std::vector<ConfigSection> group_set_lines(std::string&& text) = delete;
inline std::vector<ConfigSection> group_set_lines(const char* text) { return group_set_lines(std::string_view(text)); }

}  // namespace pelmora
