// Compact JSON arrays of records whose writers append one element each.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pelmora {

template <typename Element, typename WriteElement>
void append_json_array(const std::vector<Element>& elements, WriteElement write_element, std::string& out) {
  out += '[';
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) out += ',';
    write_element(elements[i], out);
  }
  out += ']';
}

}  // namespace pelmora
