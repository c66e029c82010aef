/*
 * Checks that load_page_asset serves the built page files byte for byte, each with its content
 * type, and refuses any other path with a message naming it. It also checks the compressed
 * embedded data and a few pixels of the window icon.
 */
#include "page_assets.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "embedded_files.h"

namespace pelmora::host {
namespace {

// Reads a built file under PELMORA_DIST_DIR; a missing file yields an empty string, so the
// comparison fails instead of crashing.
std::string read_dist(const char* name) {
  std::ifstream in(std::string(PELMORA_DIST_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(PageAssetsTest, ServesEachFileOfThePageAsBuilt) {
  struct Case {
    const char* path;
    const char* file;
    const char* content_type;
  };
  const Case cases[] = {
      {"/index.html", "index.html", "text/html; charset=utf-8"},
      {"/main.js", "main.js", "text/javascript; charset=utf-8"},
      {"/styles.css", "styles.css", "text/css; charset=utf-8"},
  };
  for (const Case& c : cases) {
    Result<PageAsset> asset = load_page_asset(c.path);
    ASSERT_TRUE(asset) << c.path;
    EXPECT_EQ(asset->content_type, c.content_type) << c.path;
    EXPECT_EQ(asset->body, read_dist(c.file)) << c.path;
  }
}

// Embedded files over 1000 bytes must shrink under brotli; smaller ones are not checked.
TEST(PageAssetsTest, StoresTheFilesCompressed) {
  for (const EmbeddedFile& file : embedded_page_files()) {
    if (file.size > 1000) {
      EXPECT_LT(file.brotli.size(), file.size) << file.path;
    }
  }
}

TEST(PageAssetsTest, RefusesEveryOtherPath) {
  // Matching is exact: the root, an empty path, a missing leading slash, dot-dot, other case and a
  // trailing slash are all refused.
  for (const char* path : {"/", "", "/index.htm", "index.html", "/../index.html", "/INDEX.HTML", "/main.js/"}) {
    Result<PageAsset> asset = load_page_asset(path);
    ASSERT_FALSE(asset) << path;
    EXPECT_EQ(asset.error().message, std::string("the page has no file ") + path);
  }
}

TEST(PageAssetsTest, WindowIconIsOpaqueTerracottaAroundAWhiteLetter) {
  const auto icon = window_icon_rgba();
  // The icon is RGBA rows of kWindowIconSize pixels, so pixel (x, y) starts at byte (y *
  // kWindowIconSize + x) * 4, and byte 3 of it is alpha.
  const auto pixel = [&](int x, int y) { return &icon[static_cast<std::size_t>((y * kWindowIconSize + x) * 4)]; };
  EXPECT_EQ(pixel(0, 0)[3], 0) << "the corners are transparent";
  const unsigned char* tile = pixel(26, 26);
  EXPECT_EQ(tile[0], 0xC4);
  EXPECT_EQ(tile[1], 0x60);
  EXPECT_EQ(tile[2], 0x2F);
  EXPECT_EQ(tile[3], 0xFF);
  const unsigned char* stem = pixel(12, 20);
  EXPECT_EQ(stem[0], 0xFF);
  EXPECT_EQ(stem[3], 0xFF);
}

}  // namespace
}  // namespace pelmora::host
