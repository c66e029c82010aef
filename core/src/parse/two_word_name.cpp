/*
 * Joins two words with one space, and returns a view of the text itself when the words already
 * stand that way.
 */
#include "parse/two_word_name.h"

namespace pelmora {

std::string_view two_word_name(std::string_view first, std::string_view second, std::string& scratch) {
  const char* gap = first.data() + first.size();
  if (second.data() == gap + 1 && *gap == ' ') return std::string_view(first.data(), first.size() + 1 + second.size());
  scratch.assign(first);
  scratch += ' ';
  scratch += second;
  return scratch;
}

}  // namespace pelmora
