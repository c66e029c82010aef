#include "file_label.h"

#include <cstddef>

namespace pelmora {
namespace {

constexpr bool is_separator(char c) { return c == '\\' || c == '/'; }

constexpr bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The position just after the component that starts at `pos` and the
// separator that ends it, if any.
std::size_t skip_component(std::string_view path, std::size_t pos) {
  while (pos < path.size() && !is_separator(path[pos])) ++pos;
  return pos < path.size() ? pos + 1 : pos;
}

// The length of the path's prefix (the part that names a drive, share or
// device rather than a folder), 0 when it has none.
std::size_t prefix_length(std::string_view path) {
  if (path.starts_with("\\\\?\\")) {
    std::size_t pos = 4;
    // \\?\UNC\server\share names a share; \\?\C: and \\?\anything else one component.
    if (path.substr(pos).starts_with("UNC\\")) return skip_component(path, skip_component(path, pos + 4));
    return skip_component(path, pos);
  }
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    if (path.size() >= 4 && path[2] == '.' && is_separator(path[3])) return skip_component(path, 4);  // \\.\device
    // \\server\share is a prefix only when both parts are there; else the
    // leading separators are a plain root.
    const std::size_t server_end = path.find_first_of("\\/", 2);
    if (server_end == std::string_view::npos || server_end == 2) return 0;
    const std::size_t share_start = server_end + 1;
    if (share_start == path.size() || is_separator(path[share_start])) return 0;
    return skip_component(path, share_start);
  }
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':') return 2;
  return 0;
}

}  // namespace

std::string file_label(std::string_view path) {
  std::string_view rest = path.substr(prefix_length(path));
  for (;;) {
    while (!rest.empty() && is_separator(rest.back())) rest.remove_suffix(1);
    if (rest.empty()) return std::string(path);
    std::size_t start = rest.size();
    while (start > 0 && !is_separator(rest[start - 1])) --start;
    const std::string_view last = rest.substr(start);
    if (last == "..") return std::string(path);
    if (last != ".") return std::string(last);
    rest = rest.substr(0, start);
  }
}

}  // namespace pelmora
