// Packing, checking and writing out the embedded asset table.
#include "tools/asset_pack.h"

#include <brotli/encode.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "assets/perfect_hash.h"
#include "assets/provider.h"

namespace quelvar::assetgen {
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(path.string() + ": cannot be read");
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string compress(std::string_view bytes) {
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) size = bytes.size() + 1024;  // only for inputs too large to bound
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                             reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    throw std::runtime_error("brotli compression failed");
  }
  out.resize(size);
  return out;
}

// A C++ string literal with every byte outside plain printable ASCII written as an octal escape.
std::string literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\' || c == '?' || c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::vector<SourceFile> read_tree(const fs::path& dir) {
  if (!fs::is_directory(dir)) throw std::runtime_error(dir.string() + ": not a directory");
  std::vector<SourceFile> files;
  for (const auto& item : fs::recursive_directory_iterator(dir)) {
    if (!item.is_regular_file()) continue;
    std::string key = "/" + fs::relative(item.path(), dir).generic_string();
    files.push_back({std::move(key), read_file(item.path())});
  }
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return files;
}

std::string script_digest(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(bytes[i]);
  }
  unsigned char hash[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), hash);
  unsigned char b64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(b64, hash, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(n)) + "'";
}

std::vector<std::uint8_t> decode_icon(const fs::path& png) {
  GError* error = nullptr;
  GdkPixbuf* loaded = gdk_pixbuf_new_from_file(png.c_str(), &error);
  if (!loaded) {
    std::string message = png.string() + ": " + (error ? error->message : "cannot be decoded");
    if (error) g_error_free(error);
    throw std::runtime_error(message);
  }
  GdkPixbuf* rgba = gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0);  // a copy that always has alpha
  g_object_unref(loaded);
  const int width = gdk_pixbuf_get_width(rgba);
  const int height = gdk_pixbuf_get_height(rgba);
  if (width != static_cast<int>(assets::kIconSide) || height != static_cast<int>(assets::kIconSide) ||
      gdk_pixbuf_get_bits_per_sample(rgba) != 8) {
    g_object_unref(rgba);
    throw std::runtime_error(png.string() + ": the window icon must be 32x32 with 8 bits per channel");
  }
  std::vector<std::uint8_t> out;
  const int stride = gdk_pixbuf_get_rowstride(rgba);
  const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
  for (int y = 0; y < height; ++y) out.insert(out.end(), pixels + y * stride, pixels + y * stride + width * 4);
  g_object_unref(rgba);
  return out;
}

assets::AssetTable Pack::table() const {
  return {hash_key, displacements, entries, blob, digest_views, icon};
}

Pack build_pack(std::vector<SourceFile> files, std::vector<std::uint8_t> icon) {
  std::sort(files.begin(), files.end(), [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  for (std::size_t i = 1; i < files.size(); ++i) {
    if (files[i].key == files[i - 1].key) throw std::runtime_error("duplicate asset key " + files[i].key);
  }
  if (icon.size() != assets::kIconBytes) throw std::runtime_error("the window icon must be 4096 bytes of RGBA");

  std::vector<std::string> keys;
  for (const auto& f : files) keys.push_back(f.key);
  assets::PerfectHash hash = assets::build_perfect_hash(keys);

  Pack pack;
  pack.hash_key = hash.hash_key;
  pack.displacements = hash.displacements;
  pack.keys.resize(files.size());
  std::vector<std::string> streams(files.size());
  std::vector<std::uint32_t> unpacked(files.size());
  // Compression at the highest quality is the slow part: spread it over the cores. Each stream
  // depends only on its file, so the output stays the same whatever the order.
  {
    std::atomic<std::size_t> next{0};
    std::vector<std::future<void>> workers;
    const unsigned count = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    for (unsigned w = 0; w < count; ++w) {
      workers.push_back(std::async(std::launch::async, [&] {
        for (std::size_t i; (i = next++) < files.size();) streams[hash.slot_of_key[i]] = compress(files[i].bytes);
      }));
    }
    for (auto& worker : workers) worker.get();  // rethrows a compression failure
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (files[i].bytes.size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::runtime_error(files[i].key + ": too large to embed");
    }
    std::size_t slot = hash.slot_of_key[i];
    pack.keys[slot] = files[i].key;
    unpacked[slot] = static_cast<std::uint32_t>(files[i].bytes.size());
    if (files[i].key.ends_with(".js")) pack.digest_texts.push_back(script_digest(files[i].bytes));
  }
  for (std::size_t slot = 0; slot < files.size(); ++slot) {  // the blob in slot order
    if (pack.blob.size() + streams[slot].size() > std::numeric_limits<std::uint32_t>::max()) {
      throw std::runtime_error("the asset blob is too large to embed");
    }
    pack.entries.push_back({pack.keys[slot], static_cast<std::uint32_t>(pack.blob.size()),
                            static_cast<std::uint32_t>(streams[slot].size()), unpacked[slot]});
    pack.blob += streams[slot];
  }
  for (const auto& d : pack.digest_texts) pack.digest_views.push_back(d);
  pack.icon = std::move(icon);

  // Self-check through the same lookup the program uses.
  assets::AssetTable view = pack.table();
  std::size_t scripts = 0;
  for (const auto& f : files) {
    if (assets::find(view, f.key) == nullptr) throw std::runtime_error("self-check: key does not find itself: " + f.key);
    auto back = assets::get(view, f.key);
    if (!back || *back != f.bytes) throw std::runtime_error("self-check: stream does not decode back: " + f.key);
    if (f.key.ends_with(".js")) ++scripts;
  }
  if (pack.digest_texts.size() != scripts) throw std::runtime_error("self-check: not one digest per script");
  for (const auto& d : pack.digest_texts) {
    if (d.size() != 53) throw std::runtime_error("self-check: digest of the wrong length: " + d);
  }
  return pack;
}

std::string table_source(const Pack& pack, std::string_view origin) {
  std::ostringstream out;
  out << "// Generated by quelvar-assetgen from " << origin << "; do not edit.\n"
      << "// The embedded asset table: index, digests and icon; the streams are in the blob beside it.\n"
      << "#include \"assets/table.h\"\n\n"
      << "extern \"C\" const char quelvar_asset_blob[];\n"
      << "extern \"C\" const char quelvar_asset_blob_end[];\n\n"
      << "namespace quelvar::assets {\nnamespace {\n\n";
  out << "constexpr Displacement kDisplacements[] = {";
  for (const auto& d : pack.displacements) out << "{" << d.d1 << "u, " << d.d2 << "u}, ";
  if (pack.displacements.empty()) out << "{0u, 0u}";
  out << "};\n\n";
  out << "constexpr AssetEntry kEntries[] = {\n";
  for (const auto& e : pack.entries) {
    out << "    {" << literal(e.key) << ", " << e.offset << "u, " << e.stored << "u, " << e.unpacked << "u},\n";
  }
  if (pack.entries.empty()) out << "    {\"\", 0u, 0u, 0u},\n";
  out << "};\n\n";
  out << "constexpr std::string_view kDigests[] = {\n";
  for (const auto& d : pack.digest_texts) out << "    " << literal(d) << ",\n";
  if (pack.digest_texts.empty()) out << "    \"\",\n";
  out << "};\n\n";
  out << "constexpr std::uint8_t kIcon[] = {";
  for (std::size_t i = 0; i < pack.icon.size(); ++i) {
    out << (i % 16 == 0 ? "\n    " : " ") << static_cast<unsigned>(pack.icon[i]) << "u,";
  }
  out << "\n};\n\n}  // namespace\n\n";
  out << "const AssetTable& embedded_table() {\n"
      << "  static const AssetTable table{\n"
      << "      " << pack.hash_key << "ull,\n"
      << "      std::span<const Displacement>(kDisplacements, " << pack.displacements.size() << "),\n"
      << "      std::span<const AssetEntry>(kEntries, " << pack.entries.size() << "),\n"
      << "      std::string_view(quelvar_asset_blob, static_cast<std::size_t>(quelvar_asset_blob_end - quelvar_asset_blob)),\n"
      << "      std::span<const std::string_view>(kDigests, " << pack.digest_texts.size() << "),\n"
      << "      std::span<const std::uint8_t>(kIcon, " << pack.icon.size() << "),\n"
      << "  };\n  return table;\n}\n\n}  // namespace quelvar::assets\n";
  return out.str();
}

std::string blob_assembly(const fs::path& blob_path) {
  std::string path = blob_path.string();
  if (path.find_first_of("\"\\\n") != std::string::npos) {
    throw std::runtime_error(path + ": the blob path cannot be written into assembly");
  }
  return "// Generated by quelvar-assetgen; embeds the asset blob. The GNU-stack note keeps the stack\n"
         "// non-executable.\n"
         "    .section .rodata.quelvar_assets,\"a\",@progbits\n"
         "    .balign 16\n"
         "    .globl quelvar_asset_blob\n"
         "    .globl quelvar_asset_blob_end\n"
         "quelvar_asset_blob:\n"
         "    .incbin \"" + path + "\"\n"
         "quelvar_asset_blob_end:\n"
         "    .byte 0\n"
         "    .section .note.GNU-stack,\"\",@progbits\n";
}

}  // namespace quelvar::assetgen
