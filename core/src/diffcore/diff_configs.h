// Compares two parsed configurations section by section.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "diffcore/diff_types.h"
#include "parse/config.h"

namespace pelmora {

// Pairs sections by exact name (old order first, then new-only names), diffs
// their lines, runs the risk rules, counts, and stamps the current time. The
// configurations are consumed: their texts move into the result, so a caller
// that still needs one passes a copy.
DiffResult diff_configs(ParsedConfig old_config, ParsedConfig new_config, std::string_view old_label,
                        std::string_view new_label);

// The line diff of one section both sides have: a longest common subsequence
// while n * m <= 1,000,000, a set comparison above that.
std::vector<DiffLine> diff_lines(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines);

// True when the lines both sides share stand in a different order.
bool is_reordered(const std::vector<std::string>& old_lines, const std::vector<std::string>& new_lines);

}  // namespace pelmora
