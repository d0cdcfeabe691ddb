// Prefilters: literal searchers that find every place a regex match can
// begin, so that an engine skips the haystack between candidates.
//
// A set of needles (the prefix literals of a regex, or one suffix, or an
// inner literal sequence) is given to `PrefilterChoice`, which picks the
// cheapest searcher that serves them: one, two or three bytes (`Memchr`,
// `Memchr2`, `Memchr3`), one substring (`Memmem`), the packed vector search
// (`Teddy`), a byte table (`ByteSet`), and an Aho-Corasick automaton
// (`AhoCorasick`) last. The handle `Prefilter` shares one chosen kind by
// atomic reference count with every engine and thread that searches with it.
//
// Every kind satisfies `PrefilterBackend`: `find` and `prefix` over a span of
// absolute haystack offsets, never reporting bytes outside the span but for
// one case: the single-byte kinds' `prefix` judges the byte at the span
// start whenever it lies inside the haystack, so an empty span inside the
// haystack can give a one-byte candidate ending one past it; `name`,
// `memory_usage`, `is_fast` and a debug form. The handle dispatches on the
// kind once per call (one candidate), never per byte. Kinds and handles are
// immutable after construction; searches allocate nothing and take no lock.
// The searchers themselves are those of literal search; the kinds only adapt
// them to spans.
#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "literal/prefilter/prefilter.h"
#include "platform/fatal.h"
#include "literal/bytesearch/bytesearch.h"
#include "literal/memmem/memmem.h"
#include "regex/syntax/hir/literal.h"
#include "regex/util/input.h"
#include "regex/util/match.h"

namespace zk::regex::meta::prefilter {

using Haystack = std::span<const std::uint8_t>;
using util::SearchSpan;

namespace detail {

// The one-byte candidate at a byte search's hit, or none when it missed.
inline std::optional<SearchSpan> one_byte_at(Haystack haystack, const std::uint8_t* hit) {
  if (hit == nullptr) return std::nullopt;
  const std::size_t at = static_cast<std::size_t>(hit - haystack.data());
  return SearchSpan{at, at + 1};
}

// The one-byte candidate at the span start when `is_needle` holds for the
// byte there. The start is checked against the haystack, not the span end:
// an empty span whose start lies inside the haystack still judges the byte
// there, and its candidate then ends one past the span.
template <class IsNeedle>
std::optional<SearchSpan> one_byte_prefix(Haystack haystack, SearchSpan span, IsNeedle is_needle) {
  if (span.start >= haystack.size() || !is_needle(haystack[span.start])) return std::nullopt;
  return SearchSpan{span.start, span.start + 1};
}

}  // namespace detail

// One needle byte.
struct Memchr {
  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const {
    if (span.start >= span.end) return std::nullopt;
    return detail::one_byte_at(haystack, literal::bytesearch::memchr_fwd(byte, haystack.data() + span.start,
                                                             haystack.data() + span.end));
  }
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const {
    return detail::one_byte_prefix(haystack, span, [&](std::uint8_t b) { return b == byte; });
  }
  std::string_view name() const { return "memchr"; }
  std::size_t memory_usage() const { return 0; }
  bool is_fast() const { return true; }
  void append_debug(std::string& out) const;

  std::uint8_t byte;
};

// Two needle bytes, in needle order.
struct Memchr2 {
  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const {
    if (span.start >= span.end) return std::nullopt;
    return detail::one_byte_at(haystack, literal::bytesearch::memchr2_fwd(byte1, byte2,
                                                              haystack.data() + span.start,
                                                              haystack.data() + span.end));
  }
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const {
    return detail::one_byte_prefix(haystack, span,
                                   [&](std::uint8_t b) { return b == byte1 || b == byte2; });
  }
  std::string_view name() const { return "memchr2"; }
  std::size_t memory_usage() const { return 0; }
  bool is_fast() const { return true; }
  void append_debug(std::string& out) const;

  std::uint8_t byte1;
  std::uint8_t byte2;
};

// Three needle bytes, in needle order.
struct Memchr3 {
  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const {
    if (span.start >= span.end) return std::nullopt;
    return detail::one_byte_at(haystack, literal::bytesearch::memchr3_fwd(byte1, byte2, byte3,
                                                              haystack.data() + span.start,
                                                              haystack.data() + span.end));
  }
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const {
    return detail::one_byte_prefix(
        haystack, span, [&](std::uint8_t b) { return b == byte1 || b == byte2 || b == byte3; });
  }
  std::string_view name() const { return "memchr3"; }
  std::size_t memory_usage() const { return 0; }
  bool is_fast() const { return true; }
  void append_debug(std::string& out) const;

  std::uint8_t byte1;
  std::uint8_t byte2;
  std::uint8_t byte3;
};

// One needle of two or more bytes, searched by a substring finder that owns
// its copy of the needle.
struct Memmem {
  // A finder over a copy of `needle`.
  static Memmem new_for(std::span<const std::uint8_t> needle);

  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const {
    const std::size_t needle_len = finder.needle_len();
    if (span.start >= span.end || span.end - span.start < needle_len) return std::nullopt;
    const std::optional<std::size_t> at =
        finder.find(haystack.subspan(span.start, span.end - span.start));
    if (!at) return std::nullopt;
    return SearchSpan{span.start + *at, span.start + *at + needle_len};
  }
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const;
  std::string_view name() const { return "memmem"; }
  std::size_t memory_usage() const { return finder.needle_len(); }
  bool is_fast() const { return true; }
  void append_debug(std::string& out) const;

  literal::memmem::Finder finder;
};

// Any of several one-byte needles, by a 256-flag table; the last resort for
// single bytes when the packed searcher cannot be built.
struct ByteSet {
  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const;
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const {
    return detail::one_byte_prefix(haystack, span, [&](std::uint8_t b) { return flags[b]; });
  }
  std::string_view name() const { return "byteset"; }
  std::size_t memory_usage() const { return 0; }
  bool is_fast() const { return false; }
  void append_debug(std::string& out) const;

  // flags[b] is true when some needle is the single byte b.
  std::array<bool, 256> flags{};
};

// Several needles by the packed vector searcher, with an anchored-only
// Aho-Corasick DFA for prefix tests. Fast only when every needle has at
// least three bytes, as shorter ones make candidates too frequent.
struct Teddy {
  // The packed searcher's leftmost-first match: its vector kernel when the
  // span holds at least its minimum length, else its Rabin-Karp search.
  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const {
    const std::optional<literal::aho_corasick::Match> found =
        inner.searcher.find_in(haystack, span.start, span.end);
    if (!found) return std::nullopt;
    if (found->end < found->start) [[unlikely]] {
      platform::fatal_internal_error("invalid match span");
    }
    return SearchSpan{static_cast<std::size_t>(found->start), static_cast<std::size_t>(found->end)};
  }
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const;
  std::string_view name() const { return "teddy"; }
  std::size_t memory_usage() const { return static_cast<std::size_t>(inner.memory_usage()); }
  bool is_fast() const { return inner.minimum_len >= 3; }
  void append_debug(std::string& out) const;

  // The packed searcher, the anchored DFA and the shortest needle's length.
  literal::prefilter::Teddy inner;
};

// Any number of needles by a leftmost-first Aho-Corasick matcher with
// anchored and unanchored starts.
struct AhoCorasick {
  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const;
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const;
  std::string_view name() const { return "aho-corasick"; }
  std::size_t memory_usage() const { return static_cast<std::size_t>(inner.memory_usage()); }
  bool is_fast() const { return false; }
  void append_debug(std::string& out) const;

  // The matcher over all needles.
  literal::prefilter::AhoCorasick inner;
};

// What every kind offers: `find` (the leftmost candidate in the span),
// `prefix` (a candidate beginning exactly at the span start), `name`,
// `memory_usage` (heap bytes held), `is_fast` (worth running ahead of a regex
// engine) and its debug form. Returned spans lie inside the span searched,
// except a single-byte kind's `prefix` over an empty span (see above).
template <class Kind>
concept PrefilterBackend = requires(const Kind& kind, Haystack haystack, SearchSpan span,
                                    std::string& out) {
  { kind.find(haystack, span) } -> std::same_as<std::optional<SearchSpan>>;
  { kind.prefix(haystack, span) } -> std::same_as<std::optional<SearchSpan>>;
  { kind.name() } -> std::same_as<std::string_view>;
  { kind.memory_usage() } -> std::same_as<std::size_t>;
  { kind.is_fast() } -> std::same_as<bool>;
  kind.append_debug(out);
};

// The chosen kind for a set of needles.
class PrefilterChoice {
 public:
  using Kind = std::variant<Memchr, Memchr2, Memchr3, Memmem, Teddy, ByteSet, AhoCorasick>;

  // The kind for the byte strings of `literals`, or none (no literals, an
  // empty one, or no searcher could be built). Exactness is not consulted.
  static std::optional<PrefilterChoice> new_from_literals(
      util::MatchKind match_kind, std::span<const syntax::hir::ExtractedLiteral> literals);
  // The same choice over plain byte strings.
  static std::optional<PrefilterChoice> new_from_byte_strings(
      util::MatchKind match_kind, std::span<const std::string_view> needles);

  explicit PrefilterChoice(Kind kind) : kind_(std::move(kind)) {}

  const Kind& kind() const { return kind_; }
  // Calls `visitor` with the chosen kind. A switch over the seven
  // alternatives, so each call site is a direct, inlinable call.
  template <class Visitor>
  decltype(auto) visit(Visitor&& visitor) const {
    static_assert(std::variant_size_v<Kind> == 7);
    switch (kind_.index()) {
      case 0: return visitor(*std::get_if<0>(&kind_));
      case 1: return visitor(*std::get_if<1>(&kind_));
      case 2: return visitor(*std::get_if<2>(&kind_));
      case 3: return visitor(*std::get_if<3>(&kind_));
      case 4: return visitor(*std::get_if<4>(&kind_));
      case 5: return visitor(*std::get_if<5>(&kind_));
      default: return visitor(*std::get_if<6>(&kind_));
    }
  }
  // The chosen kind's short name.
  std::string_view name() const;
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  Kind kind_;
};

// The shared handle of one chosen kind, held by the strategies and the
// engines. Copies share the kind; any number of threads may search with it.
class Prefilter {
 public:
  // Wraps a choice; `max_needle_len` is the longest needle it was chosen for.
  static Prefilter from_choice(PrefilterChoice choice, std::size_t max_needle_len);
  // The choice over `needles` wrapped with their longest length, or none.
  static std::optional<Prefilter> new_from_byte_strings(util::MatchKind match_kind,
                                                        std::span<const std::string_view> needles);

  // The leftmost candidate in the span.
  std::optional<SearchSpan> find(Haystack haystack, SearchSpan span) const {
    return pre_->visit([&](const auto& kind) { return kind.find(haystack, span); });
  }
  // A candidate beginning exactly at the span start.
  std::optional<SearchSpan> prefix(Haystack haystack, SearchSpan span) const {
    return pre_->visit([&](const auto& kind) { return kind.prefix(haystack, span); });
  }
  std::size_t memory_usage() const;
  // The kind's `is_fast`, asked once when the handle was made.
  bool is_fast() const { return is_fast_; }
  // The longest needle's length (0 when there were none).
  std::size_t max_needle_len() const { return max_needle_len_; }
  // The kind's short name.
  std::string_view name() const { return pre_->name(); }
  const PrefilterChoice& choice() const { return *pre_; }

  // "Prefilter { pre: <kind>, is_fast: true, max_needle_len: 2 }".
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  Prefilter(std::shared_ptr<const PrefilterChoice> pre, bool is_fast, std::size_t max_needle_len)
      : pre_(std::move(pre)), is_fast_(is_fast), max_needle_len_(max_needle_len) {}

  // Immutable; shared by every copy of the handle.
  std::shared_ptr<const PrefilterChoice> pre_;
  bool is_fast_;
  std::size_t max_needle_len_;
};

}  // namespace zk::regex::meta::prefilter
