// Junos brace form, read as the equivalent set commands.
#pragma once

#include <string_view>
#include <vector>

#include "parse/config.h"

namespace pelmora {

// Sections of a brace-form text: its set commands, grouped as a set text would be.
std::vector<ConfigSection> group_hierarchy_text(std::string_view text);

}  // namespace pelmora
