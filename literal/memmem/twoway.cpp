// Two-way search: the critical factorisation from the two maximal suffixes,
// the choice between the small-period and large-period shift rules, and the
// search loop that asks the prefilter for candidates while it still pays.
#include "literal/memmem/twoway.h"

#include <algorithm>

#include "literal/memmem/bytes.h"
#include "literal/memmem/prefilter.h"

namespace zk::literal::memmem::twoway {

namespace {

// Splits the needle once at construction and then searches with only two moving values: pos, the
// needle's current alignment, and mem, the length of the prefix already known to match there. The
// constructor runs maximal_suffix under both byte orders and keeps the later start as the critical
// position, whose period then decides the shift rule. Only the small-period path of find carries
// mem from one alignment to the next.
struct Suffix {
  std::size_t pos = 0;
  std::size_t period = 1;
};

// The maximal suffix of the needle under the natural byte order (reversed =
// false) or the reversed one (the minimal suffix), with its period.
Suffix maximal_suffix(std::span<const std::uint8_t> needle, bool reversed) {
  const std::size_t n = needle.size();
  Suffix suffix;
  std::size_t cand = 1;
  std::size_t off = 0;
  while (cand + off < n) {
    const std::uint8_t c = needle[suffix.pos + off];
    const std::uint8_t d = needle[cand + off];
    const bool d_above = reversed ? d < c : d > c;
    if (d == c) {
      if (off + 1 == suffix.period) {
        // One whole period has matched, so the candidate advances by it and the period stands.
        cand += suffix.period;
        off = 0;
      } else {
        off += 1;
      }
    } else if (d_above) {
      suffix.pos = cand;
      cand += 1;
      off = 0;
      suffix.period = 1;
    } else {
      // The candidate lost, so no start up to the mismatch can win, and the period grows to reach
      // past it. In "banana" under the natural order, 'a' at 1 loses to 'b' at 0, giving cand 2
      // and period 2.
      cand += off + 1;
      off = 0;
      suffix.period = cand - suffix.pos;
    }
  }
  return suffix;
}

}  // namespace

Finder::Finder(std::span<const std::uint8_t> needle) {
  // Bytes equal modulo 64 share a bit, so a clear bit proves absence while a set bit proves
  // nothing.
  for (std::uint8_t b : needle) byte_mask64_ |= std::uint64_t{1} << (b % 64);
  const std::size_t n = needle.size();
  const Suffix max_suffix = maximal_suffix(needle, false);
  const Suffix min_suffix = maximal_suffix(needle, true);
  const Suffix critical = min_suffix.pos > max_suffix.pos ? min_suffix : max_suffix;
  critical_position_ = critical.pos;
  const std::size_t cp = critical.pos;
  const std::size_t period = critical.period;
  const std::uint64_t large = std::max(cp, n - cp);
  // The suffix's period is the whole needle's only if the left part repeats too. "banana" has cp 2
  // and period 2, but "na" differs from "ba", so it shifts by max(2, 4) = 4.
  if (2 * cp < n && period >= cp &&
      bytes_equal(needle.data() + period, needle.data(), cp)) {
    shift_rule_ = TwoWayShift{TwoWayShift::Rule::SmallPeriod, period};
  } else {
    shift_rule_ = TwoWayShift{TwoWayShift::Rule::LargePeriod, large};
  }
}

std::optional<std::size_t> Finder::find(const SubstringPrefilter* prefilter,
                                        PrefilterSkipState& skip,
                                        std::span<const std::uint8_t> haystack,
                                        std::span<const std::uint8_t> needle) const {
  const std::uint8_t* hay = haystack.data();
  const std::size_t h = haystack.size();
  const std::uint8_t* pin = needle.data();
  const std::size_t n = needle.size();
  const std::size_t cp = critical_position_;
  const bool small_period = shift_rule_.rule == TwoWayShift::Rule::SmallPeriod;
  const std::size_t amount = shift_rule_.amount;
  std::size_t pos = 0;
  std::size_t mem = 0;
  // Testing n <= h first keeps the unsigned h - n from wrapping.
  while (n <= h && pos <= h - n) {
    std::size_t i = std::max(cp, mem);
    if (prefilter != nullptr && skip.is_effective()) {
      const std::optional<std::size_t> candidate = prefilter->find(haystack.subspan(pos));
      skip.record(candidate ? *candidate : h - pos);
      if (!candidate) return std::nullopt;
      pos += *candidate;
      // The remembered prefix belonged to the old alignment, so a jump must forget it.
      mem = 0;
      i = cp;
      if (pos > h - n) return std::nullopt;
    }
    if ((byte_mask64_ >> (hay[pos + n - 1] % 64) & 1) == 0) {
      pos += n;
      mem = 0;
      continue;
    }
    if (!small_period) {
      i = cp;
      while (i < n && pin[i] == hay[pos + i]) ++i;
      if (i < n) {
        pos += i - cp + 1;
        continue;
      }
      std::size_t j = cp;
      while (j > 0 && pin[j - 1] == hay[pos + j - 1]) --j;
      if (j > 0) {
        pos += amount;
        continue;
      }
      return pos;
    }
    while (i < n && pin[i] == hay[pos + i]) ++i;
    if (i < n) {
      pos += i - cp + 1;
      mem = 0;
      continue;
    }
    std::size_t j = cp;
    while (j > mem && pin[j] == hay[pos + j]) --j;
    // The loop stops at mem without comparing that byte, so it is checked here.
    if (j <= mem && pin[mem] == hay[pos + mem]) return pos;
    pos += amount;
    // After a shift by the period, the first n - amount bytes are known to match: 4 - 2 = 2 for
    // "abab".
    mem = n - amount;
  }
  return std::nullopt;
}

}  // namespace zk::literal::memmem::twoway
