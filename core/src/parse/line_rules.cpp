#include "parse/line_rules.h"

#include <array>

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

bool is_volatile(std::string_view line) {
  if (line.empty()) return false;
  // Most lines start with a printable ASCII byte, which is no white space, so
  // they need no trimming; and every prefix starts with one of the bytes below.
  const auto first = static_cast<unsigned char>(line.front());
  if (first <= ' ' || first >= 0x80) {
    line = trim_start(line);
    if (line.empty()) return false;
  }
  switch (line.front()) {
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
    if (line.starts_with(prefix)) return true;
  }
  return false;
}

}  // namespace pelmora
