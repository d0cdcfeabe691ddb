// Canonical sets of inclusive ranges, over bytes and over Unicode scalar
// values, with their set algebra and case folding.
//
// An `IntervalSet` keeps its ranges sorted by start, never overlapping and
// never adjacent, so that equal sets have equal range lists. Every operation
// restores that form: union appends and re-canonicalises (which costs no sort
// when the ranges are already in order), intersection and difference are one
// merging pass over both sorted lists whose results are appended behind the
// old ranges and then moved down, and insertion of one range is a bisection
// plus a local merge.
//
// Scalar values run from U+0000 to U+10FFFF without the surrogates
// U+D800..U+DFFF: the value after U+D7FF is U+E000. A range may span the
// surrogate block but its ends are always scalar values, and U+D7FF and
// U+E000 do not count as adjacent (so U+0000..U+D7FF and U+E000..U+10FFFF
// stay two ranges).
//
// `folded` records that case folding has been applied: true guarantees that
// folding again would add nothing (false says nothing). Scalar-value folding
// uses the simple case folding classes of the Unicode tables through a
// `UnicodeCaseFolder`, a cursor that walks a range upwards from one key of
// the folding table to the next, with one binary search per gap between
// keys, so that folding a range costs what its keys cost, however many
// characters it holds.
//
// Sets are plain values owned by one builder at a time; no operation fails.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "regex/syntax/unicode/tables.h"
#include "platform/fatal.h"

namespace zk::regex::syntax::hir {

// Stops the program with a message naming a broken internal invariant.
using platform::fatal_internal_error;

// An inclusive range of bytes, start <= end.
struct ClassBytesRange {
  using Bound = std::uint8_t;
  static constexpr Bound kMin = 0x00;
  static constexpr Bound kMax = 0xFF;

  Bound start = 0;
  Bound end = 0;

  ClassBytesRange() = default;
  // The range between `a` and `b`, whichever is smaller first.
  ClassBytesRange(Bound a, Bound b) : start(a < b ? a : b), end(a < b ? b : a) {}

  // The number of bytes in the range (1 to 256).
  std::size_t len() const { return static_cast<std::size_t>(end - start) + 1; }

  static Bound increment(Bound v) { return static_cast<Bound>(v + 1); }
  static Bound decrement(Bound v) { return static_cast<Bound>(v - 1); }

  // The intersection with `other`, or nothing; whether this range lies
  // inside `other`; this range minus `other` (zero, one or two ranges, the
  // lower first).
  std::optional<ClassBytesRange> intersect(const ClassBytesRange& other) const;
  bool is_subset(const ClassBytesRange& other) const;
  std::pair<std::optional<ClassBytesRange>, std::optional<ClassBytesRange>> difference(const ClassBytesRange& other) const;

  bool operator==(const ClassBytesRange&) const = default;
};

// An inclusive range of Unicode scalar values, start <= end, both ends
// scalar values (the range may span the surrogate block).
struct ClassUnicodeRange {
  using Bound = char32_t;
  static constexpr Bound kMin = 0x0;
  static constexpr Bound kMax = 0x10FFFF;

  Bound start = 0;
  Bound end = 0;

  ClassUnicodeRange() = default;
  // The range between `a` and `b`, whichever is smaller first. Both must be
  // scalar values; `scalar_range` trims arbitrary code points.
  ClassUnicodeRange(Bound a, Bound b) : start(a < b ? a : b), end(a < b ? b : a) {}

  // The scalar values of the code point range [first, last]: surrogate and
  // out-of-range ends are moved inwards; nothing when no scalar value is left
  // (for example U+D800..U+DFFF) or first > last.
  static std::optional<ClassUnicodeRange> scalar_range(std::uint32_t first, std::uint32_t last);

  // The number of scalar values in the range (surrogates not counted).
  std::size_t len() const;

  static Bound increment(Bound v) { return v == 0xD7FF ? 0xE000 : v + 1; }
  static Bound decrement(Bound v) { return v == 0xE000 ? 0xD7FF : v - 1; }

  // The intersection with `other`, or nothing; whether this range lies
  // inside `other`; this range minus `other` (zero, one or two ranges, the
  // lower first).
  std::optional<ClassUnicodeRange> intersect(const ClassUnicodeRange& other) const;
  bool is_subset(const ClassUnicodeRange& other) const;
  std::pair<std::optional<ClassUnicodeRange>, std::optional<ClassUnicodeRange>> difference(const ClassUnicodeRange& other) const;

  bool operator==(const ClassUnicodeRange&) const = default;
};

// Range operations shared by both range types.
template <typename Range>
struct RangeOps {
  // Whether a and b overlap or touch (on the plain numbers).
  static bool contiguous(const Range& a, const Range& b) {
    auto lo = a.start > b.start ? a.start : b.start;
    auto hi = a.end < b.end ? a.end : b.end;
    return static_cast<std::uint32_t>(lo) <= static_cast<std::uint32_t>(hi) + 1;
  }
  // The intersection, or nothing.
  static std::optional<Range> intersect(const Range& a, const Range& b) {
    auto lo = a.start > b.start ? a.start : b.start;
    auto hi = a.end < b.end ? a.end : b.end;
    if (lo > hi) return std::nullopt;
    return Range(lo, hi);
  }
  // The union of two contiguous ranges.
  static Range hull(const Range& a, const Range& b) {
    return Range(a.start < b.start ? a.start : b.start, a.end > b.end ? a.end : b.end);
  }
  // Whether `inner` lies inside `outer`.
  static bool is_subset(const Range& inner, const Range& outer) {
    return outer.start <= inner.start && inner.end <= outer.end;
  }
  // `r` minus `o`: zero, one or two ranges, the lower first.
  static std::pair<std::optional<Range>, std::optional<Range>> difference(const Range& r, const Range& o) {
    if (is_subset(r, o)) return {std::nullopt, std::nullopt};
    if (!intersect(r, o)) return {r, std::nullopt};
    std::optional<Range> lower;
    std::optional<Range> upper;
    if (o.start > r.start) lower = Range(r.start, Range::decrement(o.start));
    if (o.end < r.end) upper = Range(Range::increment(o.end), r.end);
    if (!lower) return {upper, std::nullopt};
    return {lower, upper};
  }
  // Whether a sorts before b: by start, then by end.
  static bool less(const Range& a, const Range& b) {
    return a.start < b.start || (a.start == b.start && a.end < b.end);
  }
};

inline std::optional<ClassBytesRange> ClassBytesRange::intersect(const ClassBytesRange& other) const {
  return RangeOps<ClassBytesRange>::intersect(*this, other);
}
inline bool ClassBytesRange::is_subset(const ClassBytesRange& other) const {
  return RangeOps<ClassBytesRange>::is_subset(*this, other);
}
inline std::pair<std::optional<ClassBytesRange>, std::optional<ClassBytesRange>> ClassBytesRange::difference(
    const ClassBytesRange& other) const {
  return RangeOps<ClassBytesRange>::difference(*this, other);
}
inline std::optional<ClassUnicodeRange> ClassUnicodeRange::intersect(const ClassUnicodeRange& other) const {
  return RangeOps<ClassUnicodeRange>::intersect(*this, other);
}
inline bool ClassUnicodeRange::is_subset(const ClassUnicodeRange& other) const {
  return RangeOps<ClassUnicodeRange>::is_subset(*this, other);
}
inline std::pair<std::optional<ClassUnicodeRange>, std::optional<ClassUnicodeRange>> ClassUnicodeRange::difference(
    const ClassUnicodeRange& other) const {
  return RangeOps<ClassUnicodeRange>::difference(*this, other);
}

// A canonical set of ranges. `Range` is ClassBytesRange or ClassUnicodeRange.
template <typename Range>
class IntervalSet {
 public:
  // The empty set, folded.
  IntervalSet() = default;
  // The set of the given ranges (any order, overlaps allowed); folded exactly
  // when there are none. For scalar values, surrogate ends are trimmed.
  explicit IntervalSet(std::vector<Range> ranges);

  // The ranges in canonical order.
  const std::vector<Range>& ranges() const { return ranges_; }
  bool folded() const { return folded_; }
  bool is_empty() const { return ranges_.empty(); }

  // Restores the canonical form; nothing is done when it already holds.
  void canonicalize();
  // Adds one range; clears `folded` unless the range was already present.
  void insert_range(Range range);
  // Adds the other set's values.
  void union_(const IntervalSet& other);
  // Keeps the values in both sets.
  void intersect(const IntervalSet& other);
  // Removes the other set's values.
  void difference(const IntervalSet& other);
  // Keeps the values in exactly one of the two sets.
  void symmetric_difference(const IntervalSet& other);
  // Replaces the set by its complement within the bounds of its values.
  void negate();
  // Adds the case variants of the values: ASCII letters for bytes, simple
  // case folding for scalar values.
  void fold_case();

  // Equal when the ranges are equal; `folded` is not compared.
  bool operator==(const IntervalSet& other) const { return ranges_ == other.ranges_; }

 private:
  bool is_canonical() const;

  std::vector<Range> ranges_;
  bool folded_ = true;
};

using ClassBytesSet = IntervalSet<ClassBytesRange>;
using ClassUnicodeSet = IntervalSet<ClassUnicodeRange>;

extern template class IntervalSet<ClassBytesRange>;
extern template class IntervalSet<ClassUnicodeRange>;

// A cursor over the simple case folding table for one pass of strictly
// ascending queries. Walking a range upwards with `equivalents` costs one
// comparison per character while the walk keeps step with the table's keys,
// and one binary search after each gap; `next_key_in` jumps from key to key,
// so that the cost follows the keys of the range, not its characters.
class UnicodeCaseFolder {
 public:
  using Table = std::span<const unicode::CaseFoldingEntry>;

  // A folder over the built-in Unicode table.
  UnicodeCaseFolder();
  // A folder over `table` (sorted by key).
  explicit UnicodeCaseFolder(Table table) : table_(table) {}

  // The other members of c's simple case folding class, ascending; empty
  // when c is no key. `c` must be above the previous query (a fatal internal
  // error otherwise).
  std::span<const std::uint32_t> equivalents(char32_t c);

  // The entry of the first key k with start <= k <= end, or nullptr when
  // there is none. The cursor ends as if `equivalents` had been asked for
  // every character from `start` up to k (or up to `end` when nothing was
  // found), so a walk over a range visits only its keys: no search while the
  // keys follow each other in the table, one binary search per gap. `start`
  // must be above the previous query, and start <= end.
  const unicode::CaseFoldingEntry* next_key_in(char32_t start, char32_t end);

  // Whether some key k has start <= k <= end.
  bool has_keys_in(char32_t start, char32_t end) const;

 private:
  // Stops the program unless `c` is above the previous query.
  void check_ascending(char32_t c) const;
  // The index of the first entry at or after the cursor whose key is at
  // least `c` (the table length when there is none).
  std::size_t seek(char32_t c) const;

  Table table_;
  std::size_t next_ = 0;
  std::optional<char32_t> last_;
};

// The debug texts of ranges and sets, as records with their field names.
std::string debug(const ClassBytesRange& range);
std::string debug(const ClassUnicodeRange& range);
std::string debug(const ClassBytesSet& set);
std::string debug(const ClassUnicodeSet& set);

// The debug form of one endpoint: a byte in escaped form ('a', '\n',
// '\xFF'); a scalar value as the character itself in UTF-8, or "0x" and its
// upper-case hexadecimal code point for whitespace and control characters.
std::string debug_byte(std::uint8_t b);
std::string debug_scalar(char32_t c);

}  // namespace zk::regex::syntax::hir
