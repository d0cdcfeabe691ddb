// The packed multi-literal searcher: the leftmost match of any of up to 128
// literals, found by a Teddy vector kernel on spans long enough for it and by
// Rabin-Karp on shorter ones (or always, when forced).
//
// `Builder` collects the literals; it gives up for good (becomes inert) at the
// 129th or at an empty literal. `Builder::build` gives a searcher only when
// Teddy can serve the set on this processor (or Rabin-Karp is forced), so
// callers fall back to another method on none. A built searcher is immutable,
// shares its pattern store with its two methods, and may be searched from any
// number of threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "literal/packed/pattern.h"
#include "literal/packed/rabinkarp.h"
#include "literal/packed/teddy/teddy.h"

namespace zk::literal::packed {

enum class ForceAlgorithm : std::uint8_t { Teddy, RabinKarp };

struct Config {
  MatchKind match_kind = MatchKind::LeftmostFirst;
  // RabinKarp: never build Teddy. Unset and Teddy behave alike.
  std::optional<ForceAlgorithm> forced_kind;
  // Teddy preferences: the 16-bucket kind and 256-bit vectors.
  std::optional<bool> teddy_fat;
  std::optional<bool> teddy_256bit;
  // Teddy's limits on the number of patterns.
  bool heuristic_limits = true;
};

class Searcher {
 public:
  // The first match inside haystack[start, end), in haystack offsets. The
  // span must lie inside the haystack.
  std::optional<util::Match> find_in(std::span<const std::uint8_t> haystack,
                                             std::size_t start, std::size_t end) const;
  std::optional<util::Match> find_in(std::string_view haystack, std::size_t start,
                                             std::size_t end) const {
    return find_in(
        std::span(reinterpret_cast<const std::uint8_t*>(haystack.data()), haystack.size()), start,
        end);
  }

  // The shortest span Teddy searches; 0 when Rabin-Karp is forced.
  std::uint64_t minimum_len() const { return minimum_len_; }
  // Heap bytes of the store, the Rabin-Karp table and Teddy's buckets.
  std::uint64_t memory_usage() const;
  const Patterns& patterns() const { return *patterns_; }
  // Whether spans of at least minimum_len bytes go to Teddy.
  bool uses_teddy() const { return teddy_.has_value(); }
  std::string debug() const;

 private:
  friend class Builder;
  Searcher(std::shared_ptr<const Patterns> patterns, std::optional<teddy::Searcher> teddy);

  std::shared_ptr<const Patterns> patterns_;
  RabinKarp rabinkarp_;
  // The Teddy search kind; absent for the Rabin-Karp kind.
  std::optional<teddy::Searcher> teddy_;
  std::uint64_t minimum_len_;
};

class Builder {
 public:
  explicit Builder(Config config = Config{}) : config_(config) {}

  // Adds a literal, or makes the builder inert (at the 129th or an empty one).
  Builder& add(std::string_view pattern);
  Builder& add(std::span<const std::uint8_t> pattern) {
    return add(std::string_view(reinterpret_cast<const char*>(pattern.data()), pattern.size()));
  }
  // A searcher over the literals added so far, or none (inert, empty, or no
  // Teddy variant fits). The builder stays usable.
  std::optional<Searcher> build() const;

  static constexpr std::size_t kMaxPatterns = 128;

 private:
  Config config_;
  Patterns patterns_;
  bool inert_ = false;
};

}  // namespace zk::literal::packed
