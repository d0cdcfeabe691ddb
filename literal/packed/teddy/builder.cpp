// Variant choice, bucket assignment and masks of the Teddy variants.
#include <algorithm>
#include <cstring>
#include <map>

#include "literal/packed/teddy/generic.h"
#include "platform/cpu_features.h"

namespace zk::literal::packed::teddy {

// Members are initialised in the order they are declared, so `prefixes` reads the store only after
// `patterns` has taken it over from the moved-from parameter. The length checks in the body
// therefore run after the prefix set has been built.
Teddy::Teddy(std::shared_ptr<const Patterns> patterns_in, std::size_t bucket_count)
    : patterns(std::move(patterns_in)), buckets(bucket_count), prefixes(*patterns) {
  if (patterns->len() < 1) fatal_internal_error("Teddy requires at least one pattern");
  if (patterns->minimum_len() < 1) fatal_internal_error("Teddy does not support zero-length patterns");
  const std::size_t mask_len =
      static_cast<std::size_t>(std::min<std::uint64_t>(4, patterns->minimum_len()));
  // Patterns with equal low nibbles in their first mask_len bytes share a
  // bucket; new keys take buckets from the top down.
  std::map<std::uint32_t, std::size_t> bucket_of_key;
  // Walking the store in its order leaves the IDs of each bucket in that order too. verify_bucket
  // returns the first pattern that fits, so this order decides which of several matches at one
  // position wins.
  for (PatternID id : patterns->order()) {
    const std::string& p = patterns->get(id);
    std::uint32_t key = 0;
    // Example with mask_len 2: "ab" (0x61 0x62) and "qr" (0x71 0x72) both give key 0x12 and so
    // share a bucket. Four nibbles at most use 16 bits of the key.
    for (std::size_t k = 0; k < mask_len; ++k)
      key = (key << 4) | (static_cast<std::uint8_t>(p[k]) & 0x0F);
    // try_emplace keeps the bucket of a key already seen; the computed one counts only for a new
    // key. With 8 buckets, ID 0 gets bucket 7, ID 7 bucket 0 and ID 8 bucket 7 again, so different
    // keys may share a bucket.
    auto [it, inserted] = bucket_of_key.try_emplace(key, (bucket_count - 1) - (id % bucket_count));
    buckets[it->second].push_back(id);
  }
}

// Finds the two key lengths first, then enters each pattern under one of them. Pattern lengths 3,
// 5 and 12 give a short key of 3 bytes and a long one of 5; the 12-byte pattern is entered by its
// first 5 bytes.
PrefixSet::PrefixSet(const Patterns& patterns) {
  auto head = [](const std::string& p) { return std::min<std::size_t>(8, p.size()); };
  auto mask_of = [](std::size_t len) {
    // Length 8 needs its own case because shifting a 64-bit value by 64 is undefined. Length 3
    // gives 0xFFFFFF.
    return len == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * len)) - 1;
  };
  std::size_t shortest = 8;
  for (PatternID id : patterns.order()) shortest = std::min(shortest, head(patterns.get(id)));
  // Stays 8 when no pattern is longer than the shortest; then no long key is entered.
  std::size_t longer = 8;
  for (PatternID id : patterns.order()) {
    const std::size_t len = head(patterns.get(id));
    if (len > shortest) longer = std::min(longer, len);
  }
  short_mask_ = mask_of(shortest);
  long_mask_ = mask_of(longer);
  for (PatternID id : patterns.order()) {
    const std::string& p = patterns.get(id);
    std::uint64_t key = 0;
    // The bytes land at the same places as in load_word, and the bytes past a short pattern stay
    // zero. On little-endian x86 the masks then keep the leading bytes.
    std::memcpy(&key, p.data(), head(p));
    if (head(p) > shortest) {
      insert(key & long_mask_, kLongMultiplier);
    } else {
      insert(key & short_mask_, kShortMultiplier);
    }
  }
}

// Must compute the same product and indexes as has(), or a real match would be rejected. If both
// indexes coincide, one entry is set and the lookup still succeeds.
void PrefixSet::insert(std::uint64_t key, std::uint64_t multiplier) {
  const std::uint64_t product = key * multiplier;
  for (const std::size_t at : {first_index(product), second_index(product)}) {
    table_[at] = 1;
  }
}

// `mask_len` is read through `teddy.patterns` because the parameter has been moved from by then;
// `teddy` must stay declared before it.
Layout::Layout(std::shared_ptr<const Patterns> patterns, bool fat, std::size_t width_in)
    : teddy(std::move(patterns), fat ? 16 : 8),
      mask_len(static_cast<std::size_t>(std::min<std::uint64_t>(4, teddy.patterns->minimum_len()))),
      width(width_in) {
  // Each bucket adds its bit for both nibbles of each leading byte. The nibbles are recorded
  // separately, so a bucket holding 0x61 and 0x72 at one position also lets 0x62 and 0x71 through;
  // verification rejects those.
  for (std::size_t b = 0; b < teddy.buckets.size(); ++b) {
    const auto bit = static_cast<std::uint8_t>(1u << (b % 8));
    for (PatternID id : teddy.buckets[b]) {
      const std::string& p = teddy.patterns->get(id);
      for (std::size_t k = 0; k < mask_len; ++k) {
        const auto c = static_cast<std::uint8_t>(p[k]);
        const std::size_t lo = c & 0x0F;
        const std::size_t hi = c >> 4;
        Mask& mask = masks[k];
        if (fat) {
          // Example: bucket 11 has bit 0x08 in the upper half, so byte 0x61 sets it in lo[17] and
          // hi[22].
          const std::size_t half = b < 8 ? 0 : 16;
          mask.lo[lo + half] |= bit;
          mask.hi[hi + half] |= bit;
        } else {
          // The byte shuffle looks up within each 128-bit lane, so both halves must hold the same
          // entries.
          mask.lo[lo] |= bit;
          mask.lo[lo + 16] |= bit;
          mask.hi[hi] |= bit;
          mask.hi[hi + 16] |= bit;
        }
      }
    }
  }
}

namespace {

// Prints the first `width` bytes as signed 64-bit integers, two for width 16 and four for 32, so a
// set top bit shows as a negative number.
std::string fmt_vector(const std::array<std::uint8_t, 32>& table, std::size_t width) {
  std::string out = width == 16 ? "__m128i(" : "__m256i(";
  for (std::size_t q = 0; q < width / 8; ++q) {
    std::int64_t v;
    std::memcpy(&v, table.data() + 8 * q, sizeof v);
    if (q > 0) out += ", ";
    out += std::to_string(v);
  }
  return out + ")";
}

}  // namespace

std::string Teddy::debug() const {
  std::string out = "Teddy { patterns: " + patterns->debug() + ", buckets: [";
  for (std::size_t b = 0; b < buckets.size(); ++b) {
    if (b > 0) out += ", ";
    out += "[";
    for (std::size_t i = 0; i < buckets[b].size(); ++i) {
      if (i > 0) out += ", ";
      out += std::to_string(buckets[b][i]);
    }
    out += "]";
  }
  return out + "] }";
}

std::string Layout::debug() const {
  std::string out = teddy.buckets.size() == 16 ? "Fat" : "Slim";
  out += " { teddy: " + teddy.debug() + ", masks: [";
  for (std::size_t k = 0; k < mask_len; ++k) {
    if (k > 0) out += ", ";
    out += "Mask { lo: " + fmt_vector(masks[k].lo, width) +
           ", hi: " + fmt_vector(masks[k].hi, width) + " }";
  }
  return out + "] }";
}

std::string Searcher::debug() const {
  return "Searcher { imp: " + imp_->debug() +
         ", memory_usage: " + std::to_string(memory_usage_) +
         ", minimum_len: " + std::to_string(minimum_len_) + " }";
}

namespace {

// `kernel_` is chosen from the mask length of `slim128_`, so the layout must be declared first.
// The same holds for the other searchers below.
class SlimSSSE3 final : public TeddySearcher {
 public:
  explicit SlimSSSE3(const std::shared_ptr<const Patterns>& patterns)
      : slim128_(patterns, false, 16), kernel_(slim128_kernel(slim128_.mask_len)) {}
  std::string debug() const override {
    return "SlimSSSE3 { slim128: " + slim128_.debug() + " }";
  }
  std::optional<TeddyMatch> find(const std::uint8_t* start,
                                 const std::uint8_t* end) const override {
    return kernel_(slim128_, start, end);
  }

 private:
  Layout slim128_;
  Kernel kernel_;
};

// Holds two full layouts over one shared pattern store, each with its own buckets, prefix set and
// masks.
class SlimAVX2 final : public TeddySearcher {
 public:
  explicit SlimAVX2(const std::shared_ptr<const Patterns>& patterns)
      : slim128_(patterns, false, 16),
        slim256_(patterns, false, 32),
        kernel128_(slim128_kernel(slim128_.mask_len)),
        kernel256_(slim256_kernel(slim256_.mask_len)) {}
  std::string debug() const override {
    return "SlimAVX2 { slim128: " + slim128_.debug() + ", slim256: " + slim256_.debug() +
           " }";
  }
  std::optional<TeddyMatch> find(const std::uint8_t* start,
                                 const std::uint8_t* end) const override {
    // Spans too short for one 32-byte chunk after the first N - 1 bytes go
    // to the 128-bit body.
    if (static_cast<std::size_t>(end - start) >= 32 + slim256_.mask_len - 1) {
      // With mask length 3 this takes 34 bytes or more. At 33, the kernel's tail chunk would start
      // at start + 1 and its lookup two bytes back would read before the span.
      return kernel256_(slim256_, start, end);
    }
    return kernel128_(slim128_, start, end);
  }

 private:
  Layout slim128_;
  Layout slim256_;
  Kernel kernel128_;
  Kernel kernel256_;
};

class FatAVX2 final : public TeddySearcher {
 public:
  explicit FatAVX2(const std::shared_ptr<const Patterns>& patterns)
      : fat256_(patterns, true, 32), kernel_(fat256_kernel(fat256_.mask_len)) {}
  std::string debug() const override {
    return "FatAVX2 { fat256: " + fat256_.debug() + " }";
  }
  std::optional<TeddyMatch> find(const std::uint8_t* start,
                                 const std::uint8_t* end) const override {
    // No shorter kernel is needed here: fat chunks cover 16 haystack bytes, so the searcher's
    // minimum length is enough. The length is not checked again.
    return kernel_(fat256_, start, end);
  }

 private:
  Layout fat256_;
  Kernel kernel_;
};

}  // namespace

// Returns nothing when the required feature bit is absent. An empty pattern is not filtered out
// here and ends in Teddy's fatal error.
std::optional<Searcher> build_variant(Variant variant, std::uint64_t features,
                                      const std::shared_ptr<const Patterns>& patterns) {
  const std::uint64_t mask_len = std::min<std::uint64_t>(4, patterns->minimum_len());
  // One 16-byte chunk after the first mask_len - 1 bytes: mask length 3 needs 18 bytes.
  const std::uint64_t minimum_len = 15 + mask_len;
  // Counts 4 per pattern and layout: 10 patterns report 40, or 80 for SlimAVX2. Masks and prefix
  // tables are not included.
  const std::uint64_t per_set = 4 * patterns->len();
  switch (variant) {
    case Variant::SlimSSSE3:
      if ((features & platform::kFeatureSsse3) == 0) return std::nullopt;
      return Searcher(std::make_shared<SlimSSSE3>(patterns), per_set, minimum_len);
    case Variant::SlimAVX2:
      if ((features & platform::kFeatureAvx2) == 0) return std::nullopt;
      return Searcher(std::make_shared<SlimAVX2>(patterns), 2 * per_set, minimum_len);
    case Variant::FatAVX2:
      if ((features & platform::kFeatureAvx2) == 0) return std::nullopt;
      return Searcher(std::make_shared<FatAVX2>(patterns), per_set, minimum_len);
  }
  return std::nullopt;
}

// Settles vector width first, since the fat layout depends on it. An explicit `wide` or `fat`
// request that cannot be met yields nothing rather than another variant.
std::optional<Searcher> build_for_features(std::uint64_t features, bool heuristic_limits,
                                           std::optional<bool> fat, std::optional<bool> wide,
                                           const std::shared_ptr<const Patterns>& patterns) {
  const std::size_t count = patterns->len();
  if (heuristic_limits && count > 64) return std::nullopt;
  const std::uint64_t mask_len = std::min<std::uint64_t>(4, patterns->minimum_len());
  const bool has_avx2 = (features & platform::kFeatureAvx2) != 0;
  const bool has_ssse3 = has_avx2 || (features & platform::kFeatureSsse3) != 0;

  bool use_avx2;
  if (wide.has_value()) {
    if (*wide ? !has_avx2 : !has_ssse3) return std::nullopt;
    use_avx2 = *wide;
  } else {
    if (!has_ssse3) return std::nullopt;
    use_avx2 = has_avx2;
  }

  bool use_fat;
  if (!fat.has_value()) {
    // Above 32 patterns, 8 buckets would average more than four patterns each; 16 buckets halve
    // that.
    use_fat = use_avx2 && count > 32;
  } else if (*fat) {
    if (!use_avx2) return std::nullopt;
    use_fat = true;
  } else {
    use_fat = false;
  }

  // Must precede build_variant, where a zero-length pattern would be fatal instead of a plain
  // refusal.
  if (mask_len == 0) return std::nullopt;
  // A single mask position filters on one byte only, so many patterns would let too many
  // candidates through.
  if (heuristic_limits && mask_len == 1 && count > 16) return std::nullopt;
  const Variant variant =
      !use_avx2 ? Variant::SlimSSSE3 : (use_fat ? Variant::FatAVX2 : Variant::SlimAVX2);
  return build_variant(variant, features, patterns);
}

std::optional<Searcher> build(bool heuristic_limits, std::optional<bool> fat,
                              std::optional<bool> wide,
                              const std::shared_ptr<const Patterns>& patterns) {
  return build_for_features(platform::cpu_features(), heuristic_limits, fat, wide, patterns);
}

}  // namespace zk::literal::packed::teddy
