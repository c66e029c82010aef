// The page's files by path, decompressed on request.
#pragma once

#include <string>
#include <string_view>

#include "util/result.h"

namespace pelmora::host {

struct PageAsset {
  std::string_view content_type;
  std::string body;
};

// The embedded file at `path` ("/index.html"), or an error naming the path
// when the page has no such file.
Result<PageAsset> load_page_asset(std::string_view path);

}  // namespace pelmora::host
