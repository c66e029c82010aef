/*
 * Checks is_page_uri, which must accept a URI only when it begins with the pelmora scheme, the app
 * host and a slash, whatever follows. Near misses must be refused: host, case, port, user info or
 * slashes that differ, other schemes, blob URLs and empty input.
 */
#include "page_scheme.h"

#include <gtest/gtest.h>

#include <string_view>

namespace pelmora::host {
namespace {

// The view may go only where this says yes: everything else is refused before
// it loads, so a near miss must never pass.
TEST(PageSchemeTest, OnlyPagesOfOurOwnOriginAreOurs) {
  // desc only labels a failure; uri is a string_view so that one case can hold a NUL byte.
  struct Case {
    const char* desc;
    std::string_view uri;
    bool ours;
  };
  // A path the page cannot serve still counts as ours, since this check decides origin only. The
  // NUL case passes an explicit length of 24 so the view keeps the NUL and the text after it;
  // built from the literal alone, the view would end at the NUL.
  const Case cases[] = {
      {"the start page", "pelmora://app/index.html", true},
      {"another file of the page", "pelmora://app/main.js", true},
      {"the origin's root", "pelmora://app/", true},
      {"a fragment of the page", "pelmora://app/index.html#sections", true},
      {"a query on the page", "pelmora://app/index.html?x=1", true},
      {"a path the scheme will refuse to serve is still our origin", "pelmora://app/other.html", true},
      {"the host without its slash", "pelmora://app", false},
      {"a host that starts with ours", "pelmora://application/index.html", false},
      {"a host that ends after a dot", "pelmora://app.example.org/index.html", false},
      {"a user before our host", "pelmora://user@app/index.html", false},
      {"a port after our host", "pelmora://app:80/index.html", false},
      {"our host in capitals", "pelmora://APP/index.html", false},
      {"our scheme in capitals (WebKit hands schemes over lower-cased)", "PELMORA://app/index.html", false},
      {"our scheme with one slash", "pelmora:/app/index.html", false},
      {"a blank page", "about:blank", false},
      {"a local file", "file:///etc/passwd", false},
      {"a web page", "https://example.org/", false},
      {"a web page named like ours", "https://app/index.html", false},
      {"a data URL", "data:text/html,<p>hi</p>", false},
      {"a script URL", "javascript:alert(1)", false},
      {"a blob of our origin", "blob:pelmora://app/4f1c", false},
      {"nothing", "", false},
      {"only the scheme", "pelmora:", false},
      {"a NUL inside the prefix", std::string_view("pelmora://ap\0/index.html", 24), false},
  };
  // Cases run independently, and a failure names its case by desc.
  for (const Case& c : cases) EXPECT_EQ(is_page_uri(c.uri), c.ours) << c.desc;
}

}  // namespace
}  // namespace pelmora::host
