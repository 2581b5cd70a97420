// Method normal form, the header layer's checks and additions, and the wire form libcurl gets.
#include "http_exec/request_checks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace quelvar::http {
namespace {

// Trimming and upper-casing follow Unicode, and the token check comes after them. So the ligature
// passes, because its upper case is the two ASCII letters "FI", while an e acute stays outside
// ASCII and is refused. A control byte such as 0x01 is no blank: it is not trimmed away and fails
// the check.
TEST(NormaliseMethod, TrimsUpperCasesAndRequiresAToken) {
  struct Case {
    std::string given;
    std::optional<std::string> sent;
  };
  for (const Case& c : std::vector<Case>{
           {"get", "GET"},
           {"  post ", "POST"},
           {"propfind", "PROPFIND"},
           {"\xef\xac\x81nd", "FIND"},                  // U+FB01 ligature fi
           {"\xc5\xbftatus", "STATUS"},                  // U+017F long s
           {"\xc2\xa0get\xe3\x80\x80", "GET"},           // U+00A0 and U+3000 around
           {"\tPATCH\n", "PATCH"},
           {"M-SEARCH", "M-SEARCH"},
           {"", std::nullopt},
           {"   ", std::nullopt},
           {"GE T", std::nullopt},
           {"g\xc3\xa9t", std::nullopt},                 // e acute has no ASCII upper case
           {"GET\x01", std::nullopt},
           {"GET(", std::nullopt},
           {"\xff", std::nullopt},
       }) {
    EXPECT_EQ(normalise_method(c.given), c.sent) << c.given;
  }
}

// The message quotes the text before any trimming or upper-casing, with tab, newline and quotes
// escaped, so the blanks around a method stay visible.
TEST(UnsupportedMethodMessage, QuotesTheTextAsReceived) {
  EXPECT_EQ(unsupported_method_message(""), "Unsupported HTTP method \"\"");
  EXPECT_EQ(unsupported_method_message("GE T"), "Unsupported HTTP method \"GE T\"");
  EXPECT_EQ(unsupported_method_message("\tsay \"hi\"\n"),
            "Unsupported HTTP method \"\\tsay \\\"hi\\\"\\n\"");
}

// Flattening to "name=value" lets one comparison cover names, values, order, repeats and count.
std::vector<std::string> names_and_values(const std::vector<HttpHeader>& headers) {
  std::vector<std::string> out;
  for (const auto& h : headers) out.push_back(h.name + "=" + h.value);
  return out;
}

TEST(OutgoingHeaders, TrimsNamesSkipsBlanksAndAddsOursUnlessGiven) {
  // The arguments after the headers are the user info and the body length. Length 3 adds
  // content-length=3, and empty user info adds no authorization. Names are trimmed and
  // lower-cased, but " a " keeps its blanks, and a blank name drops that header without failing
  // the call.
  auto headers = outgoing_headers({{"X-One", " a "}, {"   ", "x"}, {"X-Dup", "1"}, {"X-Dup", "2"},
                                   {"X-Empty", ""}, {"\xe3\x80\x80X-Wide ", "w"}},
                                  "", 3);
  ASSERT_TRUE(headers);
  EXPECT_EQ(names_and_values(*headers),
            (std::vector<std::string>{"x-one= a ", "x-dup=1", "x-dup=2", "x-empty=", "x-wide=w",
                                      "user-agent=Quelvar-Desktop/1.0.1", "accept=*/*",
                                      "content-length=3"}));
}

TEST(OutgoingHeaders, UserAgentIsComparedOnTheUntrimmedName) {
  // " User-Agent" does not equal user-agent until it is trimmed, so our own is added as well and
  // both are sent. Length 0 adds no content-length.
  auto leading_blank = outgoing_headers({{" User-Agent", "mine"}}, "", 0);
  ASSERT_TRUE(leading_blank);
  EXPECT_EQ(names_and_values(*leading_blank),
            (std::vector<std::string>{"user-agent=mine", "user-agent=Quelvar-Desktop/1.0.1",
                                      "accept=*/*"}));
  // Case does not matter in the comparison. The given authorization wins over "user:pw", and the
  // given content-length 9 is kept though the body length is 3.
  auto mixed_case = outgoing_headers({{"uSer-agent", "mine"}, {"ACCEPT", "text/html"},
                                      {"Content-Length", "9"}, {"Authorization", "Bearer t"}},
                                     "user:pw", 3);
  ASSERT_TRUE(mixed_case);
  EXPECT_EQ(names_and_values(*mixed_case),
            (std::vector<std::string>{"user-agent=mine", "accept=text/html", "content-length=9",
                                      "authorization=Bearer t"}));
}

TEST(OutgoingHeaders, UserInfoBecomesBasicAuthorization) {
  auto headers = outgoing_headers({}, "Aladdin:open sesame", 0);
  ASSERT_TRUE(headers);
  // With no body there is no content-length either, so authorization is the last entry, after
  // user-agent and accept.
  EXPECT_EQ(headers->back().name, "authorization");
  EXPECT_EQ(headers->back().value, "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");
}

// One bad header empties the whole result, unlike a blank name, which is only skipped. Tab is the
// one control character accepted here in a value. Bytes above 0x7F are fine in values but not in
// names, which must be tokens.
TEST(OutgoingHeaders, RefusesBadNamesAndControlsInValues) {
  struct Case {
    HttpHeader header;
    bool accepted;
  };
  // A CR or LF inside a value would end the line and begin another header. The value with the NUL
  // needs its explicit length 3, or the string would end at "a".
  for (const Case& c : std::vector<Case>{
           {{"X-A", "a\r\nInjected: b"}, false},
           {{"X-A", "a\nb"}, false},
           {{"X-A", std::string("a\0b", 3)}, false},
           {{"X-A", "a\x7f"}, false},
           {{"X-A", "tab\tok"}, true},
           {{"X-A", "caf\xc3\xa9"}, true},
           {{"X A", "v"}, false},
           {{"X:A", "v"}, false},
           {{"X\xc3\xa9", "v"}, false},
           {{"!#$%&'*+-.^_`|~09azAZ", "v"}, true},
       }) {
    EXPECT_EQ(outgoing_headers({c.header}, "", 0).has_value(), c.accepted)
        << c.header.name << ": " << c.header.value;
  }
}

TEST(CurlHeaderLines, EmptyValuesUseTheSemicolonFormAndBlankingLinesFollow) {
  // libcurl takes "name:" with nothing after it as an order to leave that header out, so an empty
  // or blank value must be written "name;" to be sent empty. The two closing lines use that very
  // rule to suppress the headers libcurl would add itself.
  EXPECT_EQ(curl_header_lines({{"x-one", " a "}, {"x-empty", ""}, {"x-blank", " \t"}}),
            (std::vector<std::string>{"x-one:  a ", "x-empty;", "x-blank;", "Content-Type:",
                                      "Expect:"}));
  // A header the caller gives gets no blanking line, whatever its case.
  EXPECT_EQ(curl_header_lines({{"content-type", "text/plain"}, {"expect", "100-continue"}}),
            (std::vector<std::string>{"content-type: text/plain", "expect: 100-continue"}));
}

}  // namespace
}  // namespace quelvar::http
