#include "parse/parse_config.h"

#include "parse/format_detection.h"
#include "parse/hierarchy.h"
#include "parse/indented_sections.h"
#include "parse/set_lines.h"

namespace pelmora {

ParsedConfig parse_config(std::string_view text) {
  ParsedConfig parsed;
  parsed.format = detect_format(text);
  switch (parsed.format) {
    case ConfigFormat::junos_set:
      parsed.sections = group_set_text(text);
      break;
    case ConfigFormat::junos_hierarchical:
      parsed.sections = group_hierarchy_text(text);
      break;
    case ConfigFormat::cisco_ios:
    case ConfigFormat::generic:
      parsed.sections = indented_sections(text);
      break;
  }
  return parsed;
}

}  // namespace pelmora
