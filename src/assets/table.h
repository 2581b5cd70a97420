// The embedded asset table as the program links it: brotli streams in one blob, an index placed by
// a perfect hash, the script digests and the window icon. The generator in tools/ writes one per build.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace quelvar::assets {

// One asset: its key ("/" + path below the interface's build output) and where its stream lies.
struct AssetEntry {
  std::string_view key;
  std::uint32_t offset = 0;    // of its brotli stream in the blob
  std::uint32_t stored = 0;    // bytes of the stream
  std::uint32_t unpacked = 0;  // bytes once decoded
};

// The perfect hash's displacement pair for one bucket.
struct Displacement {
  std::uint32_t d1 = 0;
  std::uint32_t d2 = 0;
};

inline constexpr std::size_t kIconSide = 32;
inline constexpr std::size_t kIconBytes = kIconSide * kIconSide * 4;  // RGBA, rows top to bottom

// A read-only view; `entries` are in slot order, so the hash of a key names its entry directly.
struct AssetTable {
  std::uint64_t hash_key = 0;
  std::span<const Displacement> displacements;
  std::span<const AssetEntry> entries;
  std::string_view blob;
  std::span<const std::string_view> digests;  // "'sha256-…'" per ".js" asset, in key order
  std::span<const std::uint8_t> icon;         // kIconBytes of RGBA
};

// The table linked into this executable (the real interface, or the test fixture's).
const AssetTable& embedded_table();

}  // namespace quelvar::assets
