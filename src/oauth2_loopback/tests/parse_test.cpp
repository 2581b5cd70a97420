// The byte rules of the redirect address, the request line and percent-decoding, as tables.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "oauth2_loopback/oauth2_loopback.h"

namespace quelvar::oauth2_loopback {
namespace {

// Each refusal is compared with this whole text, so a reworded parser message fails every row of
// the refusal table until this copy follows it.
const std::string kRefused =
    "The callback URL must be a loopback address with a port, e.g. http://127.0.0.1:8765/callback.";

// The rows fix the normal form: the scheme is dropped, the path ends before the first "?" or "#",
// and a missing path becomes "/". So ":65535/a/b?x=1#f" gives port 65535 and path "/a/b".
TEST(ParseLoopback, AcceptedForms) {
  const struct {
    std::string url;
    // Lower case and without brackets: "LOCALHOST" must come back as "localhost" and "[::1]" as
    // "::1".
    std::string host;
    std::string path;
    // The value counts, not the number of digits: one leading "+" and a long run of zeros are
    // accepted, so "+08767" is 8767. A length limit on the port text would break the row with the
    // many zeros.
    std::uint16_t port;
  } cases[] = {
      {"http://localhost:8765/callback", "localhost", "/callback", 8765},
      {"http://127.0.0.1:8765/callback", "127.0.0.1", "/callback", 8765},
      {"http://[::1]:9000/cb", "::1", "/cb", 9000},
      {"http://::1:9000/cb", "::1", "/cb", 9000},  // split at the last ":"
      {"http://LOCALHOST:8765", "localhost", "/", 8765},
      {"http://LocalHost:1/", "localhost", "/", 1},
      {"http://127.0.0.1:65535/a/b?x=1#f", "127.0.0.1", "/a/b", 65535},
      {"http://127.0.0.1:80/a#f?x", "127.0.0.1", "/a", 80},
      {"http://127.0.0.1:8765/?", "127.0.0.1", "/", 8765},
      {"http://127.0.0.1:+08767/cb", "127.0.0.1", "/cb", 8767},
      {"http://127.0.0.1:08767/cb", "127.0.0.1", "/cb", 8767},
      {"http://127.0.0.1:000000000000000000000008767/cb", "127.0.0.1", "/cb", 8767},
      {"http://127.0.0.1:8765/Call%20Back", "127.0.0.1", "/Call%20Back", 8765},  // kept as written
  };
  for (const auto& c : cases) {
    const auto result = parse_loopback(c.url);
    // A failed ASSERT leaves the test, so the result is dereferenced only when it holds a value;
    // the rows after it are then not run.
    ASSERT_TRUE(result.ok()) << c.url;
    const auto& loopback = *result;
    EXPECT_EQ(loopback.host, c.host) << c.url;
    EXPECT_EQ(loopback.path, c.path) << c.url;
    EXPECT_EQ(loopback.port, c.port) << c.url;
  }
}

TEST(ParseLoopback, RefusedFormsAllGiveTheOneMessage) {
  const std::string cases[] = {
      "",
      "http://127.0.0.1/cb",   // no port
      "http://127.0.0.1:/cb",  // empty port
      "http://127.0.0.1:0/cb",
      "http://127.0.0.1:65536/cb",
      "http://127.0.0.1:70000/cb",
      "http://127.0.0.1:99999999999999999999/cb",
      "http://127.0.0.1:+/cb",  // a sign alone
      "http://127.0.0.1:++80/cb",
      "http://127.0.0.1:-80/cb",
      "http://127.0.0.1:8a/cb",
      "http://127.0.0.1: 80/cb",
      "http://127.0.0.1:8765?x=1",  // the query follows the port: it is in the port text
      "http://127.0.0.1:8765#top",
      "https://127.0.0.1:8765/cb",
      "HTTP://127.0.0.1:8765/cb",
      "127.0.0.1:8765/cb",
      "http://example.com:8765/cb",
      "http://192.168.1.5:8765/cb",
      "http://127.0.0.2:8765/cb",
      "http://:8765/cb",  // empty host
      "http://user@localhost:8765/cb",
      "http://user:pw@127.0.0.1:8765/cb",
      "http://[::1]/cb",  // brackets without "]:"
      "http://[::1]",
      "http://[::1]8765/cb",
      "http://[::2]:8765/cb",
      "http://[LOCALHOST]:8765/cb",  // no case folding inside brackets
      "http://::1/cb",               // split at the last ":": host ":", port "1"
      "http://localhost.:8765/cb",
  };
  for (const auto& url : cases) {
    const auto result = parse_loopback(url);
    ASSERT_FALSE(result.ok()) << url;
    EXPECT_EQ(result.message(), kRefused) << url;
  }
}

// The query is split before it is decoded: "k%3D1=v%26" becomes the name "k=1" with the value
// "v&". Decoding first would turn "%3D" into a separator and give the name "k". The HTTP version
// may be absent, as in "GET /cb?x=1=2".
TEST(ParseRequestTarget, PathsAndQueries) {
  const struct {
    std::string request;
    std::string path;
    // Empty pieces between "&" add nothing, but a piece with an empty name does: "&a=&&=v" gives
    // "a" with an empty value and an empty name with "v".
    QueryMap query;
  } cases[] = {
      {"GET /callback?code=abc&state=xyz HTTP/1.1\r\nHost: x\r\n\r\n",
       "/callback",
       {{"code", "abc"}, {"state", "xyz"}}},
      {"GET /cb HTTP/1.1\r\n\r\n", "/cb", {}},
      {"GET /cb?a=1&a=2", "/cb", {{"a", "2"}}},  // the last occurrence wins
      {"GET /cb?flag HTTP/1.1", "/cb", {{"flag", ""}}},
      {"GET /cb?x=1=2", "/cb", {{"x", "1=2"}}},
      {"GET /cb?&& HTTP/1.1", "/cb", {}},
      {"GET /cb?&a=&&=v", "/cb", {{"a", ""}, {"", "v"}}},
      {"GET /cb?name=J%C3%B6rg+X&p=%2B HTTP/1.1", "/cb", {{"name", "J\xC3\xB6rg X"}, {"p", "+"}}},
      {"GET /cb?k%3D1=v%26 HTTP/1.1", "/cb", {{"k=1", "v&"}}},
      {"GET /C%61llback?x=1 HTTP/1.1", "/C%61llback", {{"x", "1"}}},  // path not decoded
      {"GET /cb?q=a?b HTTP/1.1", "/cb", {{"q", "a?b"}}},              // split at the first "?"
      {"GET    /cb?x=1\t\tHTTP/1.1", "/cb", {{"x", "1"}}},            // runs of white space
      {"  GET /cb", "/cb", {}},
      {"GET\xC2\xA0/cb", "/cb", {}},  // Unicode white space
      {"GET /cb\r", "/cb", {}},
      {"GET /cb\nPOST /other HTTP/1.1", "/cb", {}},  // only the first line
      {"GET /cb HTTP/1.1 extra words", "/cb", {}},
  };
  for (const auto& c : cases) {
    const auto target = parse_request_target(c.request);
    ASSERT_TRUE(target.has_value()) << c.request;
    EXPECT_EQ(target->path, c.path) << c.request;
    EXPECT_EQ(target->query, c.query) << c.request;
  }
}

// The method must be exactly "GET" and a target must follow it. Leading spaces are skipped in the
// table above, but a leading line break is not, because it ends the first line.
TEST(ParseRequestTarget, NothingForOtherRequests) {
  const std::string cases[] = {
      "",
      "\r\n",
      "GET",
      "GET \r\n",
      "get /cb HTTP/1.1",
      "Get /cb HTTP/1.1",
      "POST /cb HTTP/1.1",
      "HEAD /cb HTTP/1.1",
      "GETX /cb HTTP/1.1",
      "\r\nGET /cb HTTP/1.1",  // the first line is empty
  };
  for (const auto& request : cases) {
    EXPECT_FALSE(parse_request_target(request).has_value()) << request;
  }
}

// Malformed escapes stay as written, while bytes that are not UTF-8 become U+FFFD, the bytes EF BF
// BD. The repair has to look at the decoded text as a whole: "%C3%B6" is one valid character, but
// each of its two bytes alone would be replaced.
TEST(PercentDecode, Table) {
  const struct {
    std::string input;
    // The "%00" row builds its string by length, since a literal "\0" would convert to an empty
    // string and the expected zero byte would be lost.
    std::string expected;
  } cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"a+b", "a b"},
      {"%2B", "+"},
      {"%2b%2F", "+/"},
      {"J%C3%B6rg+X", "J\xC3\xB6rg X"},
      {"%ZZ", "%ZZ"},
      {"%", "%"},
      {"a%", "a%"},
      {"a%4", "a%4"},
      {"%4G1", "%4G1"},
      {"%%41", "%A"},  // the literal "%" is kept and the next characters are read as usual
      {"%E9", "\xEF\xBF\xBD"},
      {"caf%E9+x", "caf\xEF\xBF\xBD x"},
      {"%00", std::string(1, '\0')},
      {"\xFF", "\xEF\xBF\xBD"},  // invalid input bytes are repaired too
      {"%C3%B6%C3", "\xC3\xB6\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.input), c.expected) << c.input;
  }
}

}  // namespace
}  // namespace quelvar::oauth2_loopback
