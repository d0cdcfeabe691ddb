// Substring search: the leftmost occurrence of one needle in a haystack.
//
// A finder picks its method once, when it is built, from the needle's length
// and the processor's vector support:
//   - an empty needle matches at offset 0 (`Empty`);
//   - one byte is found by the byte search (`OneByte`);
//   - 2 to 32 bytes use the packed-pair vector search over the needle's two
//     rarest bytes, with 32-byte vectors where AVX2 is available and the
//     haystack is long enough, else 16-byte ones (`Avx2PackedPair`,
//     `Sse2PackedPair`);
//   - 33 bytes or more use the two-way search, guided by a packed-pair
//     prefilter (`TwoWayWithPrefilter`).
// Haystacks too short for the 16-byte packed-pair search (its min_haystack,
// under 48 bytes, since those needles have at most 32) are searched by
// Rabin-Karp. The vector and two-way searches run in time linear in the
// haystack.
//
// A finder is immutable once built and may be shared by any number of
// threads; a search keeps its only mutable state (the prefilter's skip
// state) on the caller's stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "literal/memmem/packedpair.h"
#include "literal/memmem/prefilter.h"
#include "literal/memmem/rabinkarp.h"
#include "literal/memmem/twoway.h"

namespace zk::literal::memmem {

// A byte string that is either Borrowed (a view of the caller's bytes, which
// must outlive it) or Owned (a private heap copy). Copying an owned string
// copies its bytes; moving it keeps them where they are.
class CowBytes {
 public:
  CowBytes() = default;
  static CowBytes borrowed(std::span<const std::uint8_t> bytes);
  static CowBytes owned(std::span<const std::uint8_t> bytes);

  CowBytes(const CowBytes& other);
  CowBytes& operator=(const CowBytes& other);
  CowBytes(CowBytes&&) noexcept = default;
  CowBytes& operator=(CowBytes&&) noexcept = default;
  ~CowBytes() = default;

  bool is_owned() const { return is_owned_; }
  std::span<const std::uint8_t> bytes() const { return view_; }
  // An owned copy of these bytes (this string itself when already owned).
  CowBytes into_owned() &&;

  // "CowBytes(Borrowed([1, 2]))" or "CowBytes(Owned([1, 2]))".
  std::string debug() const;

 private:
  std::span<const std::uint8_t> view_;
  std::unique_ptr<std::uint8_t[]> storage_;
  bool is_owned_ = false;
};

// The data of each searcher kind; the searcher runs the method of its kind.
namespace searcher_kind {
struct Empty {};
struct OneByte {
  std::uint8_t byte;
};
struct Sse2PackedPair {
  packedpair::Finder pair16;
};
struct Avx2PackedPair {
  packedpair::Finder pair16;
  packedpair::Finder pair32;
};
struct TwoWayWithPrefilter {
  twoway::Finder two_way;
  SubstringPrefilter prefilter;
};
}  // namespace searcher_kind

using SearcherKind =
    std::variant<searcher_kind::Empty, searcher_kind::OneByte, searcher_kind::Sse2PackedPair,
                 searcher_kind::Avx2PackedPair, searcher_kind::TwoWayWithPrefilter>;

// The search method chosen for one needle. It does not hold the needle:
// every search is given the bytes it was built from. Immutable after
// building; shared by all threads.
class Searcher {
 public:
  // The searcher for `needle` (any length, the empty one included), with
  // 32-byte vectors when the processor has AVX2. Never fails.
  static Searcher new_for_regex(std::span<const std::uint8_t> needle);

  // The searcher for `needle` with (`avx2` true) or without 32-byte vectors.
  // Searching with AVX2 on a processor without it is the caller's fault.
  Searcher(std::span<const std::uint8_t> needle, bool avx2);

  // The offset of the leftmost occurrence of `needle` in `haystack`, or
  // none; `skip` is fresh for each search.
  std::optional<std::size_t> find(PrefilterSkipState& skip, std::span<const std::uint8_t> haystack,
                                  std::span<const std::uint8_t> needle) const;

  const SearcherKind& kind() const { return kind_; }
  const rabinkarp::Finder& rabinkarp() const { return rabinkarp_; }

  // "Searcher { call: <searcher function>, kind: <searcher kind union>,
  // rabinkarp: Finder { hash: Hash(H), hash_2pow: P } }".
  std::string debug() const;

 private:
  rabinkarp::Finder rabinkarp_;
  SearcherKind kind_;
};

// A substring finder for one needle.
class Finder {
 public:
  // A finder that borrows `needle`, which must outlive it until
  // into_owned() is called. Never fails.
  explicit Finder(std::span<const std::uint8_t> needle);
  explicit Finder(std::string_view needle);
  // A finder with an explicit choice of vector width (see Searcher).
  Finder(std::span<const std::uint8_t> needle, bool avx2);

  // The same finder owning a private copy of its needle.
  Finder into_owned() &&;

  // The offset of the leftmost occurrence of the needle in `haystack`, or
  // none. An empty needle matches at 0 of any haystack, the empty one
  // included; a haystack shorter than the needle gives none.
  std::optional<std::size_t> find(std::span<const std::uint8_t> haystack) const;
  std::optional<std::size_t> find(std::string_view haystack) const;

  std::span<const std::uint8_t> needle() const { return needle_.bytes(); }
  std::size_t needle_len() const { return needle_.bytes().size(); }
  bool owns_needle() const { return needle_.is_owned(); }
  const Searcher& searcher() const { return searcher_; }

  // "Finder { needle: CowBytes(...), searcher: Searcher { ... } }".
  std::string debug() const;

 private:
  Finder(CowBytes needle, Searcher searcher);

  CowBytes needle_;
  Searcher searcher_;
};

}  // namespace zk::literal::memmem
