// Test support: JSON texts as the program writes them, and the white space
// between tokens removed so that two layouts of one document can be compared.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "report/json_writer.h"

namespace pelmora::testing_support {

// The compact text that `write(json)` writes, through the commands' own writer.
using ::pelmora::compact_json;

inline std::string strip_json_white_space(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < json.size()) {
        out += json[++i];
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out += c;
    } else if (c != ' ' && c != '\n' && c != '\r' && c != '\t') {
      out += c;
    }
  }
  return out;
}

}  // namespace pelmora::testing_support
