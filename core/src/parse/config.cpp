#include "parse/config.h"

namespace pelmora {

std::string_view format_word(ConfigFormat format) {
  switch (format) {
    case ConfigFormat::cisco_ios:
      return "cisco-ios";
    case ConfigFormat::junos_set:
      return "junos-set";
    case ConfigFormat::junos_hierarchical:
      return "junos-hierarchical";
    case ConfigFormat::generic:
      break;
  }
  return "generic";
}

}  // namespace pelmora
