// The dense DFA held against the lazy DFA: both determinise the same NFA
// over the same state keys, one ahead of time and one during the search,
// so over random patterns, haystacks, spans, anchored modes and line
// terminators their forward ends, reverse starts and All-kind pattern sets
// must be the same. Quit errors must arise for both alike.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/hybrid/cache.h"
#include "regex/hybrid/dfa.h"
#include "regex/hybrid/search.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"

namespace zk::regex {
namespace {

using util::AnchoredMode;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;

// Both engines' results become text so that one ASSERT_EQ compares them. An error of whatever kind
// turns into "quit", and a match of pattern 1 ending at offset 4 turns into "p1 at 4". Search
// errors are therefore compared only by their presence.
std::string show(const platform::Result<std::optional<util::MatchEnd>, util::MatchError>& r) {
  if (!r.ok()) return "quit";
  if (!r.value()) return "none";
  return "p" + std::to_string(r.value()->pattern.as_usize()) + " at " + std::to_string(r.value()->offset);
}

// A failed build, for instance one over the size limit of 1 MiB set below, gives nullopt, and the
// test then skips the round instead of failing.
std::optional<dfa::dense::DFA> dense_of(const nfa::thompson::NFA& nfa, MatchKind kind, dfa::StartSupport starts) {
  dfa::dense::Config config;
  // These options must agree with those in `lazy_of`. Per-pattern starts are needed because the
  // test anchors searches to single patterns, and the Unicode word boundary option decides which
  // bytes quit, so a difference there would make one engine fail where the other answers.
  config.set_match_kind(kind).set_starts(starts).set_starts_for_each_pattern(true).set_unicode_word_boundary(true)
      .set_dfa_size_limit(std::size_t{1} << 20);
  dfa::dense::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// The lazy counterpart of `dense_of`, with the same match kind, per-pattern starts and word
// boundary handling. The cache gets 4 MiB, and a capacity below the minimum for the NFA would come
// back as nullopt like other build errors.
std::optional<hybrid::DFA> lazy_of(const nfa::thompson::NFA& nfa, MatchKind kind) {
  hybrid::Config config;
  config.set_match_kind(kind).set_starts_for_each_pattern(true).set_unicode_word_boundary(true)
      .set_cache_capacity(std::size_t{1} << 22);
  hybrid::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

TEST(DenseAgainstLazy, RandomPatterns) {
  // The fixed seed keeps the sequence of patterns and haystacks the same from run to run, so a
  // failing round can be reproduced.
  nfa::testing::RandomPatterns random(0x44a7);
  std::size_t compared = 0;
  for (int round = 0; round < 200; ++round) {
    std::vector<syntax::hir::Hir> hirs;
    for (std::uint32_t i = 1 + random.below(3); i > 0; --i) hirs.push_back(random.pattern(3));
    const bool utf8 = random.below(3) != 0;
    // One round in four takes the letter 'a' as its line terminator, which tests that both engines
    // take the terminator from the NFA and not from a fixed newline.
    const std::uint8_t terminator = random.below(4) == 0 ? 'a' : '\n';
    std::optional<nfa::thompson::NFA> forward = dfa::testing::nfa_of(hirs, false, terminator, utf8);
    std::optional<nfa::thompson::NFA> reverse = dfa::testing::nfa_of(hirs, true, terminator, utf8);
    if (!forward || !reverse) continue;
    std::optional<dfa::dense::DFA> dense_fwd = dense_of(*forward, MatchKind::LeftmostFirst, dfa::StartSupport::Both);
    // The reverse automata are built with the All kind so that a backward search runs on to the
    // farthest start instead of stopping at the one that pattern priority prefers.
    std::optional<dfa::dense::DFA> dense_rev = dense_of(*reverse, MatchKind::All, dfa::StartSupport::Both);
    std::optional<dfa::dense::DFA> dense_all = dense_of(*forward, MatchKind::All, dfa::StartSupport::Both);
    std::optional<hybrid::DFA> lazy_fwd = lazy_of(*forward, MatchKind::LeftmostFirst);
    std::optional<hybrid::DFA> lazy_rev = lazy_of(*reverse, MatchKind::All);
    std::optional<hybrid::DFA> lazy_all = lazy_of(*forward, MatchKind::All);
    // One missing automaton drops the whole round, since each comparison needs a pair. The count
    // checked at the end keeps such skips from emptying the test.
    if (!dense_fwd || !dense_rev || !dense_all || !lazy_fwd || !lazy_rev || !lazy_all) continue;
    // The caches outlive the loops below, so later searches of a round also run through states
    // that earlier haystacks, spans and modes have put there.
    hybrid::Cache fwd_cache(*lazy_fwd);
    hybrid::Cache rev_cache(*lazy_rev);
    hybrid::Cache all_cache(*lazy_all);
    std::string where = "\npatterns:";
    for (const syntax::hir::Hir& h : hirs) where += " " + syntax::hir::debug(h);
    where += utf8 ? " (UTF-8)" : " (bytes)";
    where += " terminator " + std::to_string(terminator);
    for (int h = 0; h < 3; ++h) {
      const std::string haystack = random.haystack(10);
      // The two loops visit each span, empty ones included. A haystack of 10 bytes has 11 * 12 / 2
      // = 66 of them.
      for (std::size_t start = 0; start <= haystack.size(); ++start) {
        for (std::size_t end = start; end <= haystack.size(); ++end) {
          // Mode 0 keeps the input's default, mode 1 is anchored for all patterns, and from 2 on
          // the mode names pattern `mode - 2`. The bound goes one too far on purpose: with two
          // patterns the modes are 0 to 4, and mode 4 asks for pattern 2, which does not exist.
          // Both engines must agree on that as well.
          for (std::size_t mode = 0; mode < hirs.size() + 3; ++mode) {
            SearchInput input(haystack);
            input.set_span({start, end});
            if (mode == 1) input.set_anchored(AnchoredMode::yes());
            if (mode >= 2) input.set_anchored(AnchoredMode::pattern(PatternID::new_unchecked(mode - 2)));
            input.set_earliest(random.below(4) == 0);
            const std::string at = where + "\nhaystack: " + nfa::testing::hex(haystack) + "\ninput: " + input.debug();
            ASSERT_EQ(show(dfa::dense::find_fwd(*dense_fwd, input)), show(hybrid::find_fwd(*lazy_fwd, fwd_cache, input)))
                << "forward" << at;
            ASSERT_EQ(show(dfa::dense::find_rev(*dense_rev, input)), show(hybrid::find_rev(*lazy_rev, rev_cache, input)))
                << "reverse" << at;
            util::PatternSet dense_set(hirs.size());
            const bool dense_ok = dense_all->which_overlapping_matches(input, dense_set).ok();
            // The state carries the position of the overlapping search from one call to the next,
            // so each input needs a new one.
            dfa::OverlappingSearchState state;
            util::PatternSet lazy_set(hirs.size());
            bool lazy_ok = true;
            while (true) {
              if (!hybrid::find_overlapping_fwd(*lazy_all, all_cache, input, state).ok()) {
                lazy_ok = false;
                break;
              }
              if (!state.current_match) break;
              lazy_set.insert(state.current_match->pattern);
              // Stopping here affects the error comparison too: another call could run into a quit
              // byte and set `lazy_ok` to false although the answer was already settled.
              if (input.earliest() || lazy_set.is_full()) break;
            }
            ASSERT_EQ(dense_ok, lazy_ok) << "overlapping quit" << at;
            // Without the UTF-8 retry (applied by the callers) both report raw matches.
            if (dense_ok && !(forward->is_utf8() && forward->has_empty())) {
              ASSERT_EQ(dense_set.debug(), lazy_set.debug()) << "overlapping" << at;
            }
            ++compared;
          }
        }
      }
    }
  }
  // Rounds can be skipped above, so this floor makes the test fail if too few inputs were really
  // compared.
  EXPECT_GT(compared, 50000u);
}

}  // namespace
}  // namespace zk::regex
