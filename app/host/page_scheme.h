// Serves the embedded page to the web view under its own URI scheme.
#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace pelmora::host {

inline constexpr const char* kPageScheme = "pelmora";
inline constexpr std::string_view kPageOrigin = "pelmora://app/";
inline constexpr const char* kStartPage = "pelmora://app/index.html";

// Only our own files, scripts and styles: no inline script, nothing from elsewhere.
inline constexpr const char* kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; object-src 'none'; "
    "base-uri 'none'; frame-ancestors 'none'";

void register_page_scheme(WebKitWebContext* context);

// Whether the web view may navigate to `uri`: only to pages of our own origin.
bool is_page_uri(std::string_view uri);

}  // namespace pelmora::host
