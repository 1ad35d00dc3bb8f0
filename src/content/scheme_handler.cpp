/*
 * Connects WebKit's custom scheme callback to the asset lookup. register_local_scheme stores the
 * scheme name and the allowed origin in a SchemeData that stays with the context, and WebKit
 * passes it to on_request with each request. on_request checks the Origin header first, then
 * builds the answer in memory, and finishes the request once, with either an error or a response.
 */
#include "content/scheme_handler.h"

#include <libsoup/soup.h>

#include "content/local_scheme.h"
#include "content/scheme_access.h"
#include "shell/glib_ptr.h"

namespace quinar::content {

namespace {

struct SchemeData {
  std::string scheme;
  // Serves both as the origin that may_answer compares with and as the header value that answer
  // sends.
  std::string allow_origin;
};

void on_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const SchemeData*>(data);
  SoupMessageHeaders* asked = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = asked ? soup_message_headers_get_one(asked, "Origin") : nullptr;
  if (!may_answer(origin ? std::optional<std::string_view>(origin) : std::nullopt, scheme->allow_origin)) {
    glib::Error refused;
    g_set_error_literal(refused.out(), G_IO_ERROR, G_IO_ERROR_PERMISSION_DENIED,
                        "the program's pages are not readable from other origins");
    webkit_uri_scheme_request_finish_error(request, refused.get());
    return;
  }
  Response answered =
      answer(embedded_assets(), scheme->scheme, webkit_uri_scheme_request_get_uri(request), scheme->allow_origin);

  // Read before the move below, which takes the bytes out of answered.body.
  const gsize length = answered.body.size();
  auto bytes = std::make_unique<std::vector<std::uint8_t>>(std::move(answered.body));
  void* body = bytes->data();
  // The GBytes takes over the vector and deletes it with its last reference. The stream holds a
  // reference of its own, so the bytes outlive this function while WebKit reads them.
  auto gbytes = glib::adopt(g_bytes_new_with_free_func(
      body, length, [](gpointer owner) { delete static_cast<std::vector<std::uint8_t>*>(owner); }, bytes.release()));
  auto stream = glib::adopt(g_memory_input_stream_new_from_bytes(gbytes.get()));

  auto response = glib::adopt(webkit_uri_scheme_response_new(stream.get(), gint64(length)));
  webkit_uri_scheme_response_set_status(response.get(), guint(answered.status), nullptr);
  // header returns a view, which promises no terminating NUL, hence the temporary string.
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(answered.header("Content-Type")).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : answered.headers) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_local_scheme(WebKitWebContext* context, std::string scheme, std::string allow_origin) {
  auto* data = new SchemeData{std::move(scheme), std::move(allow_origin)};
  // From here the context owns data and frees it through the callback. The calls below read
  // data->scheme because the parameter has been moved from.
  webkit_web_context_register_uri_scheme(context, data->scheme.c_str(), on_request, data,
                                         [](gpointer d) { delete static_cast<SchemeData*>(d); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, data->scheme.c_str());
  // Pages of other schemes can neither load nor frame it, nor fetch from it.
  webkit_security_manager_register_uri_scheme_as_display_isolated(security, data->scheme.c_str());
}

}  // namespace quinar::content
