// Tables of inputs and the exact href, failure text or origin the URL parser must give.
// Expectations follow the URL standard; hosts with non-ASCII labels follow libidn2's UTS #46.
#include "support/url.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace quelvar::support {
namespace {

using namespace std::string_view_literals;

struct HrefRow {
  std::string_view input;
  std::string_view href;
};

struct FailureRow {
  std::string_view input;
  std::string_view error;
};

struct RelativeRow {
  std::string_view input;
  std::string_view base;
  std::string_view expected;  // the href, or the failure text when the parse must fail
};

Url must_parse(std::string_view text) {
  UrlParse parsed = parse_url(text);
  EXPECT_TRUE(parsed.url) << text;
  return parsed.url.value_or(Url{});
}

std::string outcome(const UrlParse& parsed) {
  return parsed.url ? serialize_url(*parsed.url) : "failure: " + std::string(url_error_text(parsed.error));
}

const HrefRow kAbsolute[] = {
    {"http://example.com/a/../b", "http://example.com/b"},
    {"HTTP://EXAMPLE.com:80/", "http://example.com/"},
    {"http://[::1]:8080/", "http://[::1]:8080/"},
    {"http://0x7f.1/", "http://127.0.0.1/"},
    {"https://münchen.de/", "https://xn--mnchen-3ya.de/"},
    {"mailto:a@b", "mailto:a@b"},
    {"javascript:alert(1)", "javascript:alert(1)"},
    {"file:///C:/x", "file:///C:/x"},
    {"quelvar://workspaces/W", "quelvar://workspaces/W"},
    {"QUELVAR://Workspaces/W?x#y", "quelvar://Workspaces/W?x#y"},
    {"ftp://127.0.0.1/", "ftp://127.0.0.1/"},
    {"  http://127.0.0.1:5/echo?q=1  ", "http://127.0.0.1:5/echo?q=1"},
    {"h\011t\012t\015p://ex\011ample.com/", "http://example.com/"},
    {"\000\037 http://a/ \001"sv, "http://a/"},
    {"http://user:pass@host:21/", "http://user:pass@host:21/"},
    {"http://us@er:pa:ss@host/", "http://us%40er:pa%3Ass@host/"},
    {"http://@host/", "http://host/"},
    {"http://:@host/", "http://host/"},
    {"http://a:/", "http://a/"},
    {"http://a:65535/", "http://a:65535/"},
    {"http://a:0000080/", "http://a/"},
    {"https://a:443/", "https://a/"},
    {"ws://a:80/", "ws://a/"},
    {"wss://a:443/", "wss://a/"},
    {"ftp://a:21/", "ftp://a/"},
    {"foo://a:80/", "foo://a:80/"},
    {"http://0x7f.0.0.1/", "http://127.0.0.1/"},
    {"http://0177.0.0.1/", "http://127.0.0.1/"},
    {"http://2130706433/", "http://127.0.0.1/"},
    {"http://4294967295/", "http://255.255.255.255/"},
    {"http://1.2.65535/", "http://1.2.255.255/"},
    {"http://0x/", "http://0.0.0.0/"},
    {"http://0x.0x.0/", "http://0.0.0.0/"},
    {"http://1.2.3.4./", "http://1.2.3.4/"},
    {"http://1.2.3.4../", "http://1.2.3.4../"},
    {"http://1.2.3.foo/", "http://1.2.3.foo/"},
    {"http://a.b.c.d.e/", "http://a.b.c.d.e/"},
    {"http://0x7F.1/", "http://127.0.0.1/"},
    {"http://00000000000000000000000000000001/", "http://0.0.0.1/"},
    {"http://[::]/", "http://[::]/"},
    {"http://[0:0:0:0:0:0:0:0]/", "http://[::]/"},
    {"http://[1:0:0:2::3:0]/", "http://[1::2:0:0:3:0]/"},
    {"http://[1::2:0:0:3]/", "http://[1::2:0:0:3]/"},
    {"http://[::ffff:1.2.3.4]/", "http://[::ffff:102:304]/"},
    {"http://[::1.2.3.4]/", "http://[::102:304]/"},
    {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
    {"http://[1:2:3:4:5:6:1.2.3.4]/", "http://[1:2:3:4:5:6:102:304]/"},
    {"http://[ABCD::EF01]/", "http://[abcd::ef01]/"},
    {"http://[0:1:0:0:1:0:0:0]/", "http://[0:1:0:0:1::]/"},
    {"http://[1:0:1:0:1:0:1:0]/", "http://[1:0:1:0:1:0:1:0]/"},
    {"foo://[::1]/", "foo://[::1]/"},
    {"http://%41.com/", "http://a.com/"},
    {"http://a_b.com/", "http://a_b.com/"},
    {"http://EXAMPLE.COM./", "http://example.com./"},
    {"http://a..b/", "http://a..b/"},
    {"http://%2e/", "http://./"},
    {"http://./", "http://./"},
    {"http://../", "http://../"},
    {"http://xn--mnchen-3ya.de/", "http://xn--mnchen-3ya.de/"},
    {"http://XN--MNCHEN-3YA.de/", "http://xn--mnchen-3ya.de/"},
    {"http://m%C3%BCnchen.de/", "http://xn--mnchen-3ya.de/"},
    {"http://MÜNCHEN.DE/", "http://xn--mnchen-3ya.de/"},
    {"http://faß.de/", "http://xn--fa-hia.de/"},
    {"http://ＡＢ.com/", "http://ab.com/"},
    {"http://a。b/", "http://a.b/"},
    {"http://xn--zca/", "http://xn--zca/"},
    {"http://xn--ls8h.la/", "http://xn--ls8h.la/"},
    {"http://a_ü.de/", "http://xn--a_-yka.de/"},
    {"http://xn--a_-yka.DE/", "http://xn--a_-yka.de/"},
    {"http://ＡＢ.ü/", "http://ab.xn--tda/"},
    {"http://אב.com/", "http://xn--4dbc.com/"},
    {"http://ς.gr/", "http://xn--3xa.gr/"},
    {"http://a.ü./", "http://a.xn--tda./"},
    {"foo://ex%20ample/", "foo://ex%20ample/"},
    {"foo://exAmple/", "foo://exAmple/"},
    {"foo://ü/", "foo://%C3%BC/"},
    {"foo://a%b/", "foo://a%b/"},
    {"foo://", "foo://"},
    {"foo:///", "foo:///"},
    {"foo://@h/", "foo://h/"},
    {"foo://h:1/", "foo://h:1/"},
    {"foo:/.//p", "foo:/.//p"},
    {"foo:/..//p", "foo:/.//p"},
    {"foo:////p", "foo:////p"},
    {"foo://h/./x/../y/", "foo://h/y/"},
    {"foo:a/b", "foo:a/b"},
    {"foo:", "foo:"},
    {"foo:?q#f", "foo:?q#f"},
    {"foo: a ", "foo: a"},
    {"a:b  #x", "a:b %20#x"},
    {"a:b ?x", "a:b%20?x"},
    {"a:b c", "a:b c"},
    {"a:é\001", "a:%C3%A9"},
    {"sc:\\../", "sc:\\../"},
    {"file:", "file:///"},
    {"file:/", "file:///"},
    {"file://", "file:///"},
    {"file:///", "file:///"},
    {"file://localhost/x", "file:///x"},
    {"file://LOCALHOST/x", "file:///x"},
    {"file://host/x", "file://host/x"},
    {"file://C:/x", "file:///C:/x"},
    {"file://C|/x", "file:///C:/x"},
    {"file:///C|/x", "file:///C:/x"},
    {"file:C:/x", "file:///C:/x"},
    {"file:/C:/x", "file:///C:/x"},
    {"file:c:\\x\\y", "file:///c:/x/y"},
    {"file:///C:/../x", "file:///C:/x"},
    {"file:///C:/a/../..", "file:///C:/"},
    {"file://[::1]/x", "file://[::1]/x"},
    {"file:///x?q#f", "file:///x?q#f"},
    {"file:..", "file:///"},
    {"file:/a/../../b", "file:///b"},
    {"file://%41/", "file://a/"},
    {"http://a/b/./c/../d/.%2e/e", "http://a/b/e"},
    {"http://a/b/%2E%2E/c", "http://a/c"},
    {"http://a/b/%2e.", "http://a/"},
    {"http://a/b/.%2E", "http://a/"},
    {"http://a/b/..", "http://a/"},
    {"http://a/b/.", "http://a/b/"},
    {"http://a/b/...", "http://a/b/..."},
    {"http://a/%2e", "http://a/"},
    {"http://a/b/c/..?x", "http://a/b/?x"},
    {"http://a/b/c/.#x", "http://a/b/c/#x"},
    {"http://a\\b\\..\\c", "http://a/c"},
    {"http://a/ b/\"<>`{}^|?", "http://a/%20b/%22%3C%3E%60%7B%7D%5E|?"},
    {"http://a/ü?ü#ü", "http://a/%C3%BC?%C3%BC#%C3%BC"},
    {"http://a/?\"'<> #\"'<> `", "http://a/?%22%27%3C%3E%20#%22'%3C%3E%20%60"},
    {"foo://a/?\"'<> #x", "foo://a/?%22'%3C%3E%20#x"},
    {"http://a/#%zz%", "http://a/#%zz%"},
    {"http://a/%zz/%", "http://a/%zz/%"},
    {"http://a/?q=\001&\177", "http://a/?q=%01&%7F"},
    {"http://a/퟿�", "http://a/%ED%9F%BF%EF%BF%BD"},
    {"http://a?x", "http://a/?x"},
    {"http://a#x", "http://a/#x"},
    {"http://a?#", "http://a/?#"},
    {"http://a/?", "http://a/?"},
    {"http://a/#", "http://a/#"},
    {"http:\\\\a\\b", "http://a/b"},
    {"http:/\\/\\a/b", "http://a/b"},
    {"http:a/b", "http://a/b"},
    {"http:////a", "http://a/"},
    {"https:example.com", "https://example.com/"},
    {"https:\\\\example.com\\", "https://example.com/"},
    {"https://example.com/.", "https://example.com/"},
    {"https://example.com/%2e", "https://example.com/"},
    {"https://@example.com", "https://example.com/"},
    {"https://exa\011mple.com", "https://example.com/"},
    {"https://0x7f.1:0443", "https://127.0.0.1/"},
    {"https://example.com.", "https://example.com./"},
    {"http://example.com:80", "http://example.com/"},
    {"blob:https://a.com:8443/uuid", "blob:https://a.com:8443/uuid"},
    {"blob:http://a/x", "blob:http://a/x"},
    {"blob:ftp://a/x", "blob:ftp://a/x"},
    {"blob:foo", "blob:foo"},
    {"blob:file:///x", "blob:file:///x"},
    {"ws://a:81/x", "ws://a:81/x"},
    {"ftp://u:p@a/x", "ftp://u:p@a/x"},
    {"http://a:b@c:d@e/", "http://a:b%40c%3Ad@e/"},
    {"http://u@h@h2/", "http://u%40h@h2/"},
    {"http://u\001:é@h/", "http://u%01:%C3%A9@h/"},
    {"http://%40@h/", "http://%40@h/"},
    {"http://u:p%40@h/", "http://u:p%40@h/"},
    {"non-spec:/.//", "non-spec:/.//"},
    {"non-spec:/..//", "non-spec:/.//"},
    {"non-spec:/a/..//", "non-spec:/.//"},
    {"web+demo:/.//not-a-host/", "web+demo:/.//not-a-host/"},
    {"http://0xffffffff/", "http://255.255.255.255/"},
    {"http://0xc0.0250.01/", "http://192.168.0.1/"},
    {"http://1.0x/", "http://1.0.0.0/"},
    {"http://1.b/", "http://1.b/"},
    {"http://1e/", "http://1e/"},
    {"http://0x1g/", "http://0x1g/"},
    {"http://a/\377x", "http://a/%EF%BF%BDx"},
    {"foo://h/\303", "foo://h/%EF%BF%BD"},
};

const FailureRow kFailures[] = {
    {"http://1.2.3.4.5/", "invalid IPv4 address"},
    {"http://xn--/", "invalid international domain name"},
    {"http://ex ample.com", "invalid domain character"},
    {"example.com/x", "relative URL without a base"},
    {"http://[::1/", "invalid IPv6 address"},
    {"http://a@/", "empty host"},
    {"http://:80/", "empty host"},
    {"http:///", "empty host"},
    {"http://", "empty host"},
    {"http:", "empty host"},
    {"http://a:b/", "invalid port number"},
    {"http://a:65536/", "invalid port number"},
    {"http://a:99999999999999999999/", "invalid port number"},
    {"http://0x100000000/", "invalid IPv4 address"},
    {"http://4294967296/", "invalid IPv4 address"},
    {"http://1.2.3.256/", "invalid IPv4 address"},
    {"http://256.1.1.1/", "invalid IPv4 address"},
    {"http://1.2.65536/", "invalid IPv4 address"},
    {"http://09/", "invalid IPv4 address"},
    {"http://08.1/", "invalid IPv4 address"},
    {"http://foo.1.2.3/", "invalid IPv4 address"},
    {"http://foo.0x/", "invalid IPv4 address"},
    {"http://foo.09/", "invalid IPv4 address"},
    {"http://1..2/", "invalid IPv4 address"},
    {"http://.1/", "invalid IPv4 address"},
    {"http://[1:2:3:4:5:6:7:8:9]/", "invalid IPv6 address"},
    {"http://[1:2:3:4:5:6:7]/", "invalid IPv6 address"},
    {"http://[::1::]/", "invalid IPv6 address"},
    {"http://[:1]/", "invalid IPv6 address"},
    {"http://[1:]/", "invalid IPv6 address"},
    {"http://[12345::]/", "invalid IPv6 address"},
    {"http://[::1.2.3]/", "invalid IPv6 address"},
    {"http://[::1.2.3.4.5]/", "invalid IPv6 address"},
    {"http://[::01.2.3.4]/", "invalid IPv6 address"},
    {"http://[::1.2.3.256]/", "invalid IPv6 address"},
    {"http://[1:2:3:4:5:6:7:1.2.3.4]/", "invalid IPv6 address"},
    {"http://[::.1.2.3]/", "invalid IPv6 address"},
    {"http://[::1.]/", "invalid IPv6 address"},
    {"http://[]/", "invalid IPv6 address"},
    {"http://[::1]x/", "invalid IPv6 address"},
    {"http://[::1]:x/", "invalid port number"},
    {"foo://[::1/", "invalid IPv6 address"},
    {"foo://[x]/", "invalid IPv6 address"},
    {"http://a<b/", "invalid domain character"},
    {"http://a>b/", "invalid domain character"},
    {"http://a^b/", "invalid domain character"},
    {"http://a|b/", "invalid domain character"},
    {"http://a%b/", "invalid domain character"},
    {"http://a%25b/", "invalid domain character"},
    {"http://a%20b/", "invalid domain character"},
    {"http://a%00b/", "invalid domain character"},
    {"http://a%7Fb/", "invalid domain character"},
    {"http://a\177b/", "invalid domain character"},
    {"http://%zz/", "invalid domain character"},
    {"http://%C2%AD/", "empty host"},
    {"http://­/", "empty host"},
    {"http://ü‍/", "invalid international domain name"},
    {"http://%ff/", "invalid international domain name"},
    {"http://%ef%bf%bd/", "invalid international domain name"},
    {"http://＜/", "invalid domain character"},
    {"http://xn--abc/", "invalid international domain name"},
    {"http://a.xn--/", "invalid international domain name"},
    {"http://xn--zca_/", "invalid international domain name"},
    {"http://xn--abc-/", "invalid international domain name"},
    {"http://ü＜.de/", "invalid domain character"},
    {"http://ü%20.de/", "invalid domain character"},
    {"http://ü%00.de/", "invalid domain character"},
    {"foo://ex ample/", "invalid domain character"},
    {"foo://a<b/", "invalid domain character"},
    {"foo://a^b/", "invalid domain character"},
    {"foo://a|b/", "invalid domain character"},
    {"foo://a@/", "empty host"},
    {"foo://:1/", "empty host"},
    {"foo://h:x/", "invalid port number"},
    {"1http://a/", "relative URL without a base"},
    {"+http://a/", "relative URL without a base"},
    {"ht~tp://a/", "relative URL without a base"},
    {"file://1.2.3.4.5/x", "invalid IPv4 address"},
    {"file://ex ample/x", "invalid domain character"},
    {"file://h:80/x", "invalid domain character"},
    {"file://u@h/x", "invalid domain character"},
    {"\\\\server\\share", "relative URL without a base"},
    {"https://exa%20mple.com", "invalid domain character"},
    {"https://example.com:65536", "invalid port number"},
    {"https://1.2.3.4.5", "invalid IPv4 address"},
    {"http://192.168.0.257/", "invalid IPv4 address"},
    {"http://0xffffffff1/", "invalid IPv4 address"},
    {"http://a.b.1/", "invalid IPv4 address"},
};

const RelativeRow kRelative[] = {
    {"", "http://example.org/foo/bar", "http://example.org/foo/bar"},
    {"  ", "http://example.org/foo/bar", "http://example.org/foo/bar"},
    {"#frag", "http://example.org/foo/bar", "http://example.org/foo/bar#frag"},
    {"?q", "http://example.org/foo/bar", "http://example.org/foo/bar?q"},
    {"x", "http://example.org/foo/bar", "http://example.org/foo/x"},
    {"../x", "http://example.org/foo/bar", "http://example.org/x"},
    {"../../../../x", "http://example.org/foo/bar", "http://example.org/x"},
    {"/x", "http://example.org/foo/bar", "http://example.org/x"},
    {"//h/x", "http://example.org/foo/bar", "http://h/x"},
    {"\\\\h\\x", "http://example.org/foo/bar", "http://h/x"},
    {"http:x", "http://example.org/foo/bar", "http://example.org/foo/x"},
    {"http:/x", "http://example.org/foo/bar", "http://example.org/x"},
    {"https:x", "http://example.org/foo/bar", "https://x/"},
    {"x", "file:///C:/a/b", "file:///C:/a/x"},
    {"/x", "file:///C:/a/b", "file:///C:/x"},
    {"..", "file:///C:/a/b", "file:///C:/"},
    {"../..", "file:///C:/", "file:///C:/"},
    {"C|/x", "file:///D:/a", "file:///C:/x"},
    {"//h/x", "file:///C:/a", "file://h/x"},
    {"?q", "file:///a/b?x#y", "file:///a/b?q"},
    {"#f", "file:///a/b?x", "file:///a/b?x#f"},
    {"", "file:///a/b?x#y", "file:///a/b?x"},
    {"x", "file://h/a/b", "file://h/a/x"},
    {"/x", "file://h/a/b", "file://h/x"},
    {"file:x", "file:///a/b", "file:///a/x"},
    {"file:?z", "file:///a/b?x", "file:///a/b?z"},
    {"\\x", "file:///C:/a", "file:///C:/x"},
    {"C:", "file:///a/b", "c:"},
    {"#f", "mailto:a@b", "mailto:a@b#f"},
    {"#f", "mailto:a@b?q", "mailto:a@b?q#f"},
    {"x", "foo://h/a/b", "foo://h/a/x"},
    {"\\x", "foo://h/a/b", "foo://h/a/\\x"},
    {"//g", "foo://h/a/b", "foo://g"},
    {"foo:x", "foo://h/a/b", "foo:x"},
    {"foo:/x", "foo://h/a/b", "foo:/x"},
    {"foo:?", "foo://h/a/b", "foo:?"},
    {"x", "foo:/a/b", "foo:/a/x"},
    {"//x", "foo:/a", "foo://x"},
    {"http://a/x", "mailto:q", "http://a/x"},
    {"x", "foo:/", "foo:/x"},
    {"////x", "http://example.org/foo/bar", "http://x/"},
    {"http://example.org/foo", "http://example.org/foo/bar", "http://example.org/foo"},
    {"HTTP:x", "http://example.org/foo/bar", "http://example.org/foo/x"},
    {"https:/x", "http://example.org/foo/bar", "https://x/"},
    {"\\", "http://example.org/foo/bar", "http://example.org/"},
    {":", "http://example.org/foo/bar", "http://example.org/foo/:"},
    {":foo", "http://example.org/foo/bar", "http://example.org/foo/:foo"},
    {"x", "mailto:a@b", "failure: relative URL with a cannot-be-a-base base"},
    {"", "mailto:a@b", "failure: relative URL with a cannot-be-a-base base"},
    {"?q", "mailto:a@b", "failure: relative URL with a cannot-be-a-base base"},
    {"//", "http://example.org/foo/bar", "failure: empty host"},
    {"///", "http://example.org/foo/bar", "failure: empty host"},
};

TEST(UrlParse, AbsoluteInputsGiveTheirHref) {
  for (const HrefRow& row : kAbsolute) {
    UrlParse parsed = parse_url(row.input);
    EXPECT_EQ(outcome(parsed), row.href) << "input: " << row.input;
    // The href is a fixed point: parsing it again gives the same text.
    if (parsed.url) {
      std::string href = serialize_url(*parsed.url);
      EXPECT_EQ(outcome(parse_url(href)), href) << "input: " << row.input;
    }
  }
}

TEST(UrlParse, FailuresNameTheirCause) {
  for (const FailureRow& row : kFailures)
    EXPECT_EQ(outcome(parse_url(row.input)), "failure: " + std::string(row.error))
        << "input: " << row.input;
}

TEST(UrlParse, RelativeInputsResolveAgainstTheBase) {
  for (const RelativeRow& row : kRelative) {
    Url base = must_parse(row.base);
    EXPECT_EQ(outcome(parse_url(row.input, base)), row.expected)
        << "input: " << row.input << " base: " << row.base;
  }
}

// libidn2 would turn "a+\u00fc" into an A-label that it refuses to read back; such a name is
// refused up front, so that every href the parser gives parses again.
TEST(UrlParse, InternationalNamesReadBackAsThemselves) {
  EXPECT_EQ(outcome(parse_url("http://a+ü.de/")), "failure: invalid international domain name");
  EXPECT_EQ(outcome(parse_url("http://xn--a+-yka.de/")),
            "failure: invalid international domain name");
  EXPECT_EQ(outcome(parse_url("http://a+b.de/")), "http://a+b.de/");
}

TEST(UrlParse, EveryFailureTextIsTheListedOne) {
  const std::pair<UrlError, std::string_view> rows[] = {
      {UrlError::EmptyHost, "empty host"},
      {UrlError::InvalidDomainName, "invalid international domain name"},
      {UrlError::InvalidPort, "invalid port number"},
      {UrlError::InvalidIpv4, "invalid IPv4 address"},
      {UrlError::InvalidIpv6, "invalid IPv6 address"},
      {UrlError::InvalidDomainCharacter, "invalid domain character"},
      {UrlError::RelativeWithoutBase, "relative URL without a base"},
      {UrlError::RelativeWithOpaqueBase, "relative URL with a cannot-be-a-base base"},
      {UrlError::TooLong, "URLs more than 4 GB are not supported"},
  };
  for (const auto& [error, text] : rows) EXPECT_EQ(url_error_text(error), text);
}

// The size alone decides: the pages are reserved, never touched, so nothing is allocated.
TEST(UrlParse, InputOf4GibIsRefusedBeforeItIsRead) {
  const std::size_t size = std::size_t{1} << 32;
  void* pages = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  std::string_view huge(static_cast<const char*>(pages), size);
  EXPECT_EQ(outcome(parse_url(huge)), "failure: URLs more than 4 GB are not supported");
  EXPECT_EQ(outcome(parse_url(huge, must_parse("http://a/"))),
            "failure: URLs more than 4 GB are not supported");
  munmap(pages, size);
}

TEST(UrlParse, ComponentsOfTheRecord) {
  Url url = must_parse("HTTPS://us%65r:p%40ss@[::FFFF:1.2.3.4]:8443/a/%2E/b/?q=1#top");
  EXPECT_EQ(url.scheme, "https");
  EXPECT_EQ(url.username, "us%65r");
  EXPECT_EQ(url.password, "p%40ss");
  EXPECT_EQ(url.host.kind, UrlHostKind::Ipv6);
  EXPECT_EQ(url.host.ipv6, (std::array<std::uint16_t, 8>{0, 0, 0, 0, 0, 0xffff, 0x0102, 0x0304}));
  EXPECT_EQ(url.port, std::optional<std::uint16_t>(8443));
  EXPECT_EQ(url.path, (std::vector<std::string>{"a", "b", ""}));
  EXPECT_FALSE(url.opaque_path);
  EXPECT_EQ(url.query, std::optional<std::string>("q=1"));
  EXPECT_EQ(url.fragment, std::optional<std::string>("top"));
  EXPECT_EQ(serialize_path(url), "/a/b/");
  EXPECT_EQ(serialize_url(url, true), "https://us%65r:p%40ss@[::ffff:102:304]:8443/a/b/?q=1");

  Url empty_marks = must_parse("http://h/?#");
  EXPECT_EQ(empty_marks.query, std::optional<std::string>(""));
  EXPECT_EQ(empty_marks.fragment, std::optional<std::string>(""));
  Url no_marks = must_parse("http://h");
  EXPECT_FALSE(no_marks.query);
  EXPECT_FALSE(no_marks.fragment);
  EXPECT_EQ(no_marks.port, std::nullopt);
  EXPECT_EQ(no_marks.path, (std::vector<std::string>{""}));

  Url mail = must_parse("mailto:a@b?subject=x");
  EXPECT_EQ(mail.host.kind, UrlHostKind::None);
  EXPECT_EQ(mail.opaque_path, std::optional<std::string>("a@b"));
  EXPECT_TRUE(mail.path.empty());
  EXPECT_EQ(serialize_path(mail), "a@b");

  Url deep = must_parse("Quelvar://workspaces/W%20x?tab=1");
  EXPECT_EQ(deep.scheme, "quelvar");
  EXPECT_EQ(deep.host.kind, UrlHostKind::Opaque);
  EXPECT_EQ(deep.host.name, "workspaces");
  EXPECT_EQ(deep.path, (std::vector<std::string>{"W%20x"}));
}

TEST(UrlParse, HostKinds) {
  const std::pair<std::string_view, UrlHostKind> rows[] = {
      {"http://Example.COM/", UrlHostKind::Domain}, {"http://0x7f.1/", UrlHostKind::Ipv4},
      {"http://[::1]/", UrlHostKind::Ipv6},          {"foo://h/", UrlHostKind::Opaque},
      {"foo:///x", UrlHostKind::Empty},              {"file:///x", UrlHostKind::Empty},
      {"file://localhost/x", UrlHostKind::Empty},    {"foo:/x", UrlHostKind::None},
      {"javascript:alert(1)", UrlHostKind::None},
  };
  for (const auto& [input, kind] : rows) EXPECT_EQ(must_parse(input).host.kind, kind) << input;
  EXPECT_EQ(must_parse("http://0x7f.1/").host.ipv4, 0x7f000001u);
  EXPECT_EQ(serialize_host(must_parse("http://0x7f.1/").host), "127.0.0.1");
  EXPECT_EQ(serialize_host(must_parse("http://[0:0:1:0:0:0:0:1]/").host), "[0:0:1::1]");
  EXPECT_EQ(serialize_host(must_parse("http://MÜNCHEN.de/").host), "xn--mnchen-3ya.de");
  EXPECT_EQ(serialize_host(UrlHost{}), "");
}

TEST(UrlParse, OriginSerialisation) {
  const HrefRow rows[] = {
      {"HTTPS://App.Example.COM:443/path?q#f", "https://app.example.com"},
      {"http://example.com:80", "http://example.com"},
      {"http://example.com:8080/", "http://example.com:8080"},
      {"https://0x7f.1:0443", "https://127.0.0.1"},
      {"https://[::1]:8443/", "https://[::1]:8443"},
      {"https://münchen.de/", "https://xn--mnchen-3ya.de"},
      {"http://user:pass@h/", "http://h"},
      {"ws://h:81/", "ws://h:81"},
      {"wss://h:443/", "wss://h"},
      {"ftp://h:21/x", "ftp://h"},
      {"file:///C:/x", "null"},
      {"file://host/x", "null"},
      {"mailto:a@b", "null"},
      {"javascript:alert(1)", "null"},
      {"quelvar://workspaces/W", "null"},
      {"foo://h:80/", "null"},
      {"blob:https://a.com:8443/uuid", "https://a.com:8443"},
      {"blob:http://a/x", "http://a"},
      {"blob:ftp://a/x", "null"},
      {"blob:file:///x", "null"},
      {"blob:foo", "null"},
  };
  for (const HrefRow& row : rows) EXPECT_EQ(serialize_origin(must_parse(row.input)), row.href) << row.input;
}

TEST(UrlParse, SpecialSchemesAndDefaultPorts) {
  const std::pair<std::string_view, std::optional<std::uint16_t>> rows[] = {
      {"http", 80}, {"https", 443}, {"ws", 80}, {"wss", 443}, {"ftp", 21}, {"file", std::nullopt},
  };
  for (const auto& [scheme, port] : rows) {
    EXPECT_TRUE(is_special_scheme(scheme)) << scheme;
    EXPECT_EQ(default_port(scheme), port) << scheme;
  }
  for (std::string_view scheme : {"HTTP", "quelvar", "mailto", "blob", ""}) {
    EXPECT_FALSE(is_special_scheme(scheme)) << scheme;
    EXPECT_EQ(default_port(scheme), std::nullopt) << scheme;
  }
}

}  // namespace
}  // namespace quelvar::support
