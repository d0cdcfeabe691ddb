// The stop-at forward and limited reverse scans, each row run on the dense
// and on the lazy DFA of the same pattern, which must agree: where a scan
// without a match stops, the earliest flag, the end step past the span, the
// two Quadratic cases of the limited reverse scan (a match open below the
// minimum start, and one still open at the span start), quit bytes in the
// scan and in the look-behind position, and lazy caches that give up. The
// reverse-inner wrappers are held to their build settings.
#include "regex/meta/stop_at.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/dfa/dense_search.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/hybrid/search.h"
#include "regex/meta/test_support.h"
#include "regex/meta/wrappers/reverse_dfa.h"
#include "regex/meta/wrappers/reverse_hybrid.h"

namespace zk::regex::meta {
namespace {

using util::AnchoredMode;
using util::MatchEnd;
using util::PatternID;
using util::SearchInput;
using util::SearchSpan;
using LazyDFA = regex::hybrid::DFA;
using LazyCache = regex::hybrid::Cache;

struct Engines {
  dfa::dense::DFA dense_forward;
  dfa::dense::DFA dense_reverse;
  LazyDFA lazy_forward;
  LazyDFA lazy_reverse;
};

dfa::dense::DFA dense_of(const nfa::thompson::NFA& nfa, bool reverse) {
  dfa::dense::Config config;
  config.set_match_kind(reverse ? util::MatchKind::All : util::MatchKind::LeftmostFirst)
      .set_starts_for_each_pattern(true)
      .set_unicode_word_boundary(true);
  if (reverse) config.set_starts(dfa::StartSupport::Anchored);
  dfa::dense::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) ADD_FAILURE() << "dense DFA: " << built.error().debug();
  return std::move(built).value();
}

LazyDFA lazy_of(const nfa::thompson::NFA& nfa, bool reverse, std::optional<std::size_t> capacity = std::nullopt) {
  regex::hybrid::Config config;
  config.set_match_kind(reverse ? util::MatchKind::All : util::MatchKind::LeftmostFirst)
      .set_starts_for_each_pattern(true)
      .set_unicode_word_boundary(true);
  if (capacity) {
    config.set_cache_capacity(*capacity).set_skip_cache_capacity_check(true).set_minimum_cache_clear_count(0);
  }
  regex::hybrid::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) ADD_FAILURE() << "lazy DFA: " << built.error().debug();
  return std::move(built).value();
}

Engines engines_of(const std::vector<std::string>& patterns) {
  const std::vector<syntax::hir::Hir> hirs = dfa::testing::hirs_of(patterns);
  const std::optional<nfa::thompson::NFA> forward = dfa::testing::nfa_of(hirs, false);
  const std::optional<nfa::thompson::NFA> reverse = dfa::testing::nfa_of(hirs, true);
  if (!forward || !reverse) {
    ADD_FAILURE() << "no NFA for " << patterns.front();
    std::abort();
  }
  return Engines{dense_of(*forward, false), dense_of(*reverse, true), lazy_of(*forward, false),
                 lazy_of(*reverse, true)};
}

std::string show(const StopAtResult& r) {
  if (!r.ok()) return r.error().debug();
  if (const MatchEnd* m = r.value().matched()) {
    std::string out = "match " + std::to_string(m->offset);
    if (m->pattern != PatternID::zero()) out += " (pattern " + std::to_string(m->pattern.as_usize()) + ")";
    return out;
  }
  return "stop " + std::to_string(r.value().stopped_at());
}

std::string show(const LimitedResult& r) {
  if (!r.ok()) return r.error().debug();
  if (!r.value()) return "none";
  return "start " + std::to_string(r.value()->offset);
}

struct ForwardRow {
  const char* name;
  std::vector<std::string> patterns;
  std::string haystack;
  SearchSpan span;
  AnchoredMode anchored;
  bool earliest;
  const char* expected;
};

TEST(StopAt, ForwardTable) {
  const AnchoredMode yes = AnchoredMode::yes();
  const AnchoredMode no = AnchoredMode::no();
  const ForwardRow rows[] = {
      {"the first byte leads to the dead state", {"abc"}, "xbc", {0, 3}, yes, false, "stop 0"},
      {"a later byte leads to the dead state", {"abc"}, "abxc", {0, 4}, yes, false, "stop 2"},
      {"earliest stops at the first match state", {"a+"}, "aaa", {0, 3}, yes, true, "match 1"},
      {"without earliest the match runs on", {"a+"}, "aaa", {0, 3}, yes, false, "match 3"},
      {"the span end without a match", {"abc"}, "xxab", {0, 4}, no, false, "stop 4"},
      {"the byte after the span confirms the match", {"ab"}, "abab", {0, 2}, yes, false, "match 2"},
      {"a span not at the haystack start", {"b+"}, "abbbc", {1, 5}, yes, false, "match 4"},
      {"leftmost-first stops after the preferred branch", {"ab|abcd"}, "abcd", {0, 4}, yes, false, "match 2"},
      {"unanchored, the leftmost match", {"b+"}, "aabbbcbb", {0, 8}, no, false, "match 5"},
      {"an empty span with an empty match", {"a*"}, "xa", {1, 1}, yes, false, "match 1"},
      {"an empty span without a match", {"a"}, "xa", {1, 1}, yes, false, "stop 1"},
      {"anchored on the second pattern", {"a+", "b+"}, "bbb", {0, 3}, AnchoredMode::pattern(PatternID::must(1)),
       false, "match 3 (pattern 1)"},
      // A quit byte (non-ASCII under a Unicode word boundary) in the scan,
      // after the span, and as the byte before the span.
      {"a quit byte in the scan", {"\\ba+"}, "aa\xC3\xA9", {0, 4}, yes, false, "Fail(2)"},
      {"a quit byte after the span", {"\\ba+"}, "aa\xC3\xA9", {0, 2}, yes, false, "Fail(2)"},
      {"a quit byte before the span", {"\\bfoo"}, "\xC3\xA9" "foo", {2, 5}, yes, false, "Fail(1)"},
  };
  for (const ForwardRow& row : rows) {
    const Engines e = engines_of(row.patterns);
    SearchInput input(row.haystack);
    input.set_span(row.span);
    input.set_anchored(row.anchored);
    input.set_earliest(row.earliest);
    EXPECT_EQ(show(dense::find_fwd_stop_at(e.dense_forward, input)), row.expected) << "dense: " << row.name;
    LazyCache cache(e.lazy_forward);
    EXPECT_EQ(show(hybrid::find_fwd_stop_at(e.lazy_forward, cache, input)), row.expected) << "lazy: " << row.name;
  }
}

// A state entered on one of its own accelerator bytes: after `a` the scan
// sits in the state of `[^a]*`, whose only way out is `a`. Reading that
// first `a` again would end the match at 1 instead of 2.
TEST(StopAt, AcceleratedStateEnteredOnItsOwnNeedle) {
  const Engines e = engines_of({"a(?-u:[^a])*a"});
  SearchInput probe("a");
  probe.set_anchored(AnchoredMode::yes());
  auto start = e.dense_forward.start_state_forward(probe);
  ASSERT_TRUE(start.ok());
  const util::StateID inside = e.dense_forward.next_state(start.value(), 'a');
  ASSERT_TRUE(e.dense_forward.is_accel_state(inside)) << "the state after `a` should be accelerated";
  ASSERT_EQ(e.dense_forward.accelerator(inside).size(), 1u);
  EXPECT_EQ(e.dense_forward.accelerator(inside)[0], 'a');

  const struct {
    std::string haystack;
    const char* expected;
  } rows[] = {{"aa", "match 2"}, {"aab", "match 2"}, {"abbbac", "match 5"}, {"abbb", "stop 4"}};
  for (const auto& row : rows) {
    SearchInput input(row.haystack);
    input.set_anchored(AnchoredMode::yes());
    EXPECT_EQ(show(dense::find_fwd_stop_at(e.dense_forward, input)), row.expected) << row.haystack;
    LazyCache cache(e.lazy_forward);
    EXPECT_EQ(show(hybrid::find_fwd_stop_at(e.lazy_forward, cache, input)), row.expected) << row.haystack;
  }
}

struct ReverseRow {
  const char* name;
  std::string pattern;
  std::string haystack;
  SearchSpan span;
  std::size_t min_start;
  const char* expected;
};

TEST(RevLimited, Table) {
  const ReverseRow rows[] = {
      {"the byte before the span confirms the start", "[a-z]+", "12abc", {2, 5}, 2, "start 2"},
      {"the end of input confirms the start", "[a-z]+", "abc", {0, 3}, 0, "start 0"},
      {"the dead state ends the scan", "[a-z]+", "ab1cd", {0, 5}, 0, "start 3"},
      {"no match at all", "abc", "xyz", {0, 3}, 0, "none"},
      {"a match settled inside the span", "c|abc", "zbc", {0, 3}, 0, "start 2"},
      {"a match still open at the span start", "c|abc", "zbc", {1, 3}, 1, "Quadratic"},
      {"a match that would continue below the minimum", "c|abc", "zbc", {0, 3}, 1, "Quadratic"},
      {"the dead state above the minimum", "[a-z]+", "ab1cd", {0, 5}, 1, "start 3"},
      // Matches show one byte late: settling a start at the minimum would
      // read the byte below it.
      {"a match starting at the minimum", "[a-z]+", "1ab", {0, 3}, 1, "Quadratic"},
      {"an empty span with a match", "[a-z]*", "ab", {2, 2}, 2, "start 2"},
      {"an empty span without a match", "[a-z]", "ab", {1, 1}, 1, "none"},
      // Quit bytes: the byte at the span end picks the start state, the byte
      // before the span is read by the end step; a byte below the minimum
      // is never read.
      {"a quit byte as the start state's look-behind", "\\ba", "a\xC3\xA9", {0, 1}, 0, "Fail(1)"},
      {"a quit byte before the span", "\\ba", "\xC3" "a", {1, 2}, 1, "Fail(0)"},
      {"a quit byte in the scan", "c|abc|\\bq", "\xFF" "bc", {0, 3}, 0, "Fail(0)"},
      {"a quit byte below the minimum is not read", "c|abc|\\bq", "\xFF" "bc", {0, 3}, 1, "Quadratic"},
  };
  for (const ReverseRow& row : rows) {
    const Engines e = engines_of({row.pattern});
    SearchInput input(row.haystack);
    input.set_span(row.span);
    input.set_anchored(AnchoredMode::yes());
    EXPECT_EQ(show(dense::find_rev_limited(e.dense_reverse, input, row.min_start)), row.expected)
        << "dense: " << row.name;
    LazyCache cache(e.lazy_reverse);
    EXPECT_EQ(show(hybrid::find_rev_limited(e.lazy_reverse, cache, input, row.min_start)), row.expected)
        << "lazy: " << row.name;
  }
}

// With a minimum start at the span start the limited scan agrees with the
// ordinary anchored reverse scan, except where a match is still open there.
TEST(RevLimited, AgreesWithTheOrdinaryReverseScan) {
  const char* patterns[] = {"[a-z]+", "ab|b", "(?:ab)+", "x*", "b[a-z]*c"};
  const std::string haystack = "zabcbabxcab";
  for (const char* pattern : patterns) {
    const Engines e = engines_of({pattern});
    for (std::size_t start = 0; start <= haystack.size(); ++start) {
      for (std::size_t end = start; end <= haystack.size(); ++end) {
        SearchInput input(haystack);
        input.set_span({start, end});
        input.set_anchored(AnchoredMode::yes());
        auto ordinary = dfa::dense::find_rev(e.dense_reverse, input);
        ASSERT_TRUE(ordinary.ok());
        const LimitedResult limited = dense::find_rev_limited(e.dense_reverse, input, start);
        const std::string where = std::string(pattern) + " over " + std::to_string(start) + ".." + std::to_string(end);
        if (!limited.ok()) {
          EXPECT_EQ(limited.error(), RetryError::quadratic()) << where;
          ASSERT_TRUE(ordinary.value()) << where;
          EXPECT_GT(ordinary.value()->offset, start) << where;
        } else {
          EXPECT_EQ(limited.value(), ordinary.value()) << where;
        }
        LazyCache cache(e.lazy_reverse);
        EXPECT_EQ(show(hybrid::find_rev_limited(e.lazy_reverse, cache, input, start)), show(limited)) << where;
      }
    }
  }
}

// A lazy DFA at its minimum capacity that may not clear its cache gives up
// in the middle of either scan, at the offset the ordinary scan gives up.
TEST(StopAt, LazyCacheGivesUp) {
  std::string haystack;
  for (int i = 0; i < 4000; ++i) haystack += "abc"[(i * 7 + i / 3) % 3];

  // A letter ten bytes back: many forward states.
  const std::vector<syntax::hir::Hir> forward_hirs = dfa::testing::hirs_of({"(?-u)[a-c]*[a-c][a-c]{10}z"});
  const LazyDFA forward = lazy_of(*dfa::testing::nfa_of(forward_hirs, false), false, 1);
  SearchInput input(haystack);
  input.set_anchored(AnchoredMode::yes());
  LazyCache forward_cache(forward);
  const StopAtResult stopped = hybrid::find_fwd_stop_at(forward, forward_cache, input);
  ASSERT_FALSE(stopped.ok()) << show(stopped);
  LazyCache ordinary_cache(forward);
  auto ordinary = regex::hybrid::find_fwd(forward, ordinary_cache, input);
  ASSERT_FALSE(ordinary.ok());
  EXPECT_EQ(stopped.error(), RetryError::fail(ordinary.error().kind().offset));
  EXPECT_LT(stopped.error().offset(), haystack.size());

  // Reversed, the same shape: many reverse states.
  const std::vector<syntax::hir::Hir> reverse_hirs = dfa::testing::hirs_of({"(?-u)[a-c]{10}a[a-c]*"});
  const LazyDFA reverse = lazy_of(*dfa::testing::nfa_of(reverse_hirs, true), true, 1);
  LazyCache reverse_cache(reverse);
  const LimitedResult limited = hybrid::find_rev_limited(reverse, reverse_cache, input, 0);
  ASSERT_FALSE(limited.ok()) << show(limited);
  LazyCache ordinary_reverse_cache(reverse);
  auto ordinary_reverse = regex::hybrid::find_rev(reverse, ordinary_reverse_cache, input);
  ASSERT_FALSE(ordinary_reverse.ok());
  EXPECT_EQ(limited.error(), RetryError::fail(ordinary_reverse.error().kind().offset));
  EXPECT_GT(limited.error().offset(), 0u);
}

TEST(StopAtOutcome, Debug) {
  EXPECT_EQ(StopAtOutcome::stopped_at(7).debug(), "StoppedAt(7)");
  EXPECT_EQ(StopAtOutcome::matched(MatchEnd{PatternID::zero(), 3}).debug(),
            "Matched(MatchEnd { pattern: PatternID(0), offset: 3 })");
  EXPECT_EQ(StopAtOutcome::matched(MatchEnd{PatternID::zero(), 3}).stopped_at(), 3u);
}

// The reverse-inner wrappers: built only when their options allow, over the
// NFA they are given, with their own settings.
TEST(ReverseWrappers, BuildSettings) {
  const syntax::hir::Hir hir = testing::hir_of("[a-z]+@");
  const syntax::hir::Hir* hirs[] = {&hir};
  const std::vector<syntax::hir::Hir> copies = dfa::testing::hirs_of({"[a-z]+@"});
  const nfa::thompson::NFA reverse = *dfa::testing::nfa_of(copies, true);

  const RegexInfo defaults(Config(), hirs);
  const wrappers::ReverseDFA dense = wrappers::ReverseDFA::new_(defaults, reverse);
  ASSERT_TRUE(dense.is_some());
  const dfa::dense::DFA& table = dense.engine()->reverse();
  EXPECT_EQ(table.start_kind(), dfa::StartSupport::Anchored);
  EXPECT_FALSE(table.start_pattern_len().has_value());
  EXPECT_FALSE(table.special().accels());
  EXPECT_FALSE(table.get_prefilter().has_value());
  std::string text;
  dense.append_debug(text);
  EXPECT_EQ(text, "ReverseDFA(Some(ReverseDFAEngine(" + std::to_string(table.state_len()) + " states)))");
  EXPECT_GT(dense.engine()->memory_usage(), 0u);

  const wrappers::ReverseHybrid lazy = wrappers::ReverseHybrid::new_(defaults, reverse);
  ASSERT_TRUE(lazy.is_some());
  EXPECT_EQ(lazy.engine()->reverse().config().get_match_kind(), util::MatchKind::All);
  EXPECT_FALSE(lazy.engine()->reverse().config().get_starts_for_each_pattern());
  EXPECT_FALSE(lazy.engine()->reverse().config().get_prefilter().has_value());
  EXPECT_EQ(lazy.engine()->reverse().cache_capacity(), 2u * 1024 * 1024);

  // The limited scans behind both give the match start.
  SearchInput input("xy ab@");
  input.set_anchored(AnchoredMode::yes());
  EXPECT_EQ(show(dense.engine()->try_search_half_rev_limited(input, 0)), "start 3");
  std::optional<wrappers::ReverseHybridCache> cache = lazy.create_cache();
  ASSERT_TRUE(cache);
  EXPECT_EQ(show(lazy.engine()->try_search_half_rev_limited(*cache, input, 0)), "start 3");
  lazy.reset_cache(*cache);
  EXPECT_EQ(show(lazy.engine()->try_search_half_rev_limited(*cache, input, 4)), "Quadratic");

  // Options that leave them absent.
  const RegexInfo no_dfa(Config().set_dfa(false).set_hybrid(false), hirs);
  EXPECT_FALSE(wrappers::ReverseDFA::new_(no_dfa, reverse).is_some());
  EXPECT_FALSE(wrappers::ReverseHybrid::new_(no_dfa, reverse).is_some());
  EXPECT_FALSE(wrappers::ReverseHybrid::new_(no_dfa, reverse).create_cache());
  const RegexInfo few_states(Config().set_dfa_state_limit(reverse.states_len() - 1), hirs);
  EXPECT_FALSE(wrappers::ReverseDFA::new_(few_states, reverse).is_some());
  const RegexInfo enough_states(Config().set_dfa_state_limit(reverse.states_len()), hirs);
  EXPECT_TRUE(wrappers::ReverseDFA::new_(enough_states, reverse).is_some());
  const RegexInfo tiny_cache(Config().set_hybrid_cache_capacity(16), hirs);
  EXPECT_FALSE(wrappers::ReverseHybrid::new_(tiny_cache, reverse).is_some());
  text.clear();
  wrappers::ReverseHybrid::new_(tiny_cache, reverse).append_debug(text);
  EXPECT_EQ(text, "ReverseHybrid(None)");
  text.clear();
  wrappers::ReverseDFA().append_debug(text);
  EXPECT_EQ(text, "ReverseDFA(None)");
}

// The reverse dense DFA is built within half of `dfa_size_limit`: for every
// limit, the wrapper builds exactly when a DFA of its settings builds within
// half of it.
TEST(ReverseWrappers, HalfOfTheSizeLimit) {
  const syntax::hir::Hir hir = testing::hir_of("[a-z]{3}[0-9]");
  const syntax::hir::Hir* hirs[] = {&hir};
  const nfa::thompson::NFA reverse = *dfa::testing::nfa_of(dfa::testing::hirs_of({"[a-z]{3}[0-9]"}), true);
  const auto direct = [&](std::size_t limit) {
    dfa::dense::Config config;
    config.set_match_kind(util::MatchKind::All)
        .set_accelerate(false)
        .set_starts(dfa::StartSupport::Anchored)
        .set_unicode_word_boundary(true)
        .set_determinize_size_limit(limit)
        .set_dfa_size_limit(limit);
    dfa::dense::Builder builder;
    builder.configure(config);
    return builder.build_from_nfa(reverse).ok();
  };
  bool built = false;
  bool refused = false;
  for (std::size_t limit = 0; limit <= 40000; limit += 250) {
    const bool wrapped =
        wrappers::ReverseDFA::new_(RegexInfo(Config().set_dfa_size_limit(limit), hirs), reverse).is_some();
    EXPECT_EQ(wrapped, direct(limit / 2)) << "dfa_size_limit " << limit;
    (wrapped ? built : refused) = true;
  }
  EXPECT_TRUE(built && refused) << "the limits tried should both build and refuse the DFA";
}

}  // namespace
}  // namespace zk::regex::meta
