// The substring finder: choosing the method once from the needle length and
// the processor, the borrowed-or-owned needle bytes, and the dispatch of each
// search to the chosen method (packed pair below its haystack minimum falls
// back to Rabin-Karp, so every haystack length gives the same answer).
#include "literal/memmem/memmem.h"

#include <algorithm>

#include "literal/bytesearch/bytesearch.h"
#include "platform/cpu_features.h"

namespace zk::literal::memmem {

namespace {

// Fixes a search method when a finder is built and sends every later search to it. A Finder pairs
// the needle bytes with a Searcher made from them; its find creates a skip state and passes both
// on, since the Searcher relies on being given the same needle again. Searcher::find then tests
// which kind it holds and compares the haystack length with the minimums of the vector searches.
// Text arguments are viewed as bytes without a copy, so their characters must outlive any finder
// that borrows them.
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

SearcherKind choose_kind(std::span<const std::uint8_t> needle, bool avx2) {
  if (needle.empty()) return searcher_kind::Empty{};
  if (needle.size() == 1) return searcher_kind::OneByte{needle[0]};
  // Lengths 0 and 1 have returned by now, so the needle has at least two bytes to form a pair.
  const packedpair::RarePair pair = packedpair::choose_rare_pair(needle);
  const packedpair::Finder pair16(needle, pair, 16);
  // Stays empty without AVX2, which later selects the SSE2 kind for short needles and tells the
  // prefilter of long ones that it has no 32-byte finder.
  std::optional<packedpair::Finder> pair32;
  if (avx2) pair32.emplace(needle, pair, 32);
  if (needle.size() <= 32) {
    if (pair32) return searcher_kind::Avx2PackedPair{pair16, *pair32};
    return searcher_kind::Sse2PackedPair{pair16};
  }
  return searcher_kind::TwoWayWithPrefilter{
      twoway::Finder(needle),
      SubstringPrefilter(pair16, pair32, needle[pair.rare1_index], pair.rare1_index)};
}

}  // namespace

CowBytes CowBytes::borrowed(std::span<const std::uint8_t> bytes) {
  CowBytes cow;
  cow.view_ = bytes;
  return cow;
}

CowBytes CowBytes::owned(std::span<const std::uint8_t> bytes) {
  CowBytes cow;
  // Set before the test for emptiness, so an empty string counts as owned although it allocates
  // nothing.
  cow.is_owned_ = true;
  if (!bytes.empty()) {
    cow.storage_ = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), cow.storage_.get());
    cow.view_ = {cow.storage_.get(), bytes.size()};
  }
  return cow;
}

// The copy of an owned string must view its own new buffer; sharing the old view would leave it
// dangling once the source is destroyed. A borrowed copy views the same caller bytes.
CowBytes::CowBytes(const CowBytes& other)
    : CowBytes(other.is_owned_ ? owned(other.view_) : borrowed(other.view_)) {}

CowBytes& CowBytes::operator=(const CowBytes& other) {
  // The copy is complete before it is moved in, so if its allocation throws, this string is
  // unchanged.
  if (this != &other) *this = CowBytes(other);
  return *this;
}

CowBytes CowBytes::into_owned() && {
  if (is_owned_) return std::move(*this);
  return owned(view_);
}

std::string CowBytes::debug() const {
  std::string out = is_owned_ ? "CowBytes(Owned([" : "CowBytes(Borrowed([";
  for (std::size_t i = 0; i < view_.size(); ++i) {
    if (i != 0) out += ", ";
    out += std::to_string(view_[i]);
  }
  out += "]))";
  return out;
}

Searcher Searcher::new_for_regex(std::span<const std::uint8_t> needle) {
  return Searcher(needle, (platform::cpu_features() & platform::kFeatureAvx2) != 0);
}

// The Rabin-Karp finder is built for every needle, whatever the kind, because the packed-pair
// kinds need it for short haystacks.
Searcher::Searcher(std::span<const std::uint8_t> needle, bool avx2)
    : rabinkarp_(needle), kind_(choose_kind(needle, avx2)) {}

std::optional<std::size_t> Searcher::find(PrefilterSkipState& skip,
                                          std::span<const std::uint8_t> haystack,
                                          std::span<const std::uint8_t> needle) const {
  // Past this line the haystack is at least as long as the needle. An empty needle passes even
  // with an empty haystack, as 0 < 0 is false, and reaches the return of 0 below.
  if (haystack.size() < needle.size()) return std::nullopt;
  if (std::holds_alternative<searcher_kind::Empty>(kind_)) return 0;
  if (const auto* kind = std::get_if<searcher_kind::OneByte>(&kind_)) {
    const std::uint8_t* start = haystack.data();
    const std::uint8_t* found = bytesearch::memchr_fwd(kind->byte, start, start + haystack.size());
    if (found == nullptr) return std::nullopt;
    return static_cast<std::size_t>(found - start);
  }
  if (const auto* kind = std::get_if<searcher_kind::Sse2PackedPair>(&kind_)) {
    if (haystack.size() < kind->pair16.min_haystack()) return rabinkarp_.find(haystack, needle);
    return kind->pair16.find(haystack, needle);
  }
  if (const auto* kind = std::get_if<searcher_kind::Avx2PackedPair>(&kind_)) {
    if (haystack.size() < kind->pair16.min_haystack()) return rabinkarp_.find(haystack, needle);
    // A haystack long enough for 16-byte vectors but not for 32-byte ones still gets a vector
    // search.
    if (haystack.size() < kind->pair32.min_haystack()) return kind->pair16.find(haystack, needle);
    return kind->pair32.find(haystack, needle);
  }
  // The other four kinds have returned, so this get cannot throw. It is also the only kind that
  // uses skip.
  const auto& kind = std::get<searcher_kind::TwoWayWithPrefilter>(kind_);
  return kind.two_way.find(&kind.prefilter, skip, haystack, needle);
}

std::string Searcher::debug() const {
  return "Searcher { call: <searcher function>, kind: <searcher kind union>, rabinkarp: " +
         rabinkarp_.debug() + " }";
}

Finder::Finder(std::span<const std::uint8_t> needle)
    : needle_(CowBytes::borrowed(needle)), searcher_(Searcher::new_for_regex(needle)) {}

Finder::Finder(std::string_view needle) : Finder(as_bytes(needle)) {}

Finder::Finder(std::span<const std::uint8_t> needle, bool avx2)
    : needle_(CowBytes::borrowed(needle)), searcher_(needle, avx2) {}

Finder::Finder(CowBytes needle, Searcher searcher)
    : needle_(std::move(needle)), searcher_(std::move(searcher)) {}

// The searcher is moved, not chosen again: it receives the needle bytes with each search, so their
// new place on the heap does not matter to it.
Finder Finder::into_owned() && {
  return Finder(std::move(needle_).into_owned(), std::move(searcher_));
}

std::optional<std::size_t> Finder::find(std::span<const std::uint8_t> haystack) const {
  // A new state for each call, so what one haystack taught the prefilter does not affect the next
  // search.
  PrefilterSkipState skip;
  return searcher_.find(skip, haystack, needle_.bytes());
}

std::optional<std::size_t> Finder::find(std::string_view haystack) const {
  return find(as_bytes(haystack));
}

std::string Finder::debug() const {
  return "Finder { needle: " + needle_.debug() + ", searcher: " +
         searcher_.debug() + " }";
}

}  // namespace zk::literal::memmem
