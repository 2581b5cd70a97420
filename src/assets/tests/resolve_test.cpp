// Request resolution, content types and exact-key lookup over a small fixture table.
#include "assets/resolve.h"

#include <gtest/gtest.h>

#include "assets/provider.h"
#include "tools/asset_pack.h"

using namespace quelvar;
using namespace quelvar::assets;

namespace {

// Checks path resolution, raw key lookup and content types against packs built in memory. Tests
// that need a table call fixture for a pack of their own, so one test can damage its blob or
// entries without touching another. They then pass pack.table() to resolve_request, get, find,
// iterate or digests and compare keys, bytes and messages. The content type test needs no table
// and calls content_type_for directly.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";

// Each file serves a rule under test: a blank and non-ASCII letters in keys, a page beside its
// ".html" name, a page in a directory, HTML with a broken byte, and an extension without a table
// row. The icon is kIconBytes zeros, as no test here looks at it.
assetgen::Pack fixture(bool with_index = true) {
  std::vector<assetgen::SourceFile> files{
      {"/assets/index-abc.js", "import('./x.js')"},
      {"/a b.txt", "blank in name"},
      {"/docs.html", "<p>docs</p>"},
      {"/guide/index.html", "<p>guide</p>"},
      {"/bad.html", "a\xff" "b"},
      {"/logo.png", kPng},
      {"/site.webmanifest", "{}"},
      {"/\xc3\xa9t\xc3\xa9.txt", "summer"},
  };
  // Leaving the entry page out takes away the last candidate, the only way to see resolve_request
  // fail on an unknown path.
  if (with_index) files.push_back({"/index.html", "<div id=root></div>"});
  return assetgen::build_pack(std::move(files), std::vector<std::uint8_t>(kIconBytes));
}

}  // namespace

// Most odd paths end at the entry page because they match no key. Dots have no special meaning:
// "/../etc/passwd" is looked up as "/../etc/passwd", then with the two suffixes, and never touches
// a file system.
TEST(Resolve, PathRules) {
  auto pack = fixture();
  struct Case {
    std::string path;
    std::string key;
  };
  // With its slash this path has 100001 characters; it must fall back like any other unknown
  // route.
  const std::string long_path = "/" + std::string(100000, 'a');
  const Case cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/settings/profile", "/index.html"},
      {"/a%20b.txt", "/a b.txt"},
      {"/a b.txt", "/a b.txt"},
      {"/assets/index-abc.js", "/assets/index-abc.js"},
      {"/assets/index-abc.js/", "/assets/index-abc.js"},
      {"/assets/index-abc.js//", "/index.html"},  // only one trailing "/" is removed
      {"/docs", "/docs.html"},
      {"/guide", "/guide/index.html"},
      {"/guide/", "/guide/index.html"},
      {"/%C3%A9t%C3%A9.txt", "/\xc3\xa9t\xc3\xa9.txt"},
      {"/%FF", "/index.html"},
      {"/%00", "/index.html"},
      {"/%zz", "/index.html"},
      {"/%", "/index.html"},
      {"/../etc/passwd", "/index.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"//a%20b.txt", "/index.html"},  // only one leading "/" is dropped
      {long_path, "/index.html"},
  };
  for (const auto& c : cases) {
    auto result = resolve_request(pack.table(), c.path);
    // The path is cut to 80 characters so that a failure on the long case stays readable.
    ASSERT_TRUE(std::holds_alternative<ResolvedAsset>(result)) << c.path.substr(0, 80);
    EXPECT_EQ(std::get<ResolvedAsset>(result).key, c.key) << c.path.substr(0, 80);
  }
}

// The repair of broken UTF-8 depends on the key ending in ".html"; the PNG's first byte, 0x89, is
// not valid UTF-8 either and must survive.
TEST(Resolve, HtmlIsValidUtf8AndOtherBytesStayAsTheyAre) {
  auto pack = fixture();
  auto html = std::get<ResolvedAsset>(resolve_request(pack.table(), "/bad.html"));
  // The byte 0xff becomes U+FFFD, three bytes in UTF-8. The literal is split because "b" is a hex
  // digit and would otherwise join the escape.
  EXPECT_EQ(html.bytes, "a\xef\xbf\xbd" "b");
  EXPECT_EQ(html.content_type, "text/html");
  auto png = std::get<ResolvedAsset>(resolve_request(pack.table(), "/logo.png"));
  EXPECT_EQ(png.bytes, kPng);
  EXPECT_EQ(png.content_type, "image/png");
  auto script = std::get<ResolvedAsset>(resolve_request(pack.table(), "/assets/index-abc.js/"));
  EXPECT_EQ(script.content_type, "text/javascript");
  // The asset is found under its own key, but ".webmanifest" has no extension row, so the default
  // type applies.
  EXPECT_EQ(std::get<ResolvedAsset>(resolve_request(pack.table(), "/site.webmanifest")).content_type, "text/html");
}

// The message shows the path after trimming and decoding, so "/nope/" loses its slash and "%2F"
// appears as "/". An empty path was already replaced by "index.html".
TEST(Resolve, NotFoundWithoutEntryPage) {
  auto pack = fixture(false);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {"/nope", "asset not found: /nope"},
      {"/nope/", "asset not found: /nope"},
      {"/a%2Fb", "asset not found: /a/b"},
      {"", "asset not found: /index.html"},
  };
  for (const auto& c : cases) {
    auto result = resolve_request(pack.table(), c.path);
    ASSERT_TRUE(std::holds_alternative<ResolveError>(result)) << c.path;
    EXPECT_EQ(std::get<ResolveError>(result).message, c.message);
  }
  // A missing entry page does not affect paths that an earlier candidate answers.
  EXPECT_EQ(std::get<ResolvedAsset>(resolve_request(pack.table(), "/docs")).key, "/docs.html");
}

// Damages one stream so that "/docs" passes over "/docs.html", tries "/docs/index.html" and ends
// at the entry page.
TEST(Resolve, CorruptStreamCountsAsAbsent) {
  auto pack = fixture();
  const AssetEntry* docs = find(pack.table(), "/docs.html");
  ASSERT_NE(docs, nullptr);
  // XOR with a nonzero mask changes the byte whatever its value, so the damage does not depend on
  // how the stream was compressed.
  pack.blob[docs->offset] = static_cast<char>(pack.blob[docs->offset] ^ 0x5a);
  pack.blob[docs->offset + 1] = static_cast<char>(pack.blob[docs->offset + 1] ^ 0xa5);
  EXPECT_FALSE(get(pack.table(), "/docs.html"));
  EXPECT_EQ(std::get<ResolvedAsset>(resolve_request(pack.table(), "/docs")).key, "/index.html");
}

// None of the path rules apply in get: case, a missing slash, an escape or an extra character
// makes a different key.
TEST(Get, ExactKeysOnly) {
  auto pack = fixture();
  struct Case {
    std::string key;
    bool found;
  };
  // The last key is "/index.html", 11 characters, plus a NUL. The length 12 is given because a
  // plain literal would end at that NUL.
  const Case cases[] = {
      {"/index.html", true},  {"/INDEX.HTML", false}, {"/Index.html", false}, {"/index.htmlx", false},
      {"/index.htm", false},  {"/index", false},      {"/", false},           {"", false},
      {"index.html", false},  {"/a b.txt", true},     {"/a%20b.txt", false},  {std::string("/index.html\0", 12), false},
  };
  for (const auto& c : cases) EXPECT_EQ(get(pack.table(), c.key).has_value(), c.found) << c.key;
  EXPECT_EQ(*get(pack.table(), "/a b.txt"), "blank in name");
}

// Edits the recorded size and leaves the stream alone. "blank in name" has 13 bytes, so the table
// first says 12 and then 14, and both must be refused.
TEST(Get, StreamDecodingPastTheRecordedSizeIsAbsent) {
  auto pack = fixture();
  // find returns a pointer to const, so the cast is needed to change the entry in place.
  auto* entry = const_cast<AssetEntry*>(find(pack.table(), "/a b.txt"));
  entry->unpacked -= 1;  // the stream now holds more than the table says
  EXPECT_FALSE(get(pack.table(), "/a b.txt"));
  entry->unpacked += 2;  // and now less
  EXPECT_FALSE(get(pack.table(), "/a b.txt"));
}

TEST(Provider, IterateAndDigests) {
  auto pack = fixture();
  auto all = iterate(pack.table());
  // Eight files plus the entry page that fixture adds by default.
  ASSERT_EQ(all.size(), 9u);
  // A blank sorts before "s", which puts this key ahead of "/assets/index-abc.js".
  EXPECT_EQ(all.front().key, "/a b.txt");  // key order
  for (const auto& item : all) EXPECT_FALSE(item.stored.empty()) << item.key;
  auto list = digests(pack.table(), "/index.html");
  // The fixture holds a single ".js" file, hence one digest.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], assetgen::script_digest("import('./x.js')"));
  EXPECT_EQ(digests(pack.table(), "/docs.html"), list);  // no per-page entries
}

// A known signature wins over the key, as with PNG bytes under "/x.txt"; without one the extension
// decides, even when the bytes do not fit it.
TEST(ContentType, BytesFirstThenExtension) {
  struct Case {
    std::string key;
    std::string bytes;
    std::string type;
  };
  // Bytes that contain NUL are given with a length, or the string would stop at the first one.
  const Case cases[] = {
      {"/x.png", kPng, "image/png"},
      {"/x.txt", kPng, "image/png"},
      {"/x.png", "not a png", "image/png"},
      {"/f.woff2", "wOF2....", "application/font-woff"},
      {"/f.bin", "wOF2....", "application/font-woff"},
      {"/index.html", "<p>", "text/html"},
      {"/a.js", "1", "text/javascript"},
      {"/A.JS", "1", "text/javascript"},
      {"/a.mjs", "1", "text/javascript"},
      {"/a.css", "", "text/css"},
      {"/a.svg", "<svg/>", "image/svg+xml"},
      {"/favicon.ico", std::string("\0\0\1\0", 4), "image/vnd.microsoft.icon"},
      {"/m.wasm", std::string("\0asm", 4), "application/wasm"},
      {"/d.json", "{}", "application/json"},
      {"/a.js.map", "{}", "application/json"},
      {"/f.woff", "wOFF", "font/woff"},
      {"/f.ttf", "", "font/ttf"},
      {"/i.webp", "RIFF", "image/webp"},
      {"/i.jpg", "", "image/jpeg"},
      {"/i.jpeg", "", "image/jpeg"},
      {"/i.gif", "GIF89a", "image/gif"},
      {"/n.txt", "hi", "text/plain"},
      {"/site.webmanifest", "{}", "text/html"},
      {"/noext", "", "text/html"},
      {"/dir.js/file", "", "text/html"},
      {"/.js", "", "text/javascript"},
  };
  for (const auto& c : cases) EXPECT_EQ(content_type_for(c.key, c.bytes), c.type) << c.key;
}
