// Teddy: the vector searcher for small literal sets behind the packed
// searcher.
//
// Patterns are spread over 8 (slim) or 16 (fat) buckets. For each of the
// first N = min(4, shortest pattern) byte positions, two 16-entry tables map
// the low and the high nibble of a haystack byte to the buckets having a
// pattern with such a byte there; one byte shuffle looks up a whole chunk of
// haystack. ANDing the lookups of N consecutive bytes flags, per haystack
// position, the buckets whose patterns may start there, and those are then
// compared in full. Twelve variants exist: slim with 128-bit vectors (SSSE3),
// slim with 256-bit vectors (AVX2, 128-bit below 32 + N - 1 bytes) and fat
// with 256-bit vectors (AVX2), each for N = 1 to 4.
//
// `build` chooses the variant from the pattern set, two preferences and the
// processor features and refuses (none) when nothing fits. Variant objects
// are immutable and shared; `find` allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "literal/packed/pattern.h"

namespace zk::literal::packed::teddy {

// One match: the pattern and the pointers delimiting it in the haystack.
struct TeddyMatch {
  PatternID pattern = 0;
  const std::uint8_t* start = nullptr;
  const std::uint8_t* end = nullptr;
};

// The interface of the twelve variant objects.
class TeddySearcher {
 public:
  virtual ~TeddySearcher() = default;
  virtual std::string debug() const = 0;
  // The leftmost match in [start, end), ties going to the pattern first in
  // the store's order. Requires end - start >= the handle's minimum_len; reads
  // no byte outside the range.
  virtual std::optional<TeddyMatch> find(const std::uint8_t* start,
                                         const std::uint8_t* end) const = 0;
};

// The handle given to the packed searcher.
class Searcher {
 public:
  Searcher(std::shared_ptr<const TeddySearcher> imp, std::uint64_t memory_usage,
           std::uint64_t minimum_len)
      : imp_(std::move(imp)), memory_usage_(memory_usage), minimum_len_(minimum_len) {}

  // See TeddySearcher::find.
  std::optional<TeddyMatch> find(const std::uint8_t* start, const std::uint8_t* end) const {
    return imp_->find(start, end);
  }
  // Heap bytes of the bucket lists.
  std::uint64_t memory_usage() const { return memory_usage_; }
  // The shortest span find accepts: 15 + N.
  std::uint64_t minimum_len() const { return minimum_len_; }
  std::string debug() const;

 private:
  std::shared_ptr<const TeddySearcher> imp_;
  std::uint64_t memory_usage_;
  std::uint64_t minimum_len_;
};

// The three kinds of variant; the mask length comes from the patterns.
enum class Variant : std::uint8_t { SlimSSSE3, SlimAVX2, FatAVX2 };

// Chooses and builds a variant for a store holding at least one pattern and
// no empty one, or gives none. `fat` and `wide` (256-bit) are preferences:
// unset leaves the choice to the heuristics.
std::optional<Searcher> build(bool heuristic_limits, std::optional<bool> fat,
                              std::optional<bool> wide,
                              const std::shared_ptr<const Patterns>& patterns);

// The same choice for a given processor feature word (see
// platform/cpu_features.h); building needs no vector instructions, only
// searching does.
std::optional<Searcher> build_for_features(std::uint64_t features, bool heuristic_limits,
                                           std::optional<bool> fat, std::optional<bool> wide,
                                           const std::shared_ptr<const Patterns>& patterns);

// Builds one variant with mask length min(4, shortest pattern), or none when
// `features` lacks its instruction set.
std::optional<Searcher> build_variant(Variant variant, std::uint64_t features,
                                      const std::shared_ptr<const Patterns>& patterns);

}  // namespace zk::literal::packed::teddy
