// The fixed mapping from libcurl outcomes to the product's error sentences.
#include "http_exec/errors.h"

#include <curl/curl.h>

namespace quelvar::http {

// Sorts libcurl result codes into failure kinds and turns each kind into the sentence the user
// reads. For a failed hop the executor calls classify_curl_code first and hands the kind, with the
// hop's URL, to describe_error; time-outs of its own, redirect and header failures name their kind
// directly. The functions keep no state.
std::string describe_error(const TransportFailure& failure) {
  switch (failure.kind) {
    case FailureKind::kTimedOut:
      return "The request timed out";
    case FailureKind::kConnect:
      return "Could not connect: error sending request for url (" + failure.url + ")";
    case FailureKind::kRedirect:
      return "Too many redirects: error following redirect for url (" + failure.url + ")";
    case FailureKind::kBuilder:
      return "builder error";
    case FailureKind::kSending:
      return "error sending request for url (" + failure.url + ")";
    case FailureKind::kDecodingBody:
      return "error decoding response body";
  }
  // The switch has no default, so a compiler that warns about enum switches can point out a kind
  // without a sentence. Only a value outside the enumerators gets here.
  return "error sending request for url (" + failure.url + ")";
}

FailureKind classify_curl_code(int curl_code, bool connection_up, bool head_seen) {
  switch (curl_code) {
    case CURLE_OPERATION_TIMEDOUT:
      return FailureKind::kTimedOut;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_PROXY:
      return FailureKind::kConnect;
    case CURLE_SEND_ERROR:
      return connection_up ? FailureKind::kSending : FailureKind::kConnect;
    // The same code means three things: no connection yet is a connect failure, a connection
    // without a response head is a sending failure, and a reset after the head is a body failure.
    case CURLE_RECV_ERROR:
      if (!connection_up) return FailureKind::kConnect;
      return head_seen ? FailureKind::kDecodingBody : FailureKind::kSending;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return FailureKind::kSending;
    case CURLE_PARTIAL_FILE:
    case CURLE_WRITE_ERROR:
    case CURLE_BAD_CONTENT_ENCODING:
      return FailureKind::kDecodingBody;
    default:
      return head_seen ? FailureKind::kDecodingBody : FailureKind::kSending;
  }
}

std::string_view protocol_label(long curl_http_version) {
  switch (curl_http_version) {
    case CURL_HTTP_VERSION_1_0:
      return "HTTP/1.0";
    case CURL_HTTP_VERSION_2_0:
      return "HTTP/2";
    case CURL_HTTP_VERSION_3:
      return "HTTP/3";
    // HTTP/1.1 itself takes this branch, and so does 0, which libcurl reports when the version is
    // unknown.
    default:
      return "HTTP/1.1";
  }
}

}  // namespace quelvar::http
