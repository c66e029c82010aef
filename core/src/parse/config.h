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

// Lines are views: into the text that was parsed, which the caller keeps
// alive as long as the records, or into `own_lines`.
struct ConfigSection {
  std::string name;
  std::vector<std::string_view> lines;

  bool operator==(const ConfigSection&) const = default;
};

struct ParsedConfig {
  std::vector<ConfigSection> sections;
  ConfigFormat format = ConfigFormat::generic;
  // Shared so that a copy, and a comparison built from either, keeps it alive.
  std::shared_ptr<const LineStore> own_lines;

  // The records compare by content; where a line's bytes live does not matter.
  bool operator==(const ParsedConfig& other) const { return sections == other.sections && format == other.format; }
};

}  // namespace pelmora
