// The fixed risk rules over the compared sections of one comparison.
#pragma once

#include <vector>

#include "diffcore/diff_types.h"
#include "diffcore/finding.h"

namespace pelmora {

// Findings over every changed section, stably sorted high, medium, info.
std::vector<Finding> assess_risks(const std::vector<SectionDiff>& sections);

}  // namespace pelmora
