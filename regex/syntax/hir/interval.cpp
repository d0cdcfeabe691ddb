// Interval set algebra, ASCII and simple Unicode case folding.
#include "regex/syntax/hir/interval.h"

#include <algorithm>
#include <cstdio>

#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::hir {

// Trims a range to scalar values, or returns nothing if none are left. An end inside the surrogate
// block moves inwards: D900 to E010 becomes E000 to E010. A range wholly inside it turns into E000
// to D7FF, which the last test rejects.
std::optional<ClassUnicodeRange> ClassUnicodeRange::scalar_range(std::uint32_t first, std::uint32_t last) {
  if (first > last || first > kMax) return std::nullopt;
  if (last > kMax) last = kMax;
  if (first >= 0xD800 && first <= 0xDFFF) first = 0xE000;
  if (last >= 0xD800 && last <= 0xDFFF) last = 0xD7FF;
  if (first > last) return std::nullopt;
  return ClassUnicodeRange(first, last);
}

std::size_t ClassUnicodeRange::len() const {
  std::size_t n = static_cast<std::size_t>(end - start) + 1;
  // A range across the surrogate block does not count its 0x800 values: D7FF to E000 spans 0x802
  // numbers but has 2 members.
  if (start < 0xD800 && end > 0xDFFF) n -= 0x800;
  return n;
}

namespace {

// Inputs of scalar-value sets are trimmed to scalar-value ends, so that no
// range ever starts or ends inside the surrogate block.
bool sanitize(ClassBytesRange&) { return true; }
// A false result tells the caller to drop the range.
bool sanitize(ClassUnicodeRange& r) {
  std::optional<ClassUnicodeRange> trimmed = ClassUnicodeRange::scalar_range(r.start, r.end);
  if (!trimmed) return false;
  r = *trimmed;
  return true;
}

// ASCII case folding: the letters of each range, shifted to the other case.
void append_case_variants(const std::vector<ClassBytesRange>& ranges, std::size_t count,
                          std::vector<ClassBytesRange>& out) {
  // fold_case() passes the same vector as input and output, so the loop is bound by the count
  // taken beforehand and each range is copied before an append can reallocate the storage.
  for (std::size_t i = 0; i < count; ++i) {
    const ClassBytesRange r = ranges[i];
    // A range may touch both cases: 'X' to 'c' yields 'A' to 'C' here and 'x' to 'z' below.
    if (auto lower = RangeOps<ClassBytesRange>::intersect(r, ClassBytesRange('a', 'z'))) {
      out.emplace_back(static_cast<std::uint8_t>(lower->start - 0x20), static_cast<std::uint8_t>(lower->end - 0x20));
    }
    if (auto upper = RangeOps<ClassBytesRange>::intersect(r, ClassBytesRange('A', 'Z'))) {
      out.emplace_back(static_cast<std::uint8_t>(upper->start + 0x20), static_cast<std::uint8_t>(upper->end + 0x20));
    }
  }
}

// Simple case folding: every member of the folding class of each value of
// each range, with one folder per range. Only the keys of a range have
// members, so the walk jumps from key to key; a range that no key touches
// costs one binary search. Members inside the range itself are already in
// the set and are not appended, which spares a huge range (a negated
// letter, say) appending and sorting thousands of single characters.
void append_case_variants(const std::vector<ClassUnicodeRange>& ranges, std::size_t count,
                          std::vector<ClassUnicodeRange>& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const ClassUnicodeRange r = ranges[i];
    UnicodeCaseFolder folder;
    char32_t from = r.start;
    while (const unicode::CaseFoldingEntry* entry = folder.next_key_in(from, r.end)) {
      for (std::uint32_t member : entry->equivalents()) {
        if (member < r.start || member > r.end) out.emplace_back(member, member);
      }
      // Stopping here keeps the walk from stepping past the range, and past the highest code point
      // when the range ends there.
      if (entry->key == r.end) break;
      // The folder accepts only ascending queries, so the next one must start above the key just
      // returned.
      from = ClassUnicodeRange::increment(entry->key);
    }
  }
}

}  // namespace

// Ranges are trimmed and compacted in place; kept never passes the read position, so no unread
// range is overwritten. An empty set counts as folded because it has no member that lacks a case
// variant.
template <typename Range>
IntervalSet<Range>::IntervalSet(std::vector<Range> ranges) : ranges_(std::move(ranges)) {
  std::size_t kept = 0;
  for (Range r : ranges_) {
    if (sanitize(r)) ranges_[kept++] = r;
  }
  ranges_.resize(kept);
  folded_ = ranges_.empty();
  canonicalize();
}

// Canonical means strictly ascending with a gap between neighbours. The ranges a-c and d-f fail
// because they could be written as a-f.
template <typename Range>
bool IntervalSet<Range>::is_canonical() const {
  for (std::size_t i = 1; i < ranges_.size(); ++i) {
    const Range& a = ranges_[i - 1];
    const Range& b = ranges_[i];
    if (!RangeOps<Range>::less(a, b) || RangeOps<Range>::contiguous(a, b)) return false;
  }
  return true;
}

// For c-d, a-b, x-z the sort gives a-b, c-d, x-z. The merged a-d and x-z are appended behind these
// three, which are then erased.
template <typename Range>
void IntervalSet<Range>::canonicalize() {
  if (is_canonical()) return;
  std::sort(ranges_.begin(), ranges_.end(), RangeOps<Range>::less);
  const std::size_t n = ranges_.size();
  // Merge behind the sorted ranges, then move the result down.
  for (std::size_t i = 0; i < n; ++i) {
    const Range r = ranges_[i];
    // The size test keeps the first range from merging with the last of the sorted input, which is
    // still at the back then.
    if (ranges_.size() > n && RangeOps<Range>::contiguous(ranges_.back(), r)) {
      ranges_.back() = RangeOps<Range>::hull(ranges_.back(), r);
    } else {
      ranges_.push_back(r);
    }
  }
  ranges_.erase(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(n));
}

// Needs a canonical set and keeps it canonical without a sort. Inserting d-j into a-c, g-i, k-m
// first joins a-c on the left to give a-j, then absorbs g-i and k-m, leaving a-m.
template <typename Range>
void IntervalSet<Range>::insert_range(Range range) {
  if (!sanitize(range)) return;
  auto pos = std::lower_bound(ranges_.begin(), ranges_.end(), range, RangeOps<Range>::less);
  if (pos != ranges_.end() && *pos == range) return;
  std::size_t first = static_cast<std::size_t>(pos - ranges_.begin());
  // One look to the left is enough, since ranges further left are separated from this neighbour by
  // a gap.
  if (first > 0 && RangeOps<Range>::contiguous(ranges_[first - 1], range)) {
    range = RangeOps<Range>::hull(ranges_[first - 1], range);
    --first;
  }
  std::size_t last = static_cast<std::size_t>(pos - ranges_.begin());
  while (last < ranges_.size() && RangeOps<Range>::contiguous(ranges_[last], range)) {
    range = RangeOps<Range>::hull(ranges_[last], range);
    ++last;
  }
  auto begin = ranges_.begin() + static_cast<std::ptrdiff_t>(first);
  ranges_.erase(begin, ranges_.begin() + static_cast<std::ptrdiff_t>(last));
  ranges_.insert(ranges_.begin() + static_cast<std::ptrdiff_t>(first), range);
  // The new range may lack its case variants.
  folded_ = false;
}

template <typename Range>
void IntervalSet<Range>::union_(const IntervalSet& other) {
  // Equal ranges return early, which also covers a union with itself, where the vector would
  // otherwise be inserted into itself.
  if (other.ranges_.empty() || other.ranges_ == ranges_) return;
  ranges_.insert(ranges_.end(), other.ranges_.begin(), other.ranges_.end());
  canonicalize();
  folded_ = folded_ && other.folded_;
}

// Walks both sorted lists in step and appends the overlaps behind the old ranges. For a-f, m-z and
// c-p it finds c-f, moves on from a-f because that ends first, then finds m-p.
template <typename Range>
void IntervalSet<Range>::intersect(const IntervalSet& other) {
  if (ranges_.empty()) return;
  if (other.ranges_.empty()) {
    ranges_.clear();
    folded_ = true;
    return;
  }
  const std::size_t n = ranges_.size();
  std::size_t a = 0;
  std::size_t b = 0;
  for (;;) {
    if (auto both = RangeOps<Range>::intersect(ranges_[a], other.ranges_[b])) ranges_.push_back(*both);
    if (ranges_[a].end < other.ranges_[b].end) {
      if (++a == n) break;
    } else {
      if (++b == other.ranges_.size()) break;
    }
  }
  ranges_.erase(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(n));
  folded_ = folded_ && other.folded_;
}

// Cuts the ranges of the other set out of each range in turn. Taking c-e and x-z from a-z stores
// a-b, goes on with f-z and ends with f-w. Both sets must be canonical, as the two positions only
// move forward.
template <typename Range>
void IntervalSet<Range>::difference(const IntervalSet& other) {
  if (ranges_.empty() || other.ranges_.empty()) return;
  const std::vector<Range>& minus = other.ranges_;
  const std::size_t n = ranges_.size();
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < n && b < minus.size()) {
    if (minus[b].end < ranges_[a].start) {
      ++b;
      continue;
    }
    if (ranges_[a].end < minus[b].start) {
      ranges_.push_back(ranges_[a]);
      ++a;
      continue;
    }
    Range r = ranges_[a];
    bool consumed = false;
    while (b < minus.size() && RangeOps<Range>::intersect(r, minus[b])) {
      const Range old = r;
      auto [lower, upper] = RangeOps<Range>::difference(r, minus[b]);
      // A single remaining piece arrives in lower, so an empty lower means that nothing is left.
      // The position in the other set stays, because its range may reach into the next one here.
      if (!lower) {
        consumed = true;
        break;
      }
      if (upper) {
        ranges_.push_back(*lower);
        r = *upper;
      } else {
        r = *lower;
      }
      // A range of B that reaches past this range of A may cut the next.
      if (minus[b].end > old.end) break;
      ++b;
    }
    if (!consumed) ranges_.push_back(r);
    ++a;
  }
  for (; a < n; ++a) ranges_.push_back(ranges_[a]);
  ranges_.erase(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(n));
  folded_ = folded_ && other.folded_;
}

template <typename Range>
void IntervalSet<Range>::symmetric_difference(const IntervalSet& other) {
  // The intersection has to be taken before the union changes this set. With a-f and d-k it is
  // d-f, and removing that from a-k leaves a-c and g-k.
  IntervalSet both = *this;
  both.intersect(other);
  union_(other);
  difference(both);
}

// Stores the gaps before, between and after the ranges. The folded flag carries over, since the
// complement of a set closed under case folding is closed too.
template <typename Range>
void IntervalSet<Range>::negate() {
  if (ranges_.empty()) {
    ranges_.push_back(Range(Range::kMin, Range::kMax));
    folded_ = true;
    return;
  }
  const std::size_t n = ranges_.size();
  if (ranges_[0].start > Range::kMin) ranges_.push_back(Range(Range::kMin, Range::decrement(ranges_[0].start)));
  for (std::size_t i = 1; i < n; ++i) {
    auto lo = Range::increment(ranges_[i - 1].end);
    auto hi = Range::decrement(ranges_[i].start);
    // Empty only between a range ending at U+D7FF and one starting at U+E000.
    if (lo <= hi) ranges_.push_back(Range(lo, hi));
  }
  if (ranges_[n - 1].end < Range::kMax) ranges_.push_back(Range(Range::increment(ranges_[n - 1].end), Range::kMax));
  ranges_.erase(ranges_.begin(), ranges_.begin() + static_cast<std::ptrdiff_t>(n));
}

template <typename Range>
void IntervalSet<Range>::fold_case() {
  if (folded_) return;
  append_case_variants(ranges_, ranges_.size(), ranges_);
  // The variants were appended at the end, out of order and possibly overlapping.
  canonicalize();
  folded_ = true;
}

// The member bodies are in this source file, so each range type in use needs its instantiation
// here.
template class IntervalSet<ClassBytesRange>;
template class IntervalSet<ClassUnicodeRange>;

UnicodeCaseFolder::UnicodeCaseFolder() : table_(unicode::simple_case_folding()) {}

// Queries must rise strictly; repeating the last code point fails as well.
void UnicodeCaseFolder::check_ascending(char32_t c) const {
  if (last_ && *last_ >= c) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "got codepoint U+%X which occurs before last codepoint U+%X",
                  static_cast<unsigned>(c), static_cast<unsigned>(*last_));
    fatal_internal_error(buf);
  }
}

std::size_t UnicodeCaseFolder::seek(char32_t c) const {
  // While the walk is at or below the next key nothing needs a search; the
  // keys before the cursor are all below every query still allowed.
  if (next_ >= table_.size() || table_[next_].key >= c) return next_;
  // The key at the cursor is known to be below c, so the search starts one behind it.
  auto it = std::lower_bound(table_.begin() + static_cast<std::ptrdiff_t>(next_) + 1, table_.end(), c,
                             [](const unicode::CaseFoldingEntry& e, char32_t v) { return e.key < v; });
  return static_cast<std::size_t>(it - table_.begin());
}

std::span<const std::uint32_t> UnicodeCaseFolder::equivalents(char32_t c) {
  check_ascending(c);
  last_ = c;
  next_ = seek(c);
  if (next_ < table_.size() && table_[next_].key == c) return table_[next_++].equivalents();
  return {};
}

// A hit records the key as the last query and a miss records the end of the range, so the next
// call must start above that value.
const unicode::CaseFoldingEntry* UnicodeCaseFolder::next_key_in(char32_t start, char32_t end) {
  check_ascending(start);
  next_ = seek(start);
  if (next_ < table_.size() && table_[next_].key <= end) {
    last_ = table_[next_].key;
    return &table_[next_++];
  }
  last_ = end;
  return nullptr;
}

// Searches the whole table without using the cursor, so calls may come in any order.
bool UnicodeCaseFolder::has_keys_in(char32_t start, char32_t end) const {
  auto it = std::lower_bound(table_.begin(), table_.end(), start,
                             [](const unicode::CaseFoldingEntry& e, char32_t v) { return e.key < v; });
  return it != table_.end() && it->key <= end;
}

std::string debug_byte(std::uint8_t b) {
  char buf[8];
  switch (b) {
    case '\n': return "'\\n'";
    case '\r': return "'\\r'";
    case '\t': return "'\\t'";
    case '\\': return "'\\\\'";
    case '\'': return "'\\''";
    default: break;
  }
  if (b >= 0x20 && b < 0x7F) {
    std::snprintf(buf, sizeof buf, "'%c'", b);
  } else {
    // The longest form has six characters, which fits the buffer with its terminator.
    std::snprintf(buf, sizeof buf, "'\\x%02X'", b);
  }
  return buf;
}

namespace {

// Whitespace (the White_Space property) and control characters print as
// code points.
bool prints_as_code_point(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  switch (c) {
    case 0x20: case 0xA0: case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

template <typename Range>
std::string set_debug(const IntervalSet<Range>& set) {
  std::string out = "IntervalSet { ranges: [";
  for (std::size_t i = 0; i < set.ranges().size(); ++i) {
    if (i > 0) out += ", ";
    out += debug(set.ranges()[i]);
  }
  out += "], folded: ";
  out += set.folded() ? "true" : "false";
  out += " }";
  return out;
}

}  // namespace

std::string debug_scalar(char32_t c) {
  // Surrogates have no UTF-8 form, so they print as numbers too.
  if (prints_as_code_point(c) || !utf8::is_scalar_value(c)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(c));
    return buf;
  }
  std::vector<std::uint8_t> bytes;
  utf8::append_utf8(c, bytes);
  return "'" + std::string(bytes.begin(), bytes.end()) + "'";
}

std::string debug(const ClassBytesRange& range) {
  return "ClassBytesRange { start: " + debug_byte(range.start) + ", end: " + debug_byte(range.end) + " }";
}

std::string debug(const ClassUnicodeRange& range) {
  return "ClassUnicodeRange { start: " + debug_scalar(range.start) + ", end: " + debug_scalar(range.end) + " }";
}

std::string debug(const ClassBytesSet& set) { return set_debug(set); }
std::string debug(const ClassUnicodeSet& set) { return set_debug(set); }

}  // namespace zk::regex::syntax::hir
