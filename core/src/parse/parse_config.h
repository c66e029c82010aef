// Turns one configuration export into sections. Never fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parse/config.h"
#include "parse/section_index.h"

namespace pelmora {

// Detects the format over the first 400 lines and cuts the whole text into sections.
ParsedConfig parse_config(std::string_view text);

// True when the line, after leading trimming, starts with a volatile prefix
// (export banners, change stamps, the NTP clock period).
bool is_volatile(std::string_view line);

// Finds the section named `name` (creating it at the end when missing) and
// appends `line` to it when one is given.
void push_line(std::vector<ConfigSection>& sections, SectionIndex& index, std::string name,
               std::optional<std::string> line);

// Groups Junos set commands by the one or two words after "set"/"delete".
std::vector<ConfigSection> group_set_lines(const std::vector<std::string>& commands);

// Rewrites a Junos brace-form text as the equivalent set commands.
std::vector<std::string> to_set_lines(std::string_view text);

}  // namespace pelmora
