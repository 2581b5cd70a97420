// The shapes of the HTTP request records, in declaration order: the order of the array form
// and of the missing-field checks.
#include "http_exec/record_readers.h"

namespace quelvar::http {

using support::Presence;

// The shape is a function-local static: it is built on the first call, under the language's
// thread-safe initialisation, and the returned reference stays good until program exit.
const support::Shape<HttpHeader>& http_header_shape() {
  static const support::Shape<HttpHeader> shape{
      "HttpHeader",
      {support::text_field("name", &HttpHeader::name, Presence::required),
       support::text_field("value", &HttpHeader::value, Presence::required)}};
  return shape;
}

// Calling http_header_shape() inside the initialiser gets the nested shape built before this one
// uses it, whichever of the two is asked for first.
const support::Shape<HttpRequest>& http_request_shape() {
  static const support::Shape<HttpRequest> shape{
      "HttpRequest",
      {support::text_field("method", &HttpRequest::method, Presence::required),
       support::text_field("url", &HttpRequest::url, Presence::required),
       support::records_field("headers", &HttpRequest::headers, http_header_shape()),
       support::text_field("bodyBase64", &HttpRequest::body_base64),
       support::uint64_field("timeoutMs", &HttpRequest::timeout_ms),
       support::boolean_field("disableRedirects", &HttpRequest::disable_redirects),
       support::boolean_field("skipTlsVerification", &HttpRequest::skip_tls_verification)}};
  return shape;
}

// Shares its shape with the body form below, so a field added to http_request_shape() reaches
// both.
support::Result<HttpRequest> read_http_request(const nlohmann::json& value) {
  return support::record_from_ipc(value, http_request_shape());
}

support::Result<HttpRequest> read_http_request_body(std::string_view bytes) {
  return support::record_from_body(bytes, http_request_shape());
}

}  // namespace quelvar::http
