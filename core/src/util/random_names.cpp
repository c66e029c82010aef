/*
 * Builds names from a prefix and hexadecimal digits of one random draw, and recognizes such names.
 */
#include "util/random_names.h"

#include <cstdint>
#include <random>

namespace pelmora {

std::string random_name(std::string_view prefix) {
  // One generator per thread, seeded once from the system, so threads never share its state.
  static thread_local std::mt19937_64 random{std::random_device{}()};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name(prefix);
  uint64_t bits = random();
  // Each digit takes the lowest four bits left, so sixteen digits spend all 64 bits.
  for (std::size_t digit = 0; digit < kRandomNameDigits; ++digit, bits >>= 4) name += kHex[bits & 15];
  return name;
}

bool is_random_name(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kRandomNameDigits && name.starts_with(prefix) &&
         name.substr(prefix.size()).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace pelmora
