// White space, trimming and words over UTF-8 text. White space is the Unicode
// White_Space set; U+FEFF (a byte-order mark) is not white space.
#pragma once

#include <string_view>
#include <vector>

namespace pelmora {

bool is_white_space(char32_t code_point);

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// The longest runs of non-white-space characters, in order; never an empty word.
std::vector<std::string_view> split_words(std::string_view text);

}  // namespace pelmora
