#include "parse/config.h"

#include <algorithm>
#include <cstring>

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

std::string_view LineStore::keep(std::string_view text) {
  // Large blocks keep the per-line cost to the bytes themselves; a text
  // longer than a block gets a block of its own size.
  constexpr std::size_t kBlockSize = 256 * 1024;
  if (room_ - used_ < text.size() || blocks_.empty()) {
    const std::size_t size = std::max(kBlockSize, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    used_ = 0;
    room_ = size;
  }
  char* start = blocks_.back().get() + used_;
  if (!text.empty()) std::memcpy(start, text.data(), text.size());
  used_ += text.size();
  return std::string_view(start, text.size());
}

}  // namespace pelmora
