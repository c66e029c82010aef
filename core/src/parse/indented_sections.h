// Sections of the indentation-based formats (Cisco IOS and generic text).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parse/config.h"

namespace pelmora {

// A margin line opens a section and the indented lines below it belong to it;
// one-line statements of the common kinds share sections named by two words.
// The lines view `text`.
std::vector<ConfigSection> indented_sections(std::string_view text);
std::vector<ConfigSection> indented_sections(std::string&& text) = delete;
inline std::vector<ConfigSection> indented_sections(const char* text) {
  return indented_sections(std::string_view(text));
}

}  // namespace pelmora
