// Aho-Corasick prefilters: cheap scans that find where a match can begin, or
// a whole match, so that an automaton search can skip the bytes in between.
//
// `PrefilterBuilder` sees every pattern of one automaton build in pattern-ID
// order and collects the distinct first bytes, one rare byte per pattern
// (with the largest position at which each byte occurs), the pattern itself
// while it is the only one, and, under the leftmost match kinds, all patterns
// for a packed searcher. `build` then picks one scanner or none:
// - one pattern: the substring finder, which reports whole matches;
// - otherwise a packed searcher when one fits and the byte sets are large,
//   else up to three start bytes or up to three rare bytes, whichever is
//   expected to stop less often (counts first, then frequency rank sums).
// An empty pattern disables the builder: every position would be a candidate.
//
// A built `Prefilter` is immutable and shared by reference count among the
// automata made from one NFA; any number of searches use it at once.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "literal/packed/searcher.h"
#include "literal/memmem/memmem.h"
#include "literal/util/primitives.h"

namespace zk::literal::aho_corasick {

// The shared literal-search vocabulary, named as this automaton's own.
using util::PatternID, util::StateID, util::SmallIndex, util::kMaxId;
using util::Match, util::MatchKind, util::StartKind, util::ScanCandidate, util::match_kind_name;

// The scan behind a prefilter: its debug form and the candidate search in
// haystack[start, end).
class PrefilterScanner {
 public:
  virtual ~PrefilterScanner() = default;
  virtual void append_debug(std::string& out) const = 0;
  virtual ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                                std::uint64_t end) const = 0;
};

// A shared scanner and the heap bytes it holds. Cheap to copy.
class Prefilter {
 public:
  Prefilter(std::shared_ptr<const PrefilterScanner> scanner, std::uint64_t memory_usage)
      : scanner_(std::move(scanner)), memory_usage_(memory_usage) {}

  // The scanner's candidate in [start, end); the span must lie inside the
  // haystack (a broken invariant otherwise).
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start, std::uint64_t end) const;
  std::uint64_t memory_usage() const { return memory_usage_; }
  const PrefilterScanner& scanner() const { return *scanner_; }
  std::string debug() const;

 private:
  std::shared_ptr<const PrefilterScanner> scanner_;
  std::uint64_t memory_usage_;
};

// The largest position (from 0) at which a byte occurs in any pattern seen.
struct RareByteOffset {
  std::uint8_t max = 0;
  std::string debug() const;
};

// One RareByteOffset per byte value.
struct RareByteOffsets {
  std::array<RareByteOffset, 256> set{};
  // "RareByteOffsets { set: [...] }" listing the entries above 0, in byte order.
  std::string debug() const;
};

// Possible starts at the first occurrence of one of up to three first bytes.
class StartBytesOne final : public PrefilterScanner {
 public:
  explicit StartBytesOne(std::uint8_t byte1) : byte1_(byte1) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  std::uint8_t byte1_;
};

class StartBytesTwo final : public PrefilterScanner {
 public:
  StartBytesTwo(std::uint8_t byte1, std::uint8_t byte2) : byte1_(byte1), byte2_(byte2) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  std::uint8_t byte1_, byte2_;
};

class StartBytesThree final : public PrefilterScanner {
 public:
  StartBytesThree(std::uint8_t byte1, std::uint8_t byte2, std::uint8_t byte3)
      : byte1_(byte1), byte2_(byte2), byte3_(byte3) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  std::uint8_t byte1_, byte2_, byte3_;
};

// Possible starts up to `offset.max` bytes before the first rare byte found.
class RareBytesOne final : public PrefilterScanner {
 public:
  RareBytesOne(std::uint8_t byte1, RareByteOffset offset) : byte1_(byte1), offset_(offset) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  std::uint8_t byte1_;
  RareByteOffset offset_;
};

// As RareBytesOne, going back by the offset of the byte actually found.
class RareBytesTwo final : public PrefilterScanner {
 public:
  RareBytesTwo(const RareByteOffsets& offsets, std::uint8_t byte1, std::uint8_t byte2)
      : offsets_(offsets), byte1_(byte1), byte2_(byte2) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  RareByteOffsets offsets_;
  std::uint8_t byte1_, byte2_;
};

class RareBytesThree final : public PrefilterScanner {
 public:
  RareBytesThree(const RareByteOffsets& offsets, std::uint8_t byte1, std::uint8_t byte2,
                 std::uint8_t byte3)
      : offsets_(offsets), byte1_(byte1), byte2_(byte2), byte3_(byte3) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  RareByteOffsets offsets_;
  std::uint8_t byte1_, byte2_, byte3_;
};

// Full matches from the packed multi-literal searcher.
class Packed final : public PrefilterScanner {
 public:
  explicit Packed(packed::Searcher searcher) : searcher_(std::move(searcher)) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  packed::Searcher searcher_;
};

// Full matches of the only pattern (ID 0) from the substring finder, which
// owns its needle.
class Memmem final : public PrefilterScanner {
 public:
  explicit Memmem(std::string_view needle) : finder_(memmem::Finder(needle).into_owned()) {}
  void append_debug(std::string& out) const override;
  ScanCandidate find_in(std::string_view haystack, std::uint64_t start,
                        std::uint64_t end) const override;

 private:
  memmem::Finder finder_;
};

// Collects what every kind of prefilter needs from the patterns of one
// automaton build; used by one thread.
class PrefilterBuilder {
 public:
  explicit PrefilterBuilder(MatchKind kind);

  // Adds the next pattern (in pattern-ID order).
  void add(std::string_view pattern);
  // The chosen prefilter, or none.
  std::optional<Prefilter> build() const;

 private:
  struct StartBytes {
    std::array<bool, 256> set{};
    std::uint64_t count = 0;
    std::uint16_t rank_sum = 0;
  };
  struct RareBytes {
    std::array<bool, 256> set{};
    RareByteOffsets offsets;
    std::uint64_t count = 0;
    std::uint16_t rank_sum = 0;
    bool available = true;
  };
  struct SingleNeedle {
    std::uint64_t count = 0;
    std::optional<std::string> needle;
  };

  void add_rare_bytes(std::string_view pattern);
  std::optional<Prefilter> start_candidate() const;
  std::optional<Prefilter> rare_candidate() const;

  bool enabled_ = true;
  std::uint64_t count_ = 0;
  StartBytes start_;
  RareBytes rare_;
  SingleNeedle single_;
  std::optional<packed::Builder> packed_;
  // The packed builder's pattern count and shortest pattern length, as its
  // store holds them (reset to 0 and the largest value once it is inert).
  std::uint64_t packed_count_ = 0;
  std::uint64_t packed_min_len_ = UINT64_MAX;
  bool packed_inert_ = false;
};

}  // namespace zk::literal::aho_corasick
