// White space, trimming, words and ASCII case over UTF-8 text. White space is
// the Unicode White_Space set; U+FEFF (a byte-order mark) is not white space.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pelmora {

std::string_view trim(std::string_view text);
std::string_view trim_start(std::string_view text);
std::string_view trim_end(std::string_view text);

// Fills `words` with the first words of `text` (the longest runs of
// non-white-space characters, never an empty one), at most words.size() of
// them, and returns how many it found. No list of all words is built.
std::size_t leading_words(std::string_view text, std::span<std::string_view> words);

// The text with A to Z lower-cased and every other byte as it is.
std::string ascii_lower(std::string_view text);

}  // namespace pelmora
