// The parser's records: a configuration cut into named sections.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

enum class ConfigFormat : uint8_t { cisco_ios = 0, junos_set = 1, junos_hierarchical = 2, generic = 3 };

// "cisco-ios", "junos-set", "junos-hierarchical" or "generic".
std::string_view format_word(ConfigFormat format);

// Texts of lines that are no substring of the parsed text (the set commands
// rebuilt from a brace-form export), packed into large blocks so a line costs
// no allocation of its own. A kept text never moves.
class LineStore {
 public:
  std::string_view keep(std::string_view text);

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t used_ = 0;
  std::size_t room_ = 0;
};

// What the lines of a parsed configuration view: the text it was parsed from
// and the store of the lines rebuilt from a brace-form export. Shared, so a
// copy of the configuration, and a comparison made from it, keep the bytes
// alive wherever they go. Either may be null: no rebuilt lines, or a text the
// caller lends (see parse_config_borrowing).
struct LineOwners {
  std::shared_ptr<const std::string> text;
  std::shared_ptr<const LineStore> rebuilt;
};

// The lines view bytes held by the owners of the ParsedConfig they belong to;
// a section copied out of it on its own keeps nothing alive.
struct ConfigSection {
  std::string name;
  std::vector<std::string_view> lines;

  bool operator==(const ConfigSection&) const = default;
};

struct ParsedConfig {
  std::vector<ConfigSection> sections;
  ConfigFormat format = ConfigFormat::generic;
  LineOwners owners;

  // The records compare by content; where a line's bytes live does not matter.
  bool operator==(const ParsedConfig& other) const { return sections == other.sections && format == other.format; }
};

}  // namespace pelmora
