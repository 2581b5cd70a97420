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
    {"http://example.com/foo/%2e%2", "http://example.com/foo/%2e%2"},
    {"http://example.com////../..", "http://example.com//"},
    {"http://example.com/foo/bar//..", "http://example.com/foo/bar/"},
    {"http://example.com/foo/bar//../..", "http://example.com/foo/"},
    {"file:///localhost//cat", "file:///localhost//cat"},
    {"file:\\\\//", "file:////"},
    {"file://localhost////foo", "file://////foo"},
    {"http://[::127.0.0.1]", "http://[::7f00:1]/"},
    {"http://[0:0:0:0:0:0:13.1.68.3]", "http://[::d01:4403]/"},
    {"sc://ñ", "sc://%C3%B1"},
    {"http://a:b@c\\", "http://a:b@c/"},
    {"non-special://[1:2:0:0:5:0:0:0]/", "non-special://[1:2:0:0:5::]/"},
    {"http://www/foo%2Ehtml", "http://www/foo%2Ehtml"},
    {"http://example.com/foo%41%7a", "http://example.com/foo%41%7a"},
    {"http://%30%78%63%30%2e%30%32%35%30.01", "http://192.168.0.1/"},
    {"http://%30%78%63%30%2e%30%32%35%30.01%2e", "http://192.168.0.1/"},
    {"http://０Ｘｃ０．０２５０．０１", "http://192.168.0.1/"},
    {"http://host/?'", "http://host/?%27"},
    {"notspecial://host/?'", "notspecial://host/?'"},
    {"a:\011 foo.com", "a: foo.com"},
    {"http://f:21/ b ? d # e ", "http://f:21/%20b%20?%20d%20#%20e"},
    {"lolscheme:x x#x x", "lolscheme:x x#x%20x"},
    {"http://f:/c", "http://f/c"},
    {"http://f:00000000000000/c", "http://f:0/c"},
    {"http://f:00000000000000000000080/c", "http://f/c"},
    {"http://f:\012/c", "http://f/c"},
    {"http://&a:foo(b]c@d:2/", "http://&a:foo(b%5Dc@d:2/"},
    {"http://::@c@d:2", "http://:%3A%40c@d:2/"},
    {"http://foo.com:b@d/", "http://foo.com:b@d/"},
    {"http://foo.com/\\@", "http://foo.com//@"},
    {"http:\\\\foo.com\\", "http://foo.com/"},
    {"http:\\\\a\\b:c\\d@foo.com\\", "http://a/b:c/d@foo.com/"},
    {"foo:/", "foo:/"},
    {"foo:/bar.com/", "foo:/bar.com/"},
    {"foo://///////", "foo://///////"},
    {"foo://///////bar.com/", "foo://///////bar.com/"},
    {"foo:////://///", "foo:////://///"},
    {"c:/foo", "c:/foo"},
    {"http://foo/path;a??e#f#g", "http://foo/path;a??e#f#g"},
    {"http://foo/abcd?efgh?ijkl", "http://foo/abcd?efgh?ijkl"},
    {"http://foo/abcd#foo?bar", "http://foo/abcd#foo?bar"},
    {"http://[2001::1]", "http://[2001::1]/"},
    {"http://[2001::1]:80", "http://[2001::1]/"},
    {"http://example.com/././foo", "http://example.com/foo"},
    {"http://example.com/./.foo", "http://example.com/.foo"},
    {"http://example.com/foo/.", "http://example.com/foo/"},
    {"http://example.com/foo/./", "http://example.com/foo/"},
    {"http://example.com/foo/bar/..", "http://example.com/foo/"},
    {"http://example.com/foo/bar/../", "http://example.com/foo/"},
    {"http://example.com/foo/..bar", "http://example.com/foo/..bar"},
    {"http://example.com/foo/bar/../ton/../../a", "http://example.com/a"},
    {"http://example.com/foo/../../..", "http://example.com/"},
    {"http://example.com/foo/../../../ton", "http://example.com/ton"},
    {"http://example.com/foo/%2e", "http://example.com/foo/"},
    {"http://example.com/foo/%2e./%2e%2e/.%2e/%2e.bar", "http://example.com/%2e.bar"},
    {"http://example.com/foo%", "http://example.com/foo%"},
    {"http://example.com/foo%2zbar", "http://example.com/foo%2zbar"},
    {"http://example.com/foo\011\u0091%91", "http://example.com/foo%C2%91%91"},
    {"http://example.com/foo%00%51", "http://example.com/foo%00%51"},
    {"http://example.com/(%28:%3A%29)", "http://example.com/(%28:%3A%29)"},
    {"http://example.com/foo\011bar", "http://example.com/foobar"},
    {"http://example.com\\\\foo\\\\bar", "http://example.com//foo//bar"},
    {"http://example.com/@asdf%40", "http://example.com/@asdf%40"},
    {"http://example.com/你好你好", "http://example.com/%E4%BD%A0%E5%A5%BD%E4%BD%A0%E5%A5%BD"},
    {"http://example.com/‥/foo", "http://example.com/%E2%80%A5/foo"},
    {"http://example.com/\ufeff/foo", "http://example.com/%EF%BB%BF/foo"},
    {"http://example.com/\u202e/foo/\u202d/bar", "http://example.com/%E2%80%AE/foo/%E2%80%AD/bar"},
    {"http://www.google.com/foo?bar=baz# »", "http://www.google.com/foo?bar=baz#%20%C2%BB"},
    {"data:test# »", "data:test#%20%C2%BB"},
    {"http://192.0x00A80001", "http://192.168.0.1/"},
    {"http://www/foo/%2E/html", "http://www/foo/html"},
    {"http://%25DOMAIN:foobar@foodomain.com/", "http://%25DOMAIN:foobar@foodomain.com/"},
    {"gopher://foo:70/", "gopher://foo:70/"},
    {"ws://foo:443/", "ws://foo:443/"},
    {"wss://foo:80/", "wss://foo:80/"},
    {"about:/../", "about:/"},
    {"data:/../", "data:/"},
    {"javascript:/../", "javascript:/"},
    {"mailto:/../", "mailto:/"},
    {"sc://ñ.test/", "sc://%C3%B1.test/"},
    {"sc://%/", "sc://%/"},
    {"sc::a@example.net", "sc::a@example.net"},
    {"sc://\037!\"$&'()*+,-.;=_`{}~/", "sc://%1F!\"$&'()*+,-.;=_`{}~/"},
    {"https://x/\000y"sv, "https://x/%00y"},
    {"https://x/?\000y"sv, "https://x/?%00y"},
    {"https://x/?#\000y"sv, "https://x/?#%00y"},
    {"non-special:\000y"sv, "non-special:%00y"},
    {"file:/.//p", "file:////p"},
    {"file:.//p", "file:////p"},
    {"http://a/.//p", "http://a//p"},
    {"file:///C:/", "file:///C:/"},
    {"file:///C:/..", "file:///C:/"},
    {"file:///C:/../..", "file:///C:/"},
    {"file://C:", "file:///C:"},
    {"file://h/C:/x/../..", "file://h/C:/"},
    {"file:///c:/x/../../..", "file:///c:/"},
    {"http://0x1.0x2.0x3.0x4", "http://1.2.3.4/"},
    {"http://01.02.03.04", "http://1.2.3.4/"},
    {"http://1.2.3.4.", "http://1.2.3.4/"},
    {"http://1.2.3.4..", "http://1.2.3.4../"},
    {"http://.", "http://./"},
    {"http://..", "http://../"},
    {"http://[::1.2.3.4]:0/", "http://[::102:304]:0/"},
    {"http://h:0/", "http://h:0/"},
    {"foo://[::1]:65535/", "foo://[::1]:65535/"},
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
    {"http://[::1.2.3.4x]", "invalid IPv6 address"},
    {"sc://\000/"sv, "invalid domain character"},
    {"sc:// /", "invalid domain character"},
    {"sc://@/", "empty host"},
    {"sc://te@s:t@/", "empty host"},
    {"sc://:/", "empty host"},
    {"sc://:12/", "empty host"},
    {"ws:", "empty host"},
    {"http://%3g%78%63%30%2e%30%32%35%30%2E.01", "invalid domain character"},
    {"http://\000/"sv, "invalid domain character"},
    {"http://[www.google.com]/", "invalid IPv6 address"},
    {"http://f:b/c", "invalid port number"},
    {"http://f: /c", "invalid port number"},
    {"http://f:fifty-two/c", "invalid port number"},
    {"http://f:999999/c", "invalid port number"},
    {"non-special://f:999999/c", "invalid port number"},
    {"http://f: 21 / b ? d # e ", "invalid port number"},
    {"http:/:@/www.example.com", "empty host"},
    {"http://user@/www.example.com", "empty host"},
    {"http:@/www.example.com", "empty host"},
    {"http:/@/www.example.com", "empty host"},
    {"http://@/www.example.com", "empty host"},
    {"https:@/www.example.com", "empty host"},
    {"http:a:b@/www.example.com", "empty host"},
    {"http://[1::2]:3:4", "invalid port number"},
    {"http://2001::1", "invalid port number"},
    {"http://2001::1]", "invalid port number"},
    {"http://2001::1]:80", "invalid port number"},
    {"http://user:pass@/", "empty host"},
    {"http://foo:-80/", "invalid port number"},
    {"sc://\037!\"$&'()*+,-.;<=>^_`{|}~/", "invalid domain character"},
    {"ftp://example.com%80/", "invalid international domain name"},
    {"ftp://example.com%A0/", "invalid international domain name"},
    {"http://1.2.3.09", "invalid IPv4 address"},
    {"http://0..0x300/", "invalid IPv4 address"},
    {"http://%5B::1]/", "invalid domain character"},
    {"http://[::1]%2F/", "invalid IPv6 address"},
    {"foo://[::1]:65536/", "invalid port number"},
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
    {"\\\\x\\hello", "file:///", "file://x/hello"},
    {"/..//localhost//pig", "file://lion/", "file://lion//localhost//pig"},
    {"http::@c:29", "http://example.org/foo/bar", "http://example.org/foo/:@c:29"},
    {"//foo/bar", "http://example.org/foo/bar", "http://foo/bar"},
    {"[61:24:74]:98", "http://example.org/foo/bar", "http://example.org/foo/[61:24:74]:98"},
    {"http:[61:27]/:foo", "http://example.org/foo/bar", "http://example.org/foo/[61:27]/:foo"},
    {"http:/example.com/", "http://example.org/foo/bar", "http://example.org/example.com/"},
    {"ftp:/example.com/", "http://example.org/foo/bar", "ftp://example.com/"},
    {"madeupscheme:/example.com/", "http://example.org/foo/bar", "madeupscheme:/example.com/"},
    {"file:/example.com/", "http://example.org/foo/bar", "file:///example.com/"},
    {"ftps:/example.com/", "http://example.org/foo/bar", "ftps:/example.com/"},
    {"data:/example.com/", "http://example.org/foo/bar", "data:/example.com/"},
    {"javascript:/example.com/", "http://example.org/foo/bar", "javascript:/example.com/"},
    {"mailto:/example.com/", "http://example.org/foo/bar", "mailto:/example.com/"},
    {"http:example.com/", "http://example.org/foo/bar", "http://example.org/foo/example.com/"},
    {"ftp:example.com/", "http://example.org/foo/bar", "ftp://example.com/"},
    {"/a/ /c", "http://example.org/foo/bar", "http://example.org/a/%20/c"},
    {"/a%2fc", "http://example.org/foo/bar", "http://example.org/a%2fc"},
    {"/a/%2f/c", "http://example.org/foo/bar", "http://example.org/a/%2f/c"},
    {"#β", "http://example.org/foo/bar", "http://example.org/foo/bar#%CE%B2"},
    {"data:text/html,test#test", "http://example.org/foo/bar", "data:text/html,test#test"},
    {"tel:1234567890", "http://example.org/foo/bar", "tel:1234567890"},
    {"ssh://example.com/foo/bar.git", "http://example.org/", "ssh://example.com/foo/bar.git"},
    {"file:c:\\foo\\bar.html", "file:///tmp/mock/path", "file:///c:/foo/bar.html"},
    {"  File:c|////foo\\bar.html", "file:///tmp/mock/path", "file:///c:////foo/bar.html"},
    {"C|/foo/bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
    {"/C|\\foo\\bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
    {"//C|/foo/bar", "file:///tmp/mock/path", "file:///C:/foo/bar"},
    {"//server/file", "file:///tmp/mock/path", "file://server/file"},
    {"\\\\server\\file", "file:///tmp/mock/path", "file://server/file"},
    {"/\\server/file", "file:///tmp/mock/path", "file://server/file"},
    {"file:///foo/bar.txt", "file:///tmp/mock/path", "file:///foo/bar.txt"},
    {"//", "file:///tmp/mock/path", "file:///"},
    {"///", "file:///tmp/mock/path", "file:///"},
    {"///test", "file:///tmp/mock/path", "file:///test"},
    {"file://test", "file:///tmp/mock/path", "file://test/"},
    {"file://localhost", "file:///tmp/mock/path", "file:///"},
    {"file://localhost/", "file:///tmp/mock/path", "file:///"},
    {"file://localhost/test", "file:///tmp/mock/path", "file:///test"},
    {"test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
    {"file:test", "file:///tmp/mock/path", "file:///tmp/mock/test"},
    {"/some/path", "http://user@example.org/smth", "http://user@example.org/some/path"},
    {"", "http://user:pass@example.org:21/smth", "http://user:pass@example.org:21/smth"},
    {"/some/path", "http://user:pass@example.org:21/smth", "http://user:pass@example.org:21/some/path"},
    {"i", "sc:sd", "failure: relative URL with a cannot-be-a-base base"},
    {"i", "sc:sd/sd", "failure: relative URL with a cannot-be-a-base base"},
    {"i", "sc:/pa/pa", "sc:/pa/i"},
    {"i", "sc://ho/pa", "sc://ho/i"},
    {"i", "sc:///pa/pa", "sc:///pa/i"},
    {"../i", "sc:/pa/pa", "sc:/i"},
    {"/i", "sc:sd", "failure: relative URL with a cannot-be-a-base base"},
    {"?i", "sc:sd", "failure: relative URL with a cannot-be-a-base base"},
    {"#i", "sc:sd", "sc:sd#i"},
    {"#i", "sc:sd/sd", "sc:sd/sd#i"},
    {"x", "sc://ñ", "sc://%C3%B1/x"},
    {"..", "file:///C:/", "file:///C:/"},
    {"/", "file:///C:/a", "file:///C:/"},
    {"file:", "file:///C:/a?q", "file:///C:/a?q"},
    {"file:?x", "file://h/a", "file://h/a?x"},
    {"C:\\x", "file://h/a", "c:\\x"},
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

TEST(PercentDecode, BytesOfTwoHexDigitsOnly) {
  const struct {
    std::string_view input;
    std::string_view expected;
  } rows[] = {
      {"", ""},       {"a+b", "a+b"},         {"%41%62", "Ab"},     {"%c3%B6", "\xC3\xB6"},
      {"%E9", "\xE9"}, {"%", "%"},             {"%4", "%4"},         {"%4G", "%4G"},
      {"%%41", "%A"}, {"%00", "\0"sv},        {"100%", "100%"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(percent_decode(row.input), row.expected) << row.input;
  }
}

}  // namespace
}  // namespace quelvar::support
