// Build-time packing of the interface's build output into the embedded asset table: brotli
// streams, a perfect-hash index, script digests and the window icon, checked before it is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "assets/table.h"

namespace quelvar::assetgen {

struct SourceFile {
  std::string key;    // "/" + path below the directory, "/" separators
  std::string bytes;
};

// Every regular file below `dir`, keys in byte order. Throws std::runtime_error on failure.
std::vector<SourceFile> read_tree(const std::filesystem::path& dir);

// "'sha256-" + Base64 of SHA-256 of the bytes with every CR LF replaced by LF + "'".
std::string script_digest(std::string_view bytes);

// A PNG decoded to 32x32 RGBA (assets::kIconBytes). Throws when it is not 32x32 or unreadable.
std::vector<std::uint8_t> decode_icon(const std::filesystem::path& png);

// The packed table. Owns what its view points at, so it is not copied.
struct Pack {
  std::uint64_t hash_key = 0;
  std::vector<assets::Displacement> displacements;
  std::vector<std::string> keys;  // in slot order
  std::vector<assets::AssetEntry> entries;
  std::string blob;
  std::vector<std::string> digest_texts;
  std::vector<std::string_view> digest_views;
  std::vector<std::uint8_t> icon;

  Pack() = default;
  Pack(const Pack&) = delete;
  Pack& operator=(const Pack&) = delete;
  Pack(Pack&&) = default;
  Pack& operator=(Pack&&) = default;

  assets::AssetTable table() const;
};

// Compresses and indexes the files, then checks the result: every stream decodes back to its file,
// every key finds itself, one digest per ".js" file. Throws std::runtime_error when a check fails.
Pack build_pack(std::vector<SourceFile> files, std::vector<std::uint8_t> icon);

// The C++ source of the table and the assembly that embeds the blob file at `blob_path`.
std::string table_source(const Pack& pack, std::string_view origin);
std::string blob_assembly(const std::filesystem::path& blob_path);

}  // namespace quelvar::assetgen
