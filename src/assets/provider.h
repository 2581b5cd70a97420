// The asset provider the shell serves from: exact-key lookup over an embedded table, decoding
// each brotli stream on demand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/table.h"

namespace quelvar::assets {

// The entry stored under exactly this key, or nothing.
const AssetEntry* find(const AssetTable& table, std::string_view key);

// The asset's unpacked bytes; nothing when the key is absent or its stream does not decode to
// exactly the recorded size.
std::optional<std::string> get(const AssetTable& table, std::string_view key);

struct StoredAsset {
  std::string_view key;
  std::string_view stored;  // the brotli stream
};

// Every key with its stored bytes, in key order.
std::vector<StoredAsset> iterate(const AssetTable& table);

// The script digests for a page: the global list (there are no per-page digests).
std::vector<std::string_view> digests(const AssetTable& table, std::string_view page);

}  // namespace quelvar::assets
