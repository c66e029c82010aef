// Names that no two writers pick alike: a fixed prefix and 64 random bits.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

inline constexpr std::size_t kRandomNameDigits = 16;

// `prefix` followed by kRandomNameDigits lower-case hexadecimal digits.
std::string random_name(std::string_view prefix);

// Whether `name` is `prefix` followed by exactly such digits.
bool is_random_name(std::string_view name, std::string_view prefix);

}  // namespace pelmora
