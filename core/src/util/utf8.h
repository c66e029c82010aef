#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// True when `bytes` is well-formed UTF-8: no overlong forms, no surrogates,
// nothing above U+10FFFF, no truncated sequences.
bool is_valid_utf8(std::string_view bytes);

// Appends the UTF-8 form of one code point. Surrogates are encoded like any
// other code point (the generalized form), which callers rely on to carry an
// unpaired surrogate unchanged.
void append_utf8(char32_t code_point, std::string& out);

// Turns bytes into text, replacing each ill-formed part with U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace pelmora
