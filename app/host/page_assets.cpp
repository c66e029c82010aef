/*
 * Finds a page file by a linear scan of the embedded list and inflates its Brotli data; the first
 * file whose path matches is the one served.
 */
#include "page_assets.h"

#include <brotli/decode.h>

#include "embedded_files.h"

namespace pelmora::host {

Result<PageAsset> load_page_asset(std::string_view path) {
  for (const EmbeddedFile& file : embedded_page_files()) {
    if (file.path != path) continue;
    std::string body(file.size, '\0');
    std::size_t decoded_size = body.size();
    const BrotliDecoderResult decoded = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &decoded_size,
                                                                reinterpret_cast<std::uint8_t*>(body.data()));
    // The buffer is sized from the stored length, so a decode that fails or yields fewer bytes
    // counts as damage and never gives a short body.
    if (decoded != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != file.size) {
      return make_error("the embedded file " + std::string(path) + " is damaged");
    }
    return PageAsset{file.content_type, std::move(body)};
  }
  return make_error("the page has no file " + std::string(path));
}

}  // namespace pelmora::host
