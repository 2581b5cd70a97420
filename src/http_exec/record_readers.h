// Reading the HTTP request records: the IPC form (the shell's parsed argument), the body form
// (an agent request body) and, through the shapes, the flattened form beside an enclosing
// record's own keys.
#pragma once

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "http_exec/records.h"
#include "support/json_read.h"
#include "support/result.h"

namespace quelvar::http {

// `name`, `value`; both required.
const support::Shape<HttpHeader>& http_header_shape();
// `method`, `url` (both required), `headers`, `bodyBase64`, `timeoutMs`, `disableRedirects`,
// `skipTlsVerification`. An enclosing record reads it flattened with
// support::flattened_field(&Enclosing::request, http_request_shape()).
const support::Shape<HttpRequest>& http_request_shape();

support::Result<HttpRequest> read_http_request(const nlohmann::json& value);
support::Result<HttpRequest> read_http_request_body(std::string_view bytes);

}  // namespace quelvar::http
