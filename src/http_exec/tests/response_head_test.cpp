// The phrase table, the status text, head parsing with 1xx blocks and trailers, grouping, and
// which Content-Type makes an event stream.
#include "http_exec/response_head.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelvar::http {
namespace {

// Counting over all of 0 to 999 catches a code added or lost anywhere in the table, also one that
// the cases below do not name.
TEST(ReasonPhrase, TableHasExactly62CodesInItsOwnForms) {
  int count = 0;
  for (int code = 0; code < 1000; ++code) {
    if (reason_phrase(static_cast<std::uint16_t>(code))) ++count;
  }
  EXPECT_EQ(count, 62);
  struct Case {
    std::uint16_t code;
    std::string text;
  };
  // A code without a phrase gives just its digits, with no blank after them: 299 becomes "299".
  // The phrases are compared letter by letter, so 203 has no hyphen in "Non Authoritative" while
  // 207 has one in "Multi-Status".
  for (const Case& c : std::vector<Case>{
           {100, "100 Continue"},
           {103, "103 Early Hints"},
           {200, "200 OK"},
           {203, "203 Non Authoritative Information"},
           {207, "207 Multi-Status"},
           {208, "208 Already Reported"},
           {226, "226 IM Used"},
           {302, "302 Found"},
           {308, "308 Permanent Redirect"},
           {413, "413 Payload Too Large"},
           {414, "414 URI Too Long"},
           {416, "416 Range Not Satisfiable"},
           {418, "418 I'm a teapot"},
           {422, "422 Unprocessable Entity"},
           {425, "425 Too Early"},
           {431, "431 Request Header Fields Too Large"},
           {451, "451 Unavailable For Legal Reasons"},
           {505, "505 HTTP Version Not Supported"},
           {511, "511 Network Authentication Required"},
           {299, "299"},
           {306, "306"},
           {419, "419"},
           {420, "420"},
           {427, "427"},
           {430, "430"},
           {509, "509"},
           {999, "999"},
       }) {
    EXPECT_EQ(status_text(c.code), c.text) << c.code;
  }
}

// The parser comes in by reference so that the caller can still ask it for the status, for
// completeness and for single headers afterwards.
std::vector<HttpHeader> parse(const std::vector<std::string>& lines, ResponseHeadParser& parser) {
  for (const auto& line : lines) parser.feed(line);
  return parser.grouped_headers();
}

TEST(ResponseHeadParser, GroupsRepeatedNamesAfterTheirFirstInLowerCase) {
  ResponseHeadParser parser;
  // x-a arrives first and third, yet both its values come out together at the place of the first,
  // ahead of x-b. In the same way content-length, sent between the two cookies, ends up behind
  // them. Repeats stay separate entries, and blanks and tabs around a value are removed. The lone
  // 0xFF turns into U+FFFD.
  auto headers = parse({"HTTP/1.1 203 Whatever\r\n", "X-A: 1\r\n", "X-B:\t2 \r\n", "x-a:  3\r\n",
                        "X-Bin: \xff\r\n", "Set-Cookie: a=1\r\n", "Content-Length: 2\r\n",
                        "SET-COOKIE: b=2\r\n", "\r\n"},
                       parser);
  ASSERT_TRUE(parser.complete());
  EXPECT_EQ(parser.status_code(), 203);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& h : headers) got.emplace_back(h.name, h.value);
  EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                     {"x-a", "1"},
                     {"x-a", "3"},
                     {"x-b", "2"},
                     {"x-bin", "\xef\xbf\xbd"},
                     {"set-cookie", "a=1"},
                     {"set-cookie", "b=2"},
                     {"content-length", "2"},
                 }));
}

TEST(ResponseHeadParser, DropsInterimBlocksAndIgnoresTrailers) {
  ResponseHeadParser parser;
  // The blank line after a 1xx block gives kOther and leaves the parser incomplete. A caller must
  // therefore wait for kHeadEnd, and not for the first blank line, before it treats what follows
  // as body.
  EXPECT_EQ(parser.feed("HTTP/1.1 100 Continue\r\n"), ResponseHeadParser::Line::kOther);
  EXPECT_EQ(parser.feed("X-Interim: yes\r\n"), ResponseHeadParser::Line::kOther);
  EXPECT_EQ(parser.feed("\r\n"), ResponseHeadParser::Line::kOther);
  EXPECT_FALSE(parser.complete());
  parser.feed("HTTP/1.1 200 Fine\r\n");
  parser.feed("Transfer-Encoding: chunked\r\n");
  EXPECT_EQ(parser.feed("\r\n"), ResponseHeadParser::Line::kHeadEnd);
  // After a chunked body libcurl hands over trailer lines the same way as header lines. Once the
  // head has ended they must neither add headers nor undo complete().
  parser.feed("X-Trailer: late\r\n");
  parser.feed("\r\n");
  ASSERT_TRUE(parser.complete());
  EXPECT_EQ(parser.status_code(), 200);
  auto headers = parser.grouped_headers();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].name, "transfer-encoding");
  EXPECT_FALSE(parser.first("x-interim"));
  EXPECT_FALSE(parser.first("x-trailer"));
}

TEST(ResponseHeadParser, ANewStatusLineStartsAFreshBlock) {
  ResponseHeadParser parser;
  // There is no blank line between the two blocks here: the second status line alone throws away
  // the first block, so a Location from an earlier answer cannot leak into a later one.
  parse({"HTTP/1.1 302 Found\r\n", "Location: /next\r\n", "HTTP/1.1 404 Nope\r\n", "X: 1\r\n", "\r\n"},
        parser);
  EXPECT_EQ(parser.status_code(), 404);
  EXPECT_FALSE(parser.first("location"));
  EXPECT_EQ(parser.first("x"), "1");
}


// The value is compared without regard to case, after blanks and tabs around it are removed, and
// only as a prefix. The bytes of the whole value still count: 0x80, 0x01 or a replacement
// character after a matching prefix makes the answer false. A later content-type cannot change
// what the first one decided, in either direction.
TEST(IsEventStream, OnlyTheFirstContentTypeInVisibleAsciiCounts) {
  struct Case {
    std::vector<HttpHeader> headers;
    bool expected;
  };
  const Case cases[] = {
      {{{"content-type", "Text/Event-Stream; charset=utf-8"}}, true},
      {{{"Content-Type", "  text/event-stream\t"}}, true},
      {{{"content-type", "text/event-streamy"}}, true},  // a prefix, as the type is read
      {{{"content-type", "text/plain"}}, false},
      {{{"content-type", "text/plain"}, {"content-type", "text/event-stream"}}, false},
      {{{"content-type", "text/event-stream"}, {"content-type", "text/plain"}}, true},
      {{{"x-other", "text/event-stream"}, {"content-type", "text/event-stream"}}, true},
      {{{"content-type", "text/event-stream\x80"}}, false},
      {{{"content-type", "text/event-stream\x01"}}, false},
      {{{"content-type", "\x7ftext/event-stream"}}, false},
      {{{"content-type", "text/event-stream\xef\xbf\xbd"}}, false},  // U+FFFD in place of a bad byte
      {{{"content-type", ""}}, false},
      {{{"x-content-type", "text/event-stream"}}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    // Puts the headers on one line for the failure message; the check itself does not use it.
    std::string shown;
    for (const auto& h : c.headers) shown += h.name + ": " + h.value + " | ";
    EXPECT_EQ(is_event_stream(c.headers), c.expected) << shown;
  }
}

}  // namespace
}  // namespace quelvar::http
