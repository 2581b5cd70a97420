// Hash-and-displace (CHD-style) construction: buckets of about five keys, the largest placed first,
// each given the first displacement pair under which all its keys land in free slots.
#include "assets/perfect_hash.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace quelvar::assets {
namespace {

// Builds a table of displacements that sends n distinct keys to n different slots, and finds a
// key's slot from it later. Building and lookup share the same hashing and placing helpers, so a
// change to either helper makes tables built earlier unusable. The builder tries one seed after
// another until every bucket fits, and the seed that worked is kept with the displacements because
// lookup needs both.
std::uint64_t mix(std::uint64_t x) {  // splitmix64 finaliser
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  x ^= x >> 31;
  return x;
}

struct Hashes {
  std::uint32_t bucket_hash;
  std::uint32_t f1;
  std::uint32_t f2;
};

// One pass over the key yields all three values: the high half of the first mix picks the bucket,
// its low half is f1, and f2 comes from a second mix.
Hashes hashes(std::uint64_t hash_key, std::string_view key) {
  std::uint64_t h = 0xcbf29ce484222325ULL ^ hash_key;  // FNV-1a over the key, seeded
  for (unsigned char c : key) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  std::uint64_t a = mix(h);
  std::uint64_t b = mix(h ^ 0x9e3779b97f4a7c15ULL);
  return {static_cast<std::uint32_t>(a >> 32), static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)};
}

// Rounds up to one bucket per five keys, so 11 keys give (11 + 4) / 5 = 3.
std::size_t bucket_count(std::size_t keys) { return std::max<std::size_t>(1, (keys + 4) / 5); }

// With f1 = 7, f2 = 3, displacement {2, 1} and 5 slots: 7 + 2 * 3 + 1 = 14, slot 4. The 64-bit sum
// cannot overflow even with all four inputs at their 32-bit maximum. The slot count must not be
// zero.
std::size_t place(const Hashes& h, Displacement d, std::size_t slots) {
  std::uint64_t v = static_cast<std::uint64_t>(h.f1) + static_cast<std::uint64_t>(d.d1) * h.f2 + d.d2;
  return static_cast<std::size_t>(v % slots);
}

std::optional<PerfectHash> try_build(std::uint64_t hash_key, std::span<const std::string> keys) {
  const std::size_t n = keys.size();
  const std::size_t nb = bucket_count(n);
  std::vector<Hashes> hs;
  std::vector<std::vector<std::size_t>> buckets(nb);
  for (std::size_t i = 0; i < n; ++i) {
    hs.push_back(hashes(hash_key, keys[i]));
    buckets[hs.back().bucket_hash % nb].push_back(i);
  }
  std::vector<std::size_t> order(nb);
  std::iota(order.begin(), order.end(), 0);
  // Large buckets are hardest to fit, so they go while most slots are free. The stable sort keeps
  // equal sizes in index order, which keeps the result deterministic.
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });

  PerfectHash result{hash_key, std::vector<Displacement>(nb), std::vector<std::size_t>(n)};
  std::vector<bool> taken(n, false);
  for (std::size_t b : order) {
    const auto& members = buckets[b];
    if (members.empty()) continue;
    bool placed = false;
    // Displacements of n or more would repeat earlier slots modulo n, so these loops cover every
    // distinct choice.
    for (std::uint32_t d1 = 0; d1 < n && !placed; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !placed; ++d2) {
        std::vector<std::size_t> slots;
        bool ok = true;
        for (std::size_t k : members) {
          std::size_t s = place(hs[k], {d1, d2}, n);
          // Rejects a slot held by an earlier bucket or by a key of this same bucket. Slots are
          // marked taken only once the whole bucket fits, so a failed try leaves nothing to undo.
          if (taken[s] || std::find(slots.begin(), slots.end(), s) != slots.end()) {
            ok = false;
            break;
          }
          slots.push_back(s);
        }
        if (!ok) continue;
        for (std::size_t j = 0; j < members.size(); ++j) {
          taken[slots[j]] = true;
          result.slot_of_key[members[j]] = slots[j];
        }
        result.displacements[b] = {d1, d2};
        placed = true;
      }
    }
    // No pair fits this bucket under this seed; the caller starts over with the next.
    if (!placed) return std::nullopt;
  }
  return result;
}

}  // namespace

PerfectHash build_perfect_hash(std::span<const std::string> keys) {
  if (keys.empty()) return {};
  for (std::uint64_t attempt = 0; attempt < 64; ++attempt) {
    if (auto built = try_build(0x5175656c76617200ULL + attempt, keys)) return *built;
  }
  // Equal keys hash alike under every seed and so always collide, which ends here after 64
  // attempts.
  throw std::runtime_error("no perfect hash found for the asset keys (are two keys the same?)");
}

std::optional<std::size_t> perfect_slot(std::uint64_t hash_key, std::span<const Displacement> displacements,
                                        std::size_t slots, std::string_view key) {
  // Either zero would be a divisor in the modulo operations below.
  if (slots == 0 || displacements.empty()) return std::nullopt;
  Hashes h = hashes(hash_key, key);
  return place(h, displacements[h.bucket_hash % displacements.size()], slots);
}

}  // namespace quelvar::assets
