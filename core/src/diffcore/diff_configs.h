// Compares two parsed configurations section by section.
#pragma once

#include <string_view>

#include "diffcore/diff_types.h"
#include "parse/config.h"

namespace pelmora {

// Pairs sections by exact name (old order first, then new-only names), diffs
// their lines, runs the risk rules, counts, and stamps the current time. The
// configurations are consumed (a caller that still needs one passes a copy,
// which shares its bytes); the result keeps what both sides' lines view, so
// it stays valid after the configurations and their texts are gone.
DiffResult diff_configs(ParsedConfig old_config, ParsedConfig new_config, std::string_view old_label,
                        std::string_view new_label);

}  // namespace pelmora
