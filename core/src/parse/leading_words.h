// The first few words of a line, found without building a list of all words.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace pelmora {

// Fills `words` with the first words of `text`, at most words.size() of them,
// and returns how many it found.
std::size_t leading_words(std::string_view text, std::span<std::string_view> words);

// `first`, one space and `second`. When the two words already stand in the
// text separated by exactly one space, that stretch of the text is returned;
// otherwise the name is built in `scratch`, which must outlive its use.
std::string_view two_word_name(std::string_view first, std::string_view second, std::string& scratch);

}  // namespace pelmora
