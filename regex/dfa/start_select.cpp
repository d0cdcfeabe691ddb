// Start-state selection: the start kind from the look-around byte, the
// table index from the anchored mode.
#include "regex/dfa/start_select.h"

namespace zk::regex::dfa {

using util::AnchoredMode;
using util::MatchError;

// Picks a start state's table position in two steps: a neighbouring byte gives the start kind,
// then the anchored mode and that kind give an index. The header's `select_start_forward` and
// `select_start_reverse` chain the steps and stop at the first error. The byte comes from the
// whole haystack, so a search over a span still sees the context around it.
platform::Result<StartKind, MatchError> start_kind_forward(const util::SearchInput& input, std::size_t at,
                                                           const util::ByteSet& quitset, const StartByteMap& map) {
  // Returning here also keeps `at - 1` from wrapping.
  if (at == 0) return StartKind::Text;
  const std::uint8_t byte = input.haystack()[at - 1];
  if (!quitset.is_empty() && quitset.contains(byte)) return platform::make_err(MatchError::quit(byte, at - 1));
  return map.get(byte);
}

platform::Result<StartKind, MatchError> start_kind_reverse(const util::SearchInput& input,
                                                           const util::ByteSet& quitset, const StartByteMap& map) {
  // The span end is exclusive, so the byte at `end()` is the first one after the span.
  if (input.end() >= input.haystack().size()) return StartKind::Text;
  const std::uint8_t byte = input.haystack()[input.end()];
  if (!quitset.is_empty() && quitset.contains(byte)) return platform::make_err(MatchError::quit(byte, input.end()));
  return map.get(byte);
}

platform::Result<std::optional<std::size_t>, MatchError> start_index(StartSupport support,
                                                                     std::optional<std::size_t> pattern_len,
                                                                     AnchoredMode mode, StartKind kind) {
  const std::size_t k = static_cast<std::size_t>(kind);
  switch (mode.kind()) {
    case AnchoredMode::Kind::No:
      if (support == StartSupport::Anchored) return platform::make_err(MatchError::unsupported_anchored(mode));
      return std::optional<std::size_t>(k);
    case AnchoredMode::Kind::Yes:
      if (support == StartSupport::Unanchored) return platform::make_err(MatchError::unsupported_anchored(mode));
      return std::optional<std::size_t>(kStartKindCount + k);
    case AnchoredMode::Kind::Pattern: {
      // A missing pattern count is an error, but a pattern beyond the count is an empty result.
      // The first two groups shift the patterns by 2: pattern 1 with LineLF (3) gives 6 * 3 + 3 =
      // 21.
      if (!pattern_len) return platform::make_err(MatchError::unsupported_anchored(mode));
      const std::size_t pid = mode.pattern_id()->as_usize();
      if (pid >= *pattern_len) return std::optional<std::size_t>();
      return std::optional<std::size_t>(kStartKindCount * (pid + 2) + k);
    }
  }
  return std::optional<std::size_t>();
}

}  // namespace zk::regex::dfa
