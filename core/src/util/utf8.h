#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequences.
bool is_valid_utf8(std::string_view bytes);

// Turns bytes into text, replacing each ill-formed part with U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace pelmora
