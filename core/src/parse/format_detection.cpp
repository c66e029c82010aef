/*
 * Guesses an export's format by counting kinds of trimmed, non-blank lines within the first 400
 * lines, then testing the counts in a fixed order: set-style, brace form, Cisco markers, else
 * generic.
 */
#include "parse/format_detection.h"

#include <cstdint>

#include "parse/line_rules.h"
#include "util/text.h"

namespace pelmora {
namespace {

constexpr int kDetectionWindow = 400;

bool is_ios_marker(std::string_view line) {
  return line == "!" || line.starts_with("interface ") || line.starts_with("hostname ") ||
         line.starts_with("version ") || line.starts_with("ip access-list") || line.starts_with("access-list ");
}

}  // namespace

ConfigFormat detect_format(std::string_view text) {
  std::uint32_t non_blank = 0;
  std::uint32_t set_style = 0;
  std::uint32_t brace = 0;
  std::uint32_t ios_marker = 0;
  LineReader reader(text);
  std::string_view line;
  for (int seen = 0; seen < kDetectionWindow && reader.next(line); ++seen) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty()) continue;
    ++non_blank;
    // A tab after "set" is not set-style here, although grouping would split it.
    if (trimmed.starts_with("set ") || trimmed.starts_with("delete ")) ++set_style;
    if (trimmed.ends_with('{') || trimmed == "}") ++brace;
    if (is_ios_marker(trimmed)) ++ios_marker;
  }
  if (non_blank == 0) return ConfigFormat::generic;
  // At least half the non-blank lines must be set or delete commands; with 10 non-blank lines, 5
  // suffice. This test comes first, so a set text with some braces stays set-style.
  if (2 * set_style >= non_blank) return ConfigFormat::junos_set;
  if (8 * brace >= non_blank) return ConfigFormat::junos_hierarchical;
  if (ios_marker > 0) return ConfigFormat::cisco_ios;
  return ConfigFormat::generic;
}

}  // namespace pelmora
