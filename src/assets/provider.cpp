// Lookup and decoding of embedded assets.
#include "assets/provider.h"

#include <brotli/decode.h>

#include <algorithm>

#include "assets/perfect_hash.h"

namespace quelvar::assets {

// Finds an embedded file by its key, unpacks it with Brotli, and lists the stored files and script
// digests. Lookup goes from the key to one slot, then compares the key there, since an unknown key
// also lands on some slot.
const AssetEntry* find(const AssetTable& table, std::string_view key) {
  auto slot = perfect_slot(table.hash_key, table.displacements, table.entries.size(), key);
  if (!slot) return nullptr;
  const AssetEntry& entry = table.entries[*slot];
  return entry.key == key ? &entry : nullptr;  // the hash places; only the key decides
}

std::optional<std::string> get(const AssetTable& table, std::string_view key) {
  const AssetEntry* entry = find(table, key);
  // Subtracting avoids a sum that could wrap: with a blob of 100 bytes, offset 90 and stored 20,
  // 20 > 10 gives nothing.
  if (!entry || entry->offset > table.blob.size() || entry->stored > table.blob.size() - entry->offset) {
    return std::nullopt;
  }
  std::string out(entry->unpacked, '\0');
  std::size_t decoded = out.size();
  auto result = BrotliDecoderDecompress(entry->stored, reinterpret_cast<const std::uint8_t*>(table.blob.data()) + entry->offset,
                                        &decoded, reinterpret_cast<std::uint8_t*>(out.data()));
  // decoded goes in as the buffer's capacity and comes back as the bytes written, so output
  // shorter than the recorded size is refused too.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != out.size()) return std::nullopt;
  return out;
}

std::vector<StoredAsset> iterate(const AssetTable& table) {
  std::vector<StoredAsset> all;
  for (const AssetEntry& e : table.entries) {
    std::string_view stored;
    // An entry with a bad range is still listed, with an empty view.
    if (e.offset <= table.blob.size() && e.stored <= table.blob.size() - e.offset) {
      stored = table.blob.substr(e.offset, e.stored);
    }
    all.push_back({e.key, stored});
  }
  // Entries lie in hash-slot order, so sorting gives callers a stable order by key.
  std::sort(all.begin(), all.end(), [](const StoredAsset& a, const StoredAsset& b) { return a.key < b.key; });
  return all;
}

// The key is ignored: every page gets the digests of all scripts.
std::vector<std::string_view> digests(const AssetTable& table, std::string_view) {
  return {table.digests.begin(), table.digests.end()};
}

}  // namespace quelvar::assets
