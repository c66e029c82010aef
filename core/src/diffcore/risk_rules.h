// The fixed risk rules over the compared sections of one comparison.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "diffcore/diff_types.h"
#include "diffcore/finding.h"

namespace pelmora {

// Findings over every changed section, stably sorted high, medium, info.
std::vector<Finding> assess_risks(const std::vector<SectionDiff>& sections);

// Whether the lower-cased line contains "logging", "aaa" or "syslog".
bool mentions_logging(std::string_view line);

// The Unicode default lower-case form (full mapping, Final_Sigma) of each text.
std::vector<std::string> lowercase_all(std::span<const std::string_view> texts);

// The same mapping for one text; pure ASCII takes a fast path.
std::string to_lower(std::string_view text);

}  // namespace pelmora
