#include "parse/line_rules.h"

#include <array>

#include "parse/parse_config.h"
#include "util/text.h"

namespace pelmora {
namespace {

// Lines that differ between two exports of an unchanged device.
constexpr std::array<std::string_view, 7> kVolatilePrefixes = {
    "ntp clock-period",
    "Building configuration",
    "Current configuration",
    "! Last configuration change",
    "! NVRAM config last updated",
    "## Last changed:",
    "## Last commit:",
};

}  // namespace

bool has_volatile_prefix(std::string_view leading_trimmed) {
  if (leading_trimmed.empty()) return false;
  // Every prefix starts with one of these bytes; most lines leave here.
  switch (leading_trimmed.front()) {
    case 'n':
    case 'B':
    case 'C':
    case '!':
    case '#':
      break;
    default:
      return false;
  }
  for (std::string_view prefix : kVolatilePrefixes) {
    if (leading_trimmed.starts_with(prefix)) return true;
  }
  return false;
}

bool is_volatile(std::string_view line) { return has_volatile_prefix(trim_start(line)); }

}  // namespace pelmora
