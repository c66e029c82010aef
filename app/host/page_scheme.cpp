/*
 * Answers the web view's requests on the page scheme. Each request is checked against the page
 * origin, its file is taken from the embedded assets, and it is returned with the full content
 * type, the content security policy and nosniff. Any failure, including one thrown while serving,
 * ends the request with a not-found error, so every request gets finished.
 */
#include "page_scheme.h"

#include <libsoup/soup.h>

#include <string>

#include "callback_guard.h"
#include "page_assets.h"

namespace pelmora::host {
namespace {

void finish_with_error(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve_page_file(WebKitURISchemeRequest* request) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!is_page_uri(uri != nullptr ? uri : "")) return finish_with_error(request, "not a page of Pelmora");
  Result<PageAsset> asset = load_page_asset(path != nullptr ? path : "");
  if (!asset) return finish_with_error(request, asset.error().message);

  const std::string_view content_type = asset->content_type;
  // The MIME type is the content type up to any parameter: "text/html; charset=utf-8" gives
  // "text/html", while the Content-Type header keeps the whole value.
  const std::string mime(content_type.substr(0, content_type.find(';')));
  // The body moves to the heap and the GBytes frees it when its last reference goes, so the stream
  // may outlive this function.
  auto* body = new std::string(std::move(asset->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer owned) { delete static_cast<std::string*>(owned); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", kContentSecurityPolicy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// A file that cannot be served, even for want of memory, fails its request.
void serve(WebKitURISchemeRequest* request, gpointer) noexcept {
  const auto fail = [request](const CommandAnswer& answer) { finish_with_error(request, answer.text); };
  answer_guarded(fail, [request] { serve_page_file(request); });
}

}  // namespace

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve, nullptr, nullptr);
  // A secure origin of its own, like https, so the page gets the same web platform.
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), kPageScheme);
}

bool is_page_uri(std::string_view uri) { return uri.substr(0, kPageOrigin.size()) == kPageOrigin; }

}  // namespace pelmora::host
