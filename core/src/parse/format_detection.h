// Deciding the format of an export from its first lines.
#pragma once

#include <string_view>

#include "parse/config.h"

namespace pelmora {

// Looks at no more than the first 400 lines; blank lines use up the window too.
ConfigFormat detect_format(std::string_view text);

}  // namespace pelmora
