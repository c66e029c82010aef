// Unicode default lower-casing for the risk rules, with a fast path for ASCII.
#include <unicode/ucasemap.h>

#include <climits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "diffcore/risk_rules.h"

namespace pelmora {
namespace {

struct CaseMapCloser {
  void operator()(UCaseMap* map) const { ucasemap_close(map); }
};

// The root locale ("") gives the language-neutral mapping with Final_Sigma; a
// language such as Turkish would map I differently. The map is only read after
// it is opened, so every thread may share it.
const UCaseMap* root_case_map() {
  static const std::unique_ptr<UCaseMap, CaseMapCloser> map = [] {
    UErrorCode status = U_ZERO_ERROR;
    UCaseMap* opened = ucasemap_open("", 0, &status);
    if (U_FAILURE(status)) {
      ucasemap_close(opened);
      opened = nullptr;
    }
    return std::unique_ptr<UCaseMap, CaseMapCloser>(opened);
  }();
  return map.get();
}

char ascii_lower(char byte) { return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte; }

std::string ascii_lower_all(std::string_view text) {
  std::string lower(text);
  for (char& byte : lower) byte = ascii_lower(byte);
  return lower;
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
  if (map == nullptr || text.size() > static_cast<size_t>(INT32_MAX / 2)) return ascii_lower_all(text);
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
    if (U_FAILURE(status)) return ascii_lower_all(text);
    lower.resize(static_cast<size_t>(length));
    return lower;
  }
}

}  // namespace

std::string to_lower(std::string_view text) { return is_ascii(text) ? ascii_lower_all(text) : unicode_lower(text); }

std::vector<std::string> lowercase_all(std::span<const std::string_view> texts) {
  std::vector<std::string> lower;
  lower.reserve(texts.size());
  for (const std::string_view text : texts) lower.push_back(to_lower(text));
  return lower;
}

}  // namespace pelmora
