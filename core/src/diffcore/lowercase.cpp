// Unicode default lower-casing for the risk rules, with a fast path for ASCII.
#include "diffcore/lowercase.h"

#include <unicode/ucasemap.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>

#include "util/text.h"

namespace pelmora {
namespace {

// ICU measures texts in int32_t, and lower-casing may grow a text by half.
constexpr std::size_t kLongestIcuText = INT32_MAX / 2;

// A failure of ICU ends the comparison with a message instead of letting
// other rules stand in: running out of memory says so as everywhere else.
[[noreturn]] void throw_icu_failure(UErrorCode status, std::string_view doing) {
  if (status == U_MEMORY_ALLOCATION_ERROR) throw std::bad_alloc();
  throw std::runtime_error("cannot apply the risk rules: ICU cannot " + std::string(doing) + " (" +
                           u_errorName(status) + ")");
}

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The root locale ("") gives the language-neutral mapping with Final_Sigma; a
// language such as Turkish would map I differently. The map is only read after
// it is opened, so every thread may share it. A failed opening throws, and the
// next call tries again.
const UCaseMap* root_case_map() {
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCaseMap, CaseMapCloser> opened(ucasemap_open("", 0, &status));
    if (U_FAILURE(status)) throw_icu_failure(status, "open its case map");
    return opened;
  }();
  return map.get();
}

bool is_ascii(std::string_view text) {
  for (char byte : text) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

// ICU works on UTF-8 directly and copies ill-formed bytes through unchanged, so
// a stray byte can neither vanish nor make two different lines look equal.
std::string unicode_lower(std::string_view text) {
  const UCaseMap* map = root_case_map();
  const auto source_length = static_cast<int32_t>(text.size());
  // One step of lower-casing grows a character by at most half (U+0130 becomes
  // two characters, three bytes from two), so this capacity usually suffices.
  std::string lower(text.size() + text.size() / 2 + 4, '\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucasemap_utf8ToLower(map, lower.data(), static_cast<int32_t>(lower.size()), text.data(),
                                          source_length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && static_cast<size_t>(length) > lower.size()) {
      lower.assign(static_cast<size_t>(length), '\0');
      continue;
    }
    if (U_FAILURE(status)) throw_icu_failure(status, "lower-case a line");
    lower.resize(static_cast<size_t>(length));
    return lower;
  }
}

// An ASCII byte that is neither a letter nor case-ignorable (the apostrophe,
// full stop, colon, circumflex and grave accent are): Final_Sigma, the only
// rule of the root locale that looks at neighbours, looks past case-ignorable
// characters only, so nothing on one side of this byte changes the other.
bool is_casing_boundary(char byte) {
  const auto c = static_cast<unsigned char>(byte);
  if (c >= 0x80) return false;
  const auto folded = static_cast<unsigned char>(c | 0x20);
  if (folded >= 'a' && folded <= 'z') return false;
  return c != '\'' && c != '.' && c != ':' && c != '^' && c != '`';
}

}  // namespace

std::string to_lower(std::string_view text) {
  if (is_ascii(text)) return ascii_lower(text);
  if (text.size() > kLongestIcuText) return to_lower_in_pieces(text, kLongestIcuText);
  return unicode_lower(text);
}

std::vector<std::string> lowercase_all(std::span<const std::string_view> texts) {
  std::vector<std::string> lower;
  lower.reserve(texts.size());
  for (const std::string_view text : texts) lower.push_back(to_lower(text));
  return lower;
}

std::string to_lower_in_pieces(std::string_view text, std::size_t longest_piece) {
  std::string lower;
  while (text.size() > longest_piece) {
    std::size_t cut = longest_piece;
    while (cut > 0 && !is_casing_boundary(text[cut - 1])) --cut;
    if (cut == 0) {
      throw std::length_error("cannot apply the risk rules to a line that runs on for more than " +
                              std::to_string(longest_piece) + " bytes without a space or digit");
    }
    lower += to_lower(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  lower += to_lower(text);
  return lower;
}

}  // namespace pelmora
