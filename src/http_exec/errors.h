// What went wrong in a call, as our fixed mapping of libcurl outcomes, and the sentence the user
// reads for it. libcurl's own message texts never reach the user.
#pragma once

#include <string>
#include <string_view>

namespace quelvar::http {

enum class FailureKind {
  kTimedOut,      // libcurl's time-out or our deadline
  kConnect,       // resolving, connecting, TLS handshake, proxy
  kRedirect,      // an 11th redirect, or a Location that cannot be followed
  kBuilder,       // a request header our layer refused
  kSending,       // the request could not be sent or no answer came
  kDecodingBody,  // the body could not be read
};

struct TransportFailure {
  FailureKind kind = FailureKind::kSending;
  std::string url;  // the URL concerned, serialised, without user name or password
};

// The sentence for a failure, e.g. "Could not connect: error sending request for url (U)".
std::string describe_error(const TransportFailure& failure);

// Our mapping of one hop's libcurl result code. `connection_up`: TCP (and for https the TLS
// session or proxy tunnel) was established; `head_seen`: the hop's response head had ended.
FailureKind classify_curl_code(int curl_code, bool connection_up, bool head_seen);

// The label of a CURLINFO_HTTP_VERSION value: "HTTP/1.0", "HTTP/1.1", "HTTP/2", "HTTP/3";
// any other value gives "HTTP/1.1".
std::string_view protocol_label(long curl_http_version);

}  // namespace quelvar::http
