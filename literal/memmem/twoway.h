// Two-way substring search: linear time, constant extra space.
//
// The needle is split at its critical factorisation, needle = u v, found
// from the maximal suffixes under the natural and the reversed byte order.
// Each attempt compares v left to right, then u right to left. A mismatch in
// v moves past the bytes of v matched so far; a mismatch in u moves by the
// needle's period (`SmallPeriod`) or by max(|u|, |v|) (`LargePeriod`). For a
// periodic needle (`SmallPeriod`) the search also remembers the
// prefix that is known to match after a period shift, so no byte is compared
// twice within one alignment of the needle and the search stays linear. A
// 64-bit byte set moves the needle past any haystack byte under its last byte
// that the needle cannot contain.
//
// An optional prefilter jumps to the next position where an occurrence can
// start; a per-search skip state drops it once it stops paying for itself.
// The finder is immutable after building and shared by all threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace zk::literal::memmem {

class SubstringPrefilter;
class PrefilterSkipState;

namespace twoway {

// How far to move after a failed comparison of the left part.
struct TwoWayShift {
  enum class Rule : std::uint8_t { SmallPeriod, LargePeriod };
  Rule rule = Rule::LargePeriod;
  // SmallPeriod: the needle's period; LargePeriod: the shift.
  std::uint64_t amount = 1;
  friend bool operator==(const TwoWayShift&, const TwoWayShift&) = default;
};

class Finder {
 public:
  // The factorisation of `needle`, which has at least 2 bytes.
  explicit Finder(std::span<const std::uint8_t> needle);

  // The offset of the leftmost occurrence of `needle` (the bytes this finder
  // was built from) in `haystack`, or none. With a prefilter, `skip` decides
  // before each call whether to use it and records what it skipped.
  std::optional<std::size_t> find(const SubstringPrefilter* prefilter, PrefilterSkipState& skip,
                                  std::span<const std::uint8_t> haystack,
                                  std::span<const std::uint8_t> needle) const;

  std::uint64_t byte_mask64() const { return byte_mask64_; }
  std::uint64_t critical_position() const { return critical_position_; }
  TwoWayShift shift_rule() const { return shift_rule_; }

 private:
  std::uint64_t byte_mask64_ = 0;
  std::uint64_t critical_position_ = 0;
  TwoWayShift shift_rule_;
};

}  // namespace twoway
}  // namespace zk::literal::memmem
