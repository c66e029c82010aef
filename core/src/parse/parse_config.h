// Turns one configuration export into sections. Never fails.
#pragma once

#include <string>
#include <string_view>

#include "parse/config.h"

namespace pelmora {

// Detects the format over the first 400 lines and cuts the whole text into
// sections. The lines view `text`, which must outlive the result.
ParsedConfig parse_config(std::string_view text);
// A temporary text would be gone before its lines are read.
ParsedConfig parse_config(std::string&& text) = delete;
inline ParsedConfig parse_config(const char* text) { return parse_config(std::string_view(text)); }

}  // namespace pelmora
