// The generator: digests, byte order, determinism, the icon, and streams that an independent
// decoder (Debian's brotli tool) reads back.
#include "tools/asset_pack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/provider.h"

namespace fs = std::filesystem;
using namespace quelvar;
using namespace quelvar::assetgen;

namespace {

// The fill value is arbitrary; only the length matters to the pack tests, because build_pack
// throws on an icon of another size.
std::vector<std::uint8_t> blank_icon() { return std::vector<std::uint8_t>(assets::kIconBytes, 7); }

// Keys are deliberately out of byte order ("/a b.txt" comes last but sorts first), and the set
// covers an empty file, a key with a space and CRLF text. Tests index into this list: files[2]
// must stay the big script.
std::vector<SourceFile> sample_files() {
  std::string big;
  // The numbers repeat every 1000 lines (0, 919, 838, ...), so the roughly 49 KB of text
  // compresses well.
  for (int i = 0; i < 5000; ++i) big += "line " + std::to_string(i * 7919 % 1000) + "\r\n";
  return {{"/index.html", "<!doctype html><div id=root></div>"},
          {"/assets/app.js", "console.log(1);\r\n"},
          {"/assets/big.js", big},
          {"/empty.txt", ""},
          {"/assets/style.css", "body{}"},
          {"/a b.txt", "blank"}};
}

struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/assetgen-test-XXXXXX";
    // mkdtemp fills in the X characters in place, so the template must be a writable array; path
    // keeps its own copy once tmpl goes out of scope.
    path = mkdtemp(tmpl);
  }
  ~TempDir() { fs::remove_all(path); }
};

void write(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are flushed before a
  // caller or another process opens the file. Binary mode keeps CRLF intact.
  std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(ScriptDigest, KnownValuesAndLineEnds) {
  struct Case {
    std::string bytes;
    std::string digest;
  };
  const Case cases[] = {
      {"", "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='"},
      {"x\ny\n", "'sha256-CYNNSIAI9fHvWJotfO3FJCW+6d0jsiEuTB1nPFy7VOQ='"},
  };
  for (const auto& c : cases) EXPECT_EQ(script_digest(c.bytes), c.digest) << c.bytes;
  EXPECT_EQ(script_digest("x\r\ny\r\n"), script_digest("x\ny\n"));
  EXPECT_NE(script_digest("x\ry\r"), script_digest("x\ny\n"));      // a lone CR stays
  EXPECT_NE(script_digest("a\r\r\nb"), script_digest("a\nb"));     // only the CR right before LF goes
  // 2 quotes + 7 for "sha256-" + 44 base64 characters for 32 bytes = 53.
  EXPECT_EQ(script_digest("x\r\ny\r\n").size(), 53u);
}

TEST(ReadTree, KeysInByteOrderWithSlashes) {
  TempDir dir;
  write(dir.path / "b.txt", "b");
  write(dir.path / "B.txt", "B");
  write(dir.path / "a-b", "dash");
  write(dir.path / "a" / "b", "nested");
  write(dir.path / "assets" / "x y.js", "js");
  auto files = read_tree(dir.path);
  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.key);
  // Whole keys are compared, not path components: '-' (0x2D) sorts before '/' (0x2F), so "/a-b"
  // precedes "/a/b", and uppercase 'B' precedes lowercase 'a'.
  EXPECT_EQ(keys, (std::vector<std::string>{"/B.txt", "/a-b", "/a/b", "/assets/x y.js", "/b.txt"}));
  EXPECT_EQ(files[2].bytes, "nested");
  EXPECT_THROW(read_tree(dir.path / "missing"), std::runtime_error);
}

TEST(BuildPack, EveryKeyFindsItselfAndDecodes) {
  auto files = sample_files();
  Pack pack = build_pack(files, blank_icon());
  auto table = pack.table();
  ASSERT_EQ(table.entries.size(), files.size());
  for (const auto& f : files) {
    auto got = assets::get(table, f.key);
    ASSERT_TRUE(got) << f.key;
    // Content must come back with its CRLFs untouched; only the digest treats line ends as LF.
    EXPECT_EQ(*got, f.bytes) << f.key;
  }
  EXPECT_EQ(table.digests.size(), 2u);  // app.js and big.js, in key order
  // The sample holds "\r\n" here, yet its digest equals that of the LF form.
  EXPECT_EQ(table.digests[0], script_digest("console.log(1);\n"));
  // The blob for all the files must be smaller than the big script alone.
  EXPECT_LT(pack.blob.size(), files[2].bytes.size());  // compressed for real
}

TEST(BuildPack, Deterministic) {
  Pack a = build_pack(sample_files(), blank_icon());
  Pack b = build_pack(sample_files(), blank_icon());
  EXPECT_EQ(a.blob, b.blob);
  EXPECT_EQ(table_source(a, "dist"), table_source(b, "dist"));
}

TEST(BuildPack, RefusesDuplicateKeysAndBadIcons) {
  std::vector<SourceFile> dup{{"/a", "1"}, {"/a", "2"}};
  EXPECT_THROW(build_pack(dup, blank_icon()), std::runtime_error);
  EXPECT_THROW(build_pack(sample_files(), std::vector<std::uint8_t>(100)), std::runtime_error);
}

TEST(BuildPack, EmptyTableFindsNothing) {
  Pack pack = build_pack({}, blank_icon());
  EXPECT_FALSE(assets::get(pack.table(), "/index.html"));
  // Even an empty pack must yield source that mentions embedded_table.
  EXPECT_NE(table_source(pack, "empty").find("embedded_table"), std::string::npos);
}

TEST(BuildPack, EveryStoredStreamDecodesWithTheBrotliTool) {
  auto files = sample_files();
  Pack pack = build_pack(files, blank_icon());
  TempDir dir;
  auto stored = assets::iterate(pack.table());
  ASSERT_EQ(stored.size(), files.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    // Files are named by index because keys contain slashes and spaces.
    fs::path in = dir.path / ("s" + std::to_string(i) + ".br");
    fs::path out = dir.path / ("s" + std::to_string(i));
    write(in, stored[i].stored);
    std::string cmd = "brotli -d -f -o '" + out.string() + "' '" + in.string() + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << stored[i].key;
    // Entries are matched by key, since the stored order differs from the sample order.
    auto original = std::find_if(files.begin(), files.end(), [&](const SourceFile& f) { return f.key == stored[i].key; });
    ASSERT_NE(original, files.end());
    EXPECT_EQ(read(out), original->bytes) << stored[i].key;
  }
}

TEST(DecodeIcon, PackagingIconIs32x32Rgba) {
  // QUELVAR_SOURCE_DIR must be set to the directory that contains config/icons before this test
  // runs.
  fs::path source = std::getenv("QUELVAR_SOURCE_DIR");
  auto icon = decode_icon(source / "config/icons/32x32.png");
  ASSERT_EQ(icon.size(), 4096u);
  // Our artwork: a rounded teal square, so the corner is transparent and the middle of the top edge opaque.
  EXPECT_EQ(icon[3], 0u);
  // Four bytes per pixel with alpha last: row 2, column 16 gives (64 + 16) * 4 + 3 = 323.
  EXPECT_EQ(icon[(2 * 32 + 16) * 4 + 3], 255u);
  EXPECT_THROW(decode_icon(source / "config/icons/128x128.png"), std::runtime_error);
  EXPECT_THROW(decode_icon(source / "config/icons/missing.png"), std::runtime_error);
}
