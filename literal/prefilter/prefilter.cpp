// Construction and searches of the regex engine's multi-literal prefilter
// kinds.
#include "literal/prefilter/prefilter.h"

#include <algorithm>
#include <limits>

namespace zk::literal::prefilter {

using aho_corasick::Anchored;
using aho_corasick::AutomatonKind;
using aho_corasick::FindResult;
using aho_corasick::Input;
using aho_corasick::MatchKind;
using aho_corasick::Span;

namespace {

// The views borrow the bytes of `needles`, so the strings must outlive the result and stay
// unmodified while it is in use.
std::vector<std::string_view> views_of(const std::vector<std::string>& needles) {
  return std::vector<std::string_view>(needles.begin(), needles.end());
}

// Separates the two ways a search can come back without a match: an error ends in the fatal call
// with `message` in front, while a plain miss becomes nullopt. The pattern ID is dropped, as
// callers get just the bounds. The fatal call must not return, because value() is read right after
// it.
std::optional<Span> span_of(const FindResult& found, const char* message) {
  if (!found.ok()) {
    aho_corasick::fatal_internal_error(std::string(message) + ": " + found.error().debug());
  }
  if (!found.value()) return std::nullopt;
  return Span{found.value()->start, found.value()->end};
}

}  // namespace

namespace {

// Builds one automaton for both searches: find runs unanchored and prefix anchored, so it needs
// StartKind::Both. With one start kind missing, that search would report an error, which span_of
// turns fatal. A failed build, such as a DFA with too many states, gives none.
std::optional<AhoCorasick> build_meta_ac(MatchKind kind, std::span<const std::string_view> needles,
                                         bool ascii_case_insensitive) {
  aho_corasick::AhoCorasickBuilder builder;
  // A set of exactly kMaxNeedlesForDfa needles still gets the DFA; one more switches to the
  // contiguous NFA.
  builder.match_kind(kind)
      .prefilter(false)
      .ascii_case_insensitive(ascii_case_insensitive)
      .start_kind(aho_corasick::StartKind::Both)
      .kind(needles.size() <= kMaxNeedlesForDfa ? AutomatonKind::DFA
                                                : AutomatonKind::ContiguousNFA);
  auto built = builder.build(needles);
  if (!built.ok()) return std::nullopt;
  return AhoCorasick{std::move(built.value())};
}

}  // namespace

std::optional<AhoCorasick> build_ac_for_meta_literals(MatchKind kind,
                                                      std::span<const std::string_view> needles) {
  return build_meta_ac(kind, needles, false);
}

// Folding covers ASCII letters only, so needles that differ in the case of other characters stay
// distinct.
std::optional<AhoCorasick> build_ac_for_case_folded_meta_literals(MatchKind kind,
                                                                  std::span<const std::string_view> needles) {
  return build_meta_ac(kind, needles, true);
}

// Leftmost-first lets the earlier needle win at a shared start: with "ab" before "abcd", the
// haystack "abcd" gives 0..2, not 0..4.
std::optional<AhoCorasick> AhoCorasick::new_from_byte_strings(
    std::span<const std::string_view> needles) {
  return build_ac_for_meta_literals(MatchKind::LeftmostFirst, needles);
}

std::optional<AhoCorasick> AhoCorasick::new_from_byte_strings(
    const std::vector<std::string>& needles) {
  const std::vector<std::string_view> views = views_of(needles);
  return new_from_byte_strings(std::span<const std::string_view>(views));
}

std::optional<Span> AhoCorasick::find(std::string_view haystack, Span span) const {
  Input input(haystack);
  input.span(span.start, span.end);
  return span_of(ac.try_find(input), "AhoCorasick::try_find is not expected to fail");
}

// Anchored, so a match has to begin exactly at span.start; a needle starting later in the span is
// not reported.
std::optional<Span> AhoCorasick::prefix(std::string_view haystack, Span span) const {
  Input input(haystack);
  input.span(span.start, span.end).anchored(Anchored::Yes);
  return span_of(ac.try_find(input), "AhoCorasick::try_find is not expected to fail");
}

std::string AhoCorasick::debug() const { return "AhoCorasick { ac: " + ac.debug() + " }"; }

// Pairs two engines built from the same needles: the packed searcher serves find, the DFA serves
// prefix. Both use leftmost-first, so they prefer the same needle at a given start. If either
// cannot be built the result is none.
std::optional<Teddy> Teddy::new_from_byte_strings(std::span<const std::string_view> needles) {
  // Shortest needle length: sizes 5, 3 and 7 give 3. An empty set starts from 0, as the loop would
  // otherwise leave the maximum value in place.
  std::uint64_t minimum_len = needles.empty() ? 0 : std::numeric_limits<std::uint64_t>::max();
  for (std::string_view needle : needles) {
    minimum_len = std::min<std::uint64_t>(minimum_len, needle.size());
  }
  packed::Config config;
  config.match_kind = packed::MatchKind::LeftmostFirst;
  packed::Builder packed_builder(config);
  for (std::string_view needle : needles) packed_builder.add(needle);
  std::optional<packed::Searcher> searcher = packed_builder.build();
  // Leaving here spares the DFA build when the packed searcher refuses the set.
  if (!searcher) return std::nullopt;

  aho_corasick::dfa::Builder dfa_builder;
  // Only prefix uses this DFA, so anchored start states suffice; an unanchored search on it would
  // fail.
  dfa_builder.match_kind(MatchKind::LeftmostFirst)
      .prefilter(false)
      .dense_depth(3)
      .start_kind(aho_corasick::StartKind::Anchored)
      .byte_classes(true);
  auto dfa = dfa_builder.build(needles);
  if (!dfa.ok()) return std::nullopt;
  // Copies of the result share one immutable DFA.
  return Teddy{std::move(*searcher),
               std::make_shared<const aho_corasick::dfa::DFA>(std::move(dfa.value())),
               minimum_len};
}

std::optional<Teddy> Teddy::new_from_byte_strings(const std::vector<std::string>& needles) {
  const std::vector<std::string_view> views = views_of(needles);
  return new_from_byte_strings(std::span<const std::string_view>(views));
}

std::optional<Span> Teddy::find(std::string_view haystack, Span span) const {
  const std::optional<aho_corasick::Match> found = searcher.find_in(haystack, span.start, span.end);
  if (!found) return std::nullopt;
  // Equal bounds pass; only a reversed span is fatal.
  if (found->end < found->start) aho_corasick::fatal_internal_error("invalid match span");
  return Span{found->start, found->end};
}

std::optional<Span> Teddy::prefix(std::string_view haystack, Span span) const {
  Input input(haystack);
  input.span(span.start, span.end).anchored(Anchored::Yes);
  return span_of(aho_corasick::find_fwd_ac_dfa(*anchored_ac, input),
                 "aho-corasick DFA should never fail");
}

// Copies sharing the DFA each report its full size, so adding up their figures counts it
// repeatedly.
std::uint64_t Teddy::memory_usage() const {
  return searcher.memory_usage() + anchored_ac->memory_usage();
}

std::string Teddy::debug() const {
  std::string dump;
  anchored_ac->append_debug(dump);
  return "Teddy { searcher: " + searcher.debug() + ", anchored_ac: " + dump +
         ", minimum_len: " + std::to_string(minimum_len) + " }";
}

}  // namespace zk::literal::prefilter
