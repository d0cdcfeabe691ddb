// Packed-pair search: the choice of the needle's two rarest distinct bytes by
// frequency rank (among its first 255 positions), and the dispatch of a
// search to the 16- or 32-byte kernel, each candidate then verified against
// the whole needle.
#include "literal/memmem/packedpair.h"

#include <algorithm>
#include <string>

#include "literal/memmem/bytes.h"
#include "literal/util/byte_frequencies.h"

namespace zk::literal::memmem::packedpair {

// One pass keeps rare1 as the lowest-ranked position so far and rare2 as the runner-up, so no
// sorting or table of counts is needed.
RarePair choose_rare_pair(std::span<const std::uint8_t> needle) {
  auto rank = [](std::uint8_t b) { return util::BYTE_FREQUENCY_RANKS[b]; };
  std::size_t rare1 = 0;
  std::size_t rare2 = 1;
  // The strict comparison leaves equal ranks in position order: "aa" stays {0, 1}, while "ab"
  // becomes {1, 0} because 'b' ranks lower.
  if (rank(needle[1]) < rank(needle[0])) std::swap(rare1, rare2);
  // Stopping at 254 lets both positions fit the one-byte fields of RarePair.
  const std::size_t last = std::min<std::size_t>(needle.size() - 1, 254);
  for (std::size_t i = 2; i <= last; ++i) {
    const std::uint8_t b = needle[i];
    if (rank(b) < rank(needle[rare1])) {
      // The old rarest byte is still the best runner-up, so it must be saved before rare1 is
      // overwritten. In "eatz" the pair goes {1, 0}, then {1, 2} at 't', then {3, 1} at 'z'.
      rare2 = rare1;
      rare1 = i;
    } else if (b != needle[rare1] && rank(b) < rank(needle[rare2])) {
      rare2 = i;
    }
  }
  return RarePair{static_cast<std::uint8_t>(rare1), static_cast<std::uint8_t>(rare2)};
}

// Only the two bytes and their positions are kept, not the needle, which is why find() has to be
// given it again.
Finder::Finder(std::span<const std::uint8_t> needle, RarePair pair, std::size_t width)
    : width_(static_cast<std::uint8_t>(width)),
      rare1_index_(pair.rare1_index),
      rare2_index_(pair.rare2_index),
      rare1_byte_(needle[pair.rare1_index]),
      rare2_byte_(needle[pair.rare2_index]) {
  // Even the step at offset 0 loads a full vector from the later rare position. Positions 9 and 1
  // at width 16 reach 25 bytes, which outweighs a 10-byte needle.
  const std::uint64_t reach = std::uint64_t{std::max(rare1_index_, rare2_index_)} + width;
  min_haystack_ = std::max<std::uint64_t>(needle.size(), reach);
}

void Finder::check_haystack(std::size_t haystack_len) const {
  if (haystack_len < min_haystack_) {
    fatal_internal_error("haystack too small, should be at least " +
                         std::to_string(min_haystack_) + " but got " +
                         std::to_string(haystack_len));
  }
}

std::optional<std::size_t> Finder::find(std::span<const std::uint8_t> haystack,
                                        std::span<const std::uint8_t> needle) const {
  check_haystack(haystack.size());
  // The processor is not checked here, so a 32-byte finder must be built only where AVX2 can run.
  if (width_ == 32) {
    return avx2::find(*this, haystack.data(), haystack.size(), needle.data(), needle.size());
  }
  return sse2::find(*this, haystack.data(), haystack.size(), needle.data(), needle.size());
}

// No needle is compared, so the caller must verify the candidate, including that the needle still
// fits before the haystack's end.
std::optional<std::size_t> Finder::find_candidate(std::span<const std::uint8_t> haystack) const {
  check_haystack(haystack.size());
  if (width_ == 32) return avx2::find_candidate(*this, haystack.data(), haystack.size());
  return sse2::find_candidate(*this, haystack.data(), haystack.size());
}

}  // namespace zk::literal::memmem::packedpair
