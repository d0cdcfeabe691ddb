// The lazy DFA held against the PikeVM: forward match ends, reverse match
// starts and overlapping pattern sets over random patterns and haystacks,
// for every span and anchoring, with and without `earliest` and a
// prefilter. Each DFA runs with a large cache and with caches at the
// minimum capacity under each give-up setting; the caches live across all
// searches of a case, so the small ones clear many times. An answer must be
// the PikeVM's; an error is allowed only where the configuration admits it
// (Quit with a quit set, GaveUp when the cache may give up).
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "regex/hybrid/search.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"
#include "regex/nfa/testing/requests.h"

namespace zk::regex::hybrid {
namespace {

using nfa::testing::hex;
using util::AnchoredMode;
using util::MatchError;
using util::MatchErrorKind;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;

// One way to size a cache and let it give up. `minimum` selects the smallest capacity, `clears`
// and `bytes_per_state` go into the configuration as they are, and `may_give_up` tells `allowed`
// whether a GaveUp error is acceptable. It has to be kept in step with `clears` by hand.
struct CacheSetting {
  const char* name;
  bool minimum;
  std::optional<std::size_t> clears;
  std::optional<std::size_t> bytes_per_state;
  bool may_give_up;
};

// The second row is the strictest: the cache is as small as it can be, yet clearing it must never
// cost an answer, since GaveUp counts as a failure there.
const CacheSetting kSettings[] = {
    {"large cache", false, std::nullopt, std::nullopt, false},
    {"minimum, never gives up", true, std::nullopt, std::nullopt, false},
    {"minimum, 3 clears and 10 bytes per state", true, 3, 10, true},
    {"minimum, gives up at the first clear", true, 0, std::nullopt, true},
};

// Lays the setting over `given`, which brings the match kind and the prefilter. As the function
// returns a value it cannot use a fatal assertion, so it records the failure and returns nullopt,
// on which the caller's ASSERT_TRUE stops.
std::optional<DFA> build(const nfa::thompson::NFA& nfa, const CacheSetting& setting, const Config& given) {
  Config config = given;
  config.set_unicode_word_boundary(true).set_starts_for_each_pattern(true);
  // A capacity of 1 is below the minimum for any NFA. With the check skipped the builder raises it
  // to exactly that minimum, so the test need not compute it.
  if (setting.minimum) config.set_cache_capacity(1).set_skip_cache_capacity_check(true);
  config.set_minimum_cache_clear_count(setting.clears).set_minimum_bytes_per_state(setting.bytes_per_state);
  Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) {
    ADD_FAILURE() << "build failed: " << built.error().debug();
    return std::nullopt;
  }
  return std::move(built).value();
}

// Compiles the patterns for reading backwards. Captures are left out because a reverse search
// reports only an offset.
std::optional<nfa::thompson::NFA> reverse_nfa(const std::vector<syntax::hir::Hir>& hirs, bool utf8) {
  nfa::thompson::Compiler compiler;
  nfa::thompson::Config config;
  config.set_utf8(utf8).set_reverse(true).set_which_captures(nfa::thompson::CaptureSelection::None);
  compiler.configure(config);
  auto built = compiler.build_from_hirs(hirs);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

// Gives both engines' answers one printable form, so pattern 0 ending at offset 3 reads "p0@3" and
// a missing match "none".
std::string describe(const std::optional<util::MatchEnd>& m) {
  if (!m) return "none";
  return "p" + std::to_string(m->pattern.as_usize()) + "@" + std::to_string(m->offset);
}

// Whether `error` is one the setting admits.
bool allowed(const MatchError& error, const DFA& dfa, const CacheSetting& setting) {
  switch (error.kind().type) {
    case MatchErrorKind::Type::Quit:
      // The resolved quit set is asked, not the configured one. A Unicode word boundary puts 0x80
      // to 0xFF into it, which makes Quit acceptable for such patterns, while with an empty set a
      // Quit is a failure.
      return !dfa.quitset().is_empty();
    case MatchErrorKind::Type::GaveUp:
      return setting.may_give_up;
    default:
      return false;
  }
}

// What a failure message needs to identify a search. It holds references to the patterns and the
// setting, so it must not outlive them.
struct Case {
  const std::vector<syntax::hir::Hir>& hirs;
  bool utf8;
  bool with_prefilter;
  const CacheSetting& setting;

  std::string text(const std::string& haystack, const SearchInput& input) const {
    std::string out = "patterns:";
    for (const syntax::hir::Hir& h : hirs) out += " " + syntax::hir::debug(h);
    out += utf8 ? " (UTF-8)" : " (bytes)";
    out += "\nhaystack: " + hex(haystack) + "\ninput: " + input.debug();
    out += with_prefilter ? " with prefilter, " : " without prefilter, ";
    out += setting.name;
    return out;
  }
};

// The DFAs and caches of one case under one setting.
struct Engines {
  // Each cache belongs to the DFA of the same name, because the state IDs and rows in it mean
  // something only for that automaton.
  DFA forward;
  DFA reverse;
  DFA overlapping;
  Cache forward_cache;
  Cache reverse_cache;
  Cache overlapping_cache;
};

// Runs one input through the three searches and compares each with the PikeVM. The assertions
// leave only this function, so the caller has to ask for a fatal failure after each call.
void check_input(Engines& e, const nfa::PikeVM& leftmost, const nfa::PikeVM& all, nfa::pikevm::Cache& pcache,
                 nfa::pikevm::Cache& acache, const Case& c, const std::string& haystack, const SearchInput& input) {
  const std::string where = c.text(haystack, input);
  // Only an empty match can fall inside a character, for example at offset 1 of a two-byte "é".
  // The DFA works on bytes and reports it, so for a UTF-8 NFA that can match empty its raw answers
  // need the extra step before they are comparable.
  const bool retry = e.forward.nfa().is_utf8() && e.forward.nfa().has_empty();

  // Forward: the match end (the first one with `earliest`).
  const std::optional<util::MatchEnd> want = leftmost.find_slots(pcache, input, {});
  SearchResult got = find_fwd(e.forward, e.forward_cache, input);
  // The retry starts from a match that was found, so errors and missing matches skip it. It may
  // itself fail, which is why the error check comes after it.
  if (got.ok() && got.value() && retry) got = find_fwd_utf8(e.forward, e.forward_cache, input, *got.value());
  if (!got.ok()) {
    // An admitted error ends only the forward comparison. The reverse and overlapping checks below
    // still run.
    ASSERT_TRUE(allowed(got.error(), e.forward, c.setting)) << "forward error " << got.error().debug() << "\n" << where;
  } else {
    ASSERT_EQ(describe(got.value()), describe(want)) << "forward end\n" << where;
  }

  // Reverse: from the end of the leftmost-first match, anchored, the start.
  // When the UTF-8 retry may have moved the span start, the reverse span
  // starts at the match (as the meta regex's own retry arranges).
  if (!input.earliest() && !input.anchored().pattern_id()) {
    // Two slots make the PikeVM report where the match starts as well, which the forward check did
    // not need.
    std::vector<util::Slot> slots(2, 0);
    const std::optional<util::MatchEnd> m = leftmost.find_slots(pcache, input, slots);
    if (m && slots[0] != 0) {
      // A slot holds the offset plus one, so that 0 can mean unset: a match starting at 3 is
      // stored as 4.
      const std::size_t start = slots[0] - 1;
      SearchInput backward = input.with_span({retry ? start : input.start(), m->offset});
      // Anchoring ties the backward search to the known match end. Unanchored, it could settle on
      // a match that ends earlier.
      backward.set_anchored(AnchoredMode::yes());
      // For `a+` on "baaa" the forward end is 4. The reverse search, built with the All kind,
      // passes the starts 3 and 2 and reports 1, the leftmost start.
      SearchResult rev = find_rev(e.reverse, e.reverse_cache, backward);
      if (!rev.ok()) {
        ASSERT_TRUE(allowed(rev.error(), e.reverse, c.setting)) << "reverse error " << rev.error().debug() << "\n"
                                                                << where;
      } else {
        // Finding nothing is an error here, because the PikeVM has just shown a match with this
        // end.
        ASSERT_TRUE(rev.value()) << "reverse found nothing for match " << start << ".." << m->offset << "\n" << where;
        ASSERT_EQ(rev.value()->offset, start) << "reverse start\n" << where;
      }
    }
  }

  // Overlapping: the set of patterns with a match, ends in order.
  if (!input.earliest()) {
    util::PatternSet want_set(e.overlapping.pattern_len());
    all.which_patterns_match(acache, input, want_set);
    std::set<std::size_t> expected;
    for (PatternID p : want_set.iter()) expected.insert(p.as_usize());
    // A new state for each input, as it remembers how far the search has come between calls.
    OverlappingSearchState state = OverlappingSearchState::start();
    std::set<std::size_t> seen;
    std::size_t last_end = 0;
    for (;;) {
      OverlappingResult step = find_overlapping_fwd(e.overlapping, e.overlapping_cache, input, state);
      if (step.ok() && state.current_match && retry) {
        // As the meta regex does: an anchored search steps past a match
        // inside a character, an unanchored one retries.
        if (input.anchored().is_anchored()) {
          // The match skipped here is left out of both `seen` and the order check, and the next
          // call goes on from the same state.
          if (!input.is_char_boundary(state.current_match->offset)) continue;
        } else {
          step = find_overlapping_fwd_utf8(input, state, e.overlapping, e.overlapping_cache);
        }
      }
      // Covers both calls above, since the retry replaces `step`.
      if (!step.ok()) {
        ASSERT_TRUE(allowed(step.error(), e.overlapping, c.setting))
            << "overlapping error " << step.error().debug() << "\n" << where;
        // After an admitted error `seen` may hold only part of the patterns, so the final
        // comparison would fail without cause.
        return;
      }
      if (!state.current_match) break;
      // Equal offsets are fine, since several patterns can end at the same place. Only a step
      // backwards is wrong.
      ASSERT_GE(state.current_match->offset, last_end) << "overlapping order\n" << where;
      last_end = state.current_match->offset;
      seen.insert(state.current_match->pattern.as_usize());
    }
    ASSERT_EQ(seen, expected) << "overlapping patterns\n" << where;
  }
}

// Checks one list of patterns with and without a prefilter, under each cache setting, on three
// haystacks. `every_span` chooses how `request_spans` picks the spans. Haystacks come from the
// caller's generator, so the order of the loops decides which setting sees which haystack.
void check_case(const std::vector<syntax::hir::Hir>& hirs, bool utf8, nfa::testing::RandomPatterns& random,
                bool every_span) {
  std::optional<nfa::thompson::NFA> nfa = nfa::testing::nfa_of(hirs, utf8);
  std::optional<nfa::thompson::NFA> rev = reverse_nfa(hirs, utf8);
  ASSERT_TRUE(nfa && rev);
  const nfa::PikeVM leftmost(nfa::pikevm::Config(), *nfa);
  nfa::pikevm::Config all_config;
  // Under the All kind no pattern hides another, so this second PikeVM can list every pattern that
  // matches.
  all_config.set_match_kind(MatchKind::All);
  const nfa::PikeVM all(all_config, *nfa);
  nfa::pikevm::Cache pcache = leftmost.create_cache();
  nfa::pikevm::Cache acache = all.create_cache();
  for (bool with_prefilter : {false, true}) {
    std::optional<meta::prefilter::Prefilter> pre;
    if (with_prefilter) {
      pre = nfa::testing::prefilter_of(MatchKind::LeftmostFirst, hirs);
      // Some patterns yield no prefilter, and the second pass would then only repeat the first.
      if (!pre) continue;
    }
    for (const CacheSetting& setting : kSettings) {
      Config forward_config;
      // Specialised start states are switched on together with the prefilter, so the two passes
      // cover both positions of that switch. The reverse DFA gets neither.
      forward_config.set_prefilter(pre).set_specialize_start_states(pre.has_value());
      Config reverse_config;
      reverse_config.set_match_kind(MatchKind::All);
      Config overlapping_config;
      overlapping_config.set_match_kind(MatchKind::All).set_prefilter(pre);
      std::optional<DFA> fwd = build(*nfa, setting, forward_config);
      std::optional<DFA> bwd = build(*rev, setting, reverse_config);
      std::optional<DFA> over = build(*nfa, setting, overlapping_config);
      ASSERT_TRUE(fwd && bwd && over);
      // The engines are made once per setting and kept for all haystacks, spans and modes below.
      // This reuse is what fills the small caches and forces them to clear.
      Engines e{*fwd, *bwd, *over, Cache(*fwd), Cache(*bwd), Cache(*over)};
      const Case c{hirs, utf8, with_prefilter, setting};
      for (int h = 0; h < 3; ++h) {
        const std::string haystack = random.haystack(12);
        SearchInput input(haystack);
        const std::size_t n = haystack.size();
        const std::vector<util::SearchSpan> spans = nfa::testing::request_spans(n, random, every_span);
        const std::vector<AnchoredMode> modes = nfa::testing::request_modes(hirs.size());
        for (const util::SearchSpan& span : spans) {
          input.set_span(span);
          for (const AnchoredMode& mode : modes) {
            input.set_anchored(mode);
            for (bool earliest : {false, true}) {
              input.set_earliest(earliest);
              check_input(e, leftmost, all, pcache, acache, c, haystack, input);
              // A fatal assertion in `check_input` returns only from there. Without this line the
              // loops would go on and bury the first failure under more of them.
              if (::testing::Test::HasFatalFailure()) return;
            }
          }
        }
      }
    }
  }
}

TEST(HybridDifferential, RandomPatternsAgainstThePikeVM) {
  nfa::testing::RandomPatterns random(43);
  // Every eighth case asks for every span: `i` = 0, 8, up to 296, which is 38 of the 300 cases.
  // This holds down the running time.
  for (int i = 0; i < 300; ++i) {
    std::vector<syntax::hir::Hir> hirs;
    for (std::uint32_t n = 1 + random.below(3); n > 0; --n) hirs.push_back(random.pattern(1 + random.below(3)));
    check_case(hirs, random.below(3) != 0, random, i % 8 == 0);
    if (HasFatalFailure()) return;
  }
}

TEST(HybridDifferential, ChosenPatternsAgainstThePikeVM) {
  // Chosen for the hard spots: empty matches inside repetitions, line anchors with CRLF, Unicode
  // and ASCII word boundaries, raw bytes above 0x7F, and characters of more than one byte.
  const char* const patterns[] = {
      "a", "a+", "(a*)*", "(a|)*", "(|a)+", "(?m)^a$", "(?Rm)^$", "(?Rm)a$", "\\b\\w+\\b", "(?-u:\\b\\w+\\b)",
      "\\B", "(?-u:\\B)", "\\<a", "a\\>", "\\b{start-half}", "(?s).", "(?-u)[\\x80-\\xFF]+", "[^a]*", "(é|e)+",
      "x*", "(?:)", "ab+(c)?", "(ab|ba)a", "\\bab\\b", "é+a", "(?i)ab", "\\Aa", "a\\z", "[a-c]{3}", "(?m)$"};
  nfa::testing::RandomPatterns random(9);
  for (const char* p : patterns) {
    std::optional<syntax::hir::Hir> h = nfa::testing::parse_hir(p);
    // A pattern that does not parse is a mistake in the list, so it fails the test instead of
    // being skipped.
    ASSERT_TRUE(h) << p;
    // Each pattern runs in both modes, because only the UTF-8 mode can bring in the retry for
    // empty matches.
    for (bool utf8 : {true, false}) {
      check_case({*h}, utf8, random, true);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
}  // namespace zk::regex::hybrid
