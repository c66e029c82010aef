// The files carried inside the executable, written at build time by
// pelmora-pack-page into embedded_page.cpp.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace pelmora::host {

struct EmbeddedFile {
  std::string_view path;          // as the web view asks for it: "/index.html"
  std::string_view content_type;  // the Content-Type it is served with
  std::span<const unsigned char> brotli;
  std::size_t size;  // decompressed
};

std::span<const EmbeddedFile> embedded_page_files();

inline constexpr int kWindowIconSize = 32;
// kWindowIconSize squared pixels, 8-bit RGBA, rows top to bottom.
std::span<const unsigned char, 4096> window_icon_rgba();

}  // namespace pelmora::host
