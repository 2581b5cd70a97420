// Hash-and-displace perfect hashing: built once over the keys at build time, then one hash and one
// displacement pick a key's slot. The slot only places entries: a lookup still compares the key.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/table.h"

namespace quelvar::assets {

struct PerfectHash {
  std::uint64_t hash_key = 0;
  std::vector<Displacement> displacements;
  std::vector<std::size_t> slot_of_key;  // slot_of_key[i]: the slot of keys[i]
};

// Places distinct keys in slots 0..n-1. Deterministic: the same keys give the same hash.
PerfectHash build_perfect_hash(std::span<const std::string> keys);

// The slot a key would occupy, or nothing when the table is empty.
std::optional<std::size_t> perfect_slot(std::uint64_t hash_key, std::span<const Displacement> displacements,
                                        std::size_t slots, std::string_view key);

}  // namespace quelvar::assets
