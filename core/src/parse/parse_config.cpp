/*
 * Picks a sectioning path by the detected format and fills one ParsedConfig, whose owners keep
 * alive whatever bytes its lines view.
 */
#include "parse/parse_config.h"

#include <string>
#include <utility>

#include "parse/format_detection.h"
#include "parse/hierarchy.h"
#include "parse/indented_sections.h"
#include "parse/set_lines.h"

namespace pelmora {

ParsedConfig parse_config_borrowing(std::string_view text) {
  ParsedConfig parsed;
  parsed.format = detect_format(text);
  switch (parsed.format) {
    case ConfigFormat::junos_set:
      parsed.sections = group_set_lines(text);
      break;
    case ConfigFormat::junos_hierarchical: {
      // The commands are grouped as a set text's lines would be.
      SetLineGrouper grouper;
      // Each command view is valid only during its call, so the grouper must keep its own copy;
      // the store holding those copies becomes the rebuilt owner.
      to_set_lines(text, [&grouper](std::string_view command) { grouper.add_transient(command); });
      parsed.sections = std::move(grouper).take();
      parsed.owners.rebuilt = std::move(grouper).take_store();
      break;
    }
    case ConfigFormat::cisco_ios:
    case ConfigFormat::generic:
      parsed.sections = indented_sections(text);
      break;
  }
  return parsed;
}

ParsedConfig parse_config(std::shared_ptr<const std::string> text) {
  // The view is taken before the pointer is moved into owners; moving a shared_ptr leaves the
  // string in place, so the lines stay valid.
  ParsedConfig parsed = parse_config_borrowing(text != nullptr ? std::string_view(*text) : std::string_view());
  parsed.owners.text = std::move(text);
  return parsed;
}

}  // namespace pelmora
