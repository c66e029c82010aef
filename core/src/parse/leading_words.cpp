#include "parse/leading_words.h"

#include "util/text.h"

namespace pelmora {
namespace {

// Length of the word at the start of `text`, which does not begin with white space.
std::size_t word_length(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      if (byte == ' ' || (byte >= 0x09 && byte <= 0x0D)) return pos;
      continue;
    }
    // Rare in exports: let trim_start decide whether a multi-byte white-space
    // character starts here, so the White_Space set is known in one place.
    if (trim_start(text.substr(pos)).size() != text.size() - pos) return pos;
  }
  return text.size();
}

}  // namespace

std::size_t leading_words(std::string_view text, std::span<std::string_view> words) {
  std::size_t count = 0;
  std::string_view rest = trim_start(text);
  while (count < words.size() && !rest.empty()) {
    const std::size_t length = word_length(rest);
    words[count++] = rest.substr(0, length);
    rest = trim_start(rest.substr(length));
  }
  return count;
}

std::string_view two_word_name(std::string_view first, std::string_view second, std::string& scratch) {
  const char* gap = first.data() + first.size();
  if (second.data() == gap + 1 && *gap == ' ') return std::string_view(first.data(), first.size() + 1 + second.size());
  scratch.assign(first);
  scratch += ' ';
  scratch += second;
  return scratch;
}

}  // namespace pelmora
