// Integers in plain decimal, appended without a temporary string.
#pragma once

#include <charconv>
#include <cstddef>
#include <string>

namespace pelmora {

template <typename Integer>
void append_decimal(Integer value, std::string& out) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

}  // namespace pelmora
