// Turns one configuration export into sections. Never fails.
#pragma once

#include <string_view>

#include "parse/config.h"

namespace pelmora {

// Detects the format over the first 400 lines and cuts the whole text into sections.
ParsedConfig parse_config(std::string_view text);

}  // namespace pelmora
