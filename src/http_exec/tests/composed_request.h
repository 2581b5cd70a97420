// What the executor's tests and the command driver's tests both check: the one composed request
// of the header-layer example, as the peer received it, and the answer with its exact reply text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "peers/http_peer.h"

namespace quelvar::http::testing {

// The peer's answer: an odd phrase, a repeated name, a byte that is not UTF-8, a 2-byte body.
inline const std::string kOddAnswer =
    "HTTP/1.1 203 Whatever\r\nX-A: 1\r\nX-B: 2\r\nX-A: 3\r\nX-Bin: \u00ff\r\nContent-Length: 2\r\n\r\nhi";

// The reply text of kOddAnswer up to the durations.
inline const std::string kOddAnswerReplyStart =
    "{\"statusCode\":203,\"status\":\"203 Non Authoritative Information\",\"headers\":["
    "{\"name\":\"x-a\",\"value\":\"1\"},{\"name\":\"x-a\",\"value\":\"3\"},"
    "{\"name\":\"x-b\",\"value\":\"2\"},{\"name\":\"x-bin\",\"value\":\"\xef\xbf\xbd\"},"
    "{\"name\":\"content-length\",\"value\":\"2\"}],\"bodyBase64\":\"aGk=\",\"durationMs\":";

// Method "  post ", URL "  {peer}/echo?q=1  ", headers X-One " a ", a blank name, X-Dup 1 and 2,
// X-Empty "", body "abc": what must have arrived.
inline void expect_composed_request(const quelvar::testing::RecordedRequest& sent) {
  EXPECT_EQ(sent.request_line, "POST /echo?q=1 HTTP/1.1");
  EXPECT_EQ(sent.values("x-one"), std::vector<std::string>{"  a "});
  EXPECT_EQ(sent.values("x-dup"), (std::vector<std::string>{" 1", " 2"}));
  EXPECT_EQ(sent.values("x-empty"), std::vector<std::string>{""});
  EXPECT_EQ(sent.values("user-agent"), std::vector<std::string>{" Quelvar-Desktop/1.0.1"});
  EXPECT_EQ(sent.values("accept"), std::vector<std::string>{" */*"});
  EXPECT_EQ(sent.values("content-length"), std::vector<std::string>{" 3"});
  EXPECT_EQ(sent.body, "abc");
  for (const char* absent : {"content-type", "expect", "accept-encoding", "transfer-encoding"}) {
    EXPECT_FALSE(sent.has(absent)) << absent;
  }
  for (const auto& line : sent.header_lines) EXPECT_FALSE(line.starts_with(" ")) << line;
}

}  // namespace quelvar::http::testing
