// file_label over any text: the label is the whole text, or the last ordinary
// name of the path, and reading the path again from the label, or with
// separators added at its ends, does not change which name that is.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "file_label.h"
#include "fuzz_checks.h"

using pelmora::file_label;

namespace {

constexpr std::string_view kSeparators = "\\/";

bool has_separator(std::string_view text) { return text.find_first_of(kSeparators) != std::string_view::npos; }

bool starts_with_drive(std::string_view text) {
  return text.size() >= 2 && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) &&
         text[1] == ':';
}

// `tail` holds only separators and "." components, beginning with a separator.
bool is_passed_over_tail(std::string_view tail) {
  if (tail.empty()) return true;
  if (kSeparators.find(tail.front()) == std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= tail.size()) {
    std::size_t end = tail.find_first_of(kSeparators, start);
    if (end == std::string_view::npos) end = tail.size();
    const std::string_view component = tail.substr(start, end - start);
    if (!component.empty() && component != ".") return false;
    start = end + 1;
  }
  return true;
}

// The label stands in the path right before a tail of separators and "."
// components, right after a separator or a drive.
bool is_last_name_of(std::string_view path, std::string_view label) {
  std::size_t at = path.rfind(label);
  while (at != std::string_view::npos) {
    const std::string_view head = path.substr(0, at);
    const bool after_boundary = head.empty() || kSeparators.find(head.back()) != std::string_view::npos ||
                                (head.size() == 2 && starts_with_drive(head));
    if (after_boundary && is_passed_over_tail(path.substr(at + label.size()))) return true;
    if (at == 0) break;
    at = path.rfind(label, at - 1);
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string path(reinterpret_cast<const char*>(data), size);
  const std::string label = file_label(path);
  FUZZ_CHECK(file_label(path) == label);

  // A single ordinary component with no drive is its own label.
  if (!path.empty() && path != "." && path != ".." && !has_separator(path) && !starts_with_drive(path)) {
    FUZZ_CHECK(label == path);
  }
  if (label == path) return 0;

  // Otherwise the label is an ordinary name taken from the end of the path.
  FUZZ_CHECK(!label.empty() && label != "." && label != "..");
  FUZZ_CHECK(!has_separator(label));
  FUZZ_CHECK(is_last_name_of(path, label));

  // A name without separators read again is the same name, unless its first
  // two characters read as a drive ("C:x" names x on drive C).
  if (!starts_with_drive(label)) FUZZ_CHECK(file_label(label) == label);
  // Trailing separators are passed over; a prefix could only take them in
  // when it already reached the end, and then there was no name.
  FUZZ_CHECK(file_label(path + "/") == label);
  // The one exception: a backslash after "\\?" completes the verbatim
  // prefix "\\?\", which leaves no name.
  if (path != "\\\\?") FUZZ_CHECK(file_label(path + "\\") == label);
  // A folder in front turns any prefix into ordinary folders above the name;
  // only a drive would become part of a name ("dir/C:x").
  if (!starts_with_drive(path)) FUZZ_CHECK(file_label("dir/" + path) == label);
  return 0;
}
