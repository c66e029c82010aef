// The label of one side of a quick diff: the file name of its path.
#pragma once

#include <string>
#include <string_view>

namespace pelmora {

// Reads `path` as a Windows path on every platform, since the page's paths may
// come from either: "\" and "/" both separate, and a drive ("C:"), UNC
// ("\\server\share"), device ("\\.\COM1") or verbatim ("\\?\...") prefix is a
// prefix, not a name. Trailing separators and "." components are passed over.
// When no ordinary name is left at the end (an empty text, a prefix or root
// alone, a last component ".."), the label is the whole text.
std::string file_label(std::string_view path);

}  // namespace pelmora
