// The records that carry one HTTP request and its outcome across the edge of the host.
// Plain data: record_readers.h reads them and record_writers.h writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quelvar::http {

struct HttpHeader {
  std::string name;
  std::string value;
};

struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<HttpHeader> headers;
  std::string body_base64;
  std::uint64_t timeout_ms = 0;  // 0 stands for 30,000
  bool disable_redirects = false;
  bool skip_tls_verification = false;
};

struct HttpTimings {
  double wait_ms = 0;
  double download_ms = 0;
  double total_ms = 0;
  std::string protocol;
  bool coarse = true;  // this host never measures the connection set-up apart
};

struct HttpResponse {
  std::uint16_t status_code = 0;
  std::string status;
  std::vector<HttpHeader> headers;
  std::string body_base64;
  std::uint64_t duration_ms = 0;
  bool truncated = false;
  HttpTimings timings;
  std::optional<bool> stream_stopped;  // only for event streams of a controlled call
};

struct HttpStreamChunk {
  std::string body_base64;
  std::uint64_t at_ms = 0;
};

}  // namespace quelvar::http
