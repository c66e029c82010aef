// The parser's records: a configuration cut into named sections.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

enum class ConfigFormat : uint8_t { cisco_ios = 0, junos_set = 1, junos_hierarchical = 2, generic = 3 };

// "cisco-ios", "junos-set", "junos-hierarchical" or "generic".
std::string_view format_word(ConfigFormat format);

struct ConfigSection {
  std::string name;
  std::vector<std::string> lines;

  bool operator==(const ConfigSection&) const = default;
};

struct ParsedConfig {
  std::vector<ConfigSection> sections;
  ConfigFormat format = ConfigFormat::generic;

  bool operator==(const ParsedConfig&) const = default;
};

}  // namespace pelmora
