// The Core strategy: which engine answers (seen through the engine caches a
// search makes), when a one-pass DFA is built, the slot widening rule, the backtracker's span limit held
// against the engine's own fit test, the refusal of capture regexes whose
// PikeVM slot tables would exceed the size limit, and the accounting.
#include "regex/meta/core.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/meta/strategy_choice.h"
#include "regex/meta/test_support.h"
#include "regex/meta/wrappers/backtrack.h"
#include "regex/meta/wrappers/dfa.h"
#include "regex/nfa/testing/engines.h"
#include "regex/meta/wrappers/pikevm.h"

namespace zk::regex::meta {
namespace {

using testing::hir_of;
using util::PatternID;
using util::SearchInput;
using util::SearchSpan;
using util::Slot;

using testing::Built;
using testing::core_of;

TEST(Core, NameCacheLayoutAndReset) {
  // With the dense DFA off the lazy DFA exists.
  Built b = core_of({"(a)(b)?"}, Config().set_dfa(false));
  ASSERT_TRUE(b.core);
  EXPECT_EQ(b.core->name(), "core");
  EXPECT_EQ(b.core->debug().rfind("Core { info: RegexInfo(", 0), 0u);
  Cache cache = b.core->create_cache();
  EXPECT_EQ(cache.captures.slots().size(), 6u);
  EXPECT_FALSE(cache.pikevm || cache.backtrack || cache.revhybrid);
  // The lazy DFA's caches are made up front.
  EXPECT_TRUE(cache.hybrid);
  // The one-pass cache is made with the cache: two explicit groups.
  ASSERT_TRUE(cache.onepass);
  EXPECT_EQ(cache.onepass->explicit_slots().size(), 4u);
  b.core->reset_cache(cache);
  EXPECT_TRUE(cache.pikevm);
  EXPECT_TRUE(cache.backtrack);
  ASSERT_TRUE(cache.onepass);
  EXPECT_EQ(cache.onepass->explicit_slot_len(), 4u);
}

TEST(Core, EarliestSearchesOfLongHaystacksGoToThePikeVM) {
  struct Case {
    std::size_t haystack_len;
    bool earliest;
    bool backtracker;
  };
  const Case cases[] = {{128, true, true}, {129, true, false}, {129, false, true}, {4000, false, true}};
  for (const Case& c : cases) {
    // Without a DFA the fallback engines answer every search.
    Built b = core_of({"[a-z]+z"}, Config().set_dfa(false).set_hybrid(false));
    Cache cache = b.core->create_cache();
    std::string haystack(c.haystack_len, 'a');
    haystack.back() = 'z';
    SearchInput input(haystack);
    input.set_earliest(c.earliest);
    ASSERT_TRUE(b.core->search_half(cache, input)) << c.haystack_len;
    EXPECT_EQ(cache.backtrack.has_value(), c.backtracker) << c.haystack_len << " earliest " << c.earliest;
    EXPECT_EQ(cache.pikevm.has_value(), !c.backtracker) << c.haystack_len << " earliest " << c.earliest;
  }
}

TEST(Core, SpansBeyondTheBacktrackersLimitGoToThePikeVM) {
  Built b = core_of({"\\w+!"}, Config().set_hybrid(false));
  const std::size_t max = wrappers::BoundedBacktrackerEngine::max_haystack_len_for(
      nfa::backtrack::Config::kDefaultVisitedCapacity, b.core->nfa().states_len());
  ASSERT_EQ(max, 2097152 / b.core->nfa().states_len() - 1);
  for (std::size_t len : {max, max + 1}) {
    Cache cache = b.core->create_cache();
    std::string haystack(len, 'w');
    haystack.back() = '!';
    const std::optional<util::PatternMatch> m = b.core->search(cache, SearchInput(haystack));
    ASSERT_TRUE(m) << len;
    EXPECT_EQ(m->span(), (SearchSpan{0, len})) << len;
    EXPECT_EQ(cache.backtrack.has_value(), len == max) << len;
  }
}

TEST(Core, BacktrackerLimitAgreesWithTheEnginesFitTest) {
  for (std::size_t capacity : {1u, 3u, 7u, 9u, 13u, 100u, 1001u, 4097u, 262144u}) {
    for (std::size_t states : {1u, 2u, 3u, 7u, 64u, 100u, 5000u, 3000000u}) {
      nfa::backtrack::VisitedSet visited;
      const std::string where = "capacity " + std::to_string(capacity) + " states " + std::to_string(states);
      if (!wrappers::BoundedBacktrackerEngine::fits_any_span(capacity, states)) {
        EXPECT_FALSE(visited.setup(states, 0, capacity)) << where;
        continue;
      }
      const std::size_t max = wrappers::BoundedBacktrackerEngine::max_haystack_len_for(capacity, states);
      EXPECT_EQ(max, 8 * capacity / states - 1) << where;
      EXPECT_TRUE(visited.setup(states, max, capacity)) << where;
      EXPECT_FALSE(visited.setup(states, max + 1, capacity)) << where;
    }
  }
}

TEST(Core, NoBacktrackerForTheAllKindOrWhenOff) {
  Config all;
  all.set_match_kind(util::MatchKind::All);
  Config off;
  off.set_backtrack(false);
  EXPECT_TRUE(core_of({"a+"}).core->has_backtrack());
  EXPECT_FALSE(core_of({"a+"}, all).core->has_backtrack());
  EXPECT_FALSE(core_of({"a+"}, off).core->has_backtrack());
}

TEST(Core, SlotWideningKeepsThePatternAndTheCallersSlots) {
  // Three patterns that can match empty in UTF-8 mode: the empty match
  // inside the snowman is skipped whatever the caller's slot count.
  Built b = core_of({"", "x", "y"});
  const std::string haystack = "\xE2\x98\x83y";
  for (std::size_t start : {0u, 1u, 2u}) {
    SearchInput input(haystack);
    input.set_start(start);
    Cache cache = b.core->create_cache();
    std::vector<Slot> full(6, 0);
    const std::optional<PatternID> want = b.core->search_slots_fallback(cache, input, full);
    ASSERT_TRUE(want);
    for (std::size_t n : {0u, 1u, 2u, 3u}) {
      std::vector<Slot> part(n, 0);
      Cache fresh = b.core->create_cache();
      EXPECT_EQ(b.core->search_slots_fallback(fresh, input, part), want) << "start " << start << " slots " << n;
      EXPECT_EQ(part, std::vector<Slot>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n)))
          << "start " << start << " slots " << n;
    }
  }
  const wrappers::PikeVM vm = wrappers::PikeVM::new_(b.core->info(), std::nullopt, b.core->nfa());
  nfa::pikevm::Cache cache = vm.create_cache();
  EXPECT_EQ(vm.get().search_slots(cache, SearchInput("y"), {}), PatternID::zero());
}

TEST(Core, ImplicitSlotsComeFromTheWholeMatchAndLeaveOtherPatternsAlone) {
  Built b = core_of({"a", "(b)"});
  Cache cache = b.core->create_cache();
  std::vector<Slot> slots(4, 99);
  EXPECT_EQ(b.core->search_slots(cache, SearchInput("xb"), slots), PatternID::must(1));
  EXPECT_EQ(slots, (std::vector<Slot>{99, 99, 2, 3}));
  std::vector<Slot> all(6, 99);
  EXPECT_EQ(b.core->search_slots(cache, SearchInput("xb"), all), PatternID::must(1));
  EXPECT_EQ(all[2], 2u);
  EXPECT_EQ(all[3], 3u);
  EXPECT_EQ(all[4], 2u);
  EXPECT_EQ(all[5], 3u);
}

TEST(Core, OnePassOnlyForGroupsOrUnicodeWordBoundaries) {
  struct Case {
    std::vector<std::string> patterns;
    bool onepass_option;
    bool expected;
  };
  const Case cases[] = {
      {{"ab"}, true, false},
      {{"(a)b"}, true, true},
      {{"a", "(b)"}, true, true},
      {{"\\ba"}, true, true},
      {{"(?-u:\\b)a"}, true, false},
      {{"(a)b"}, false, false},
      // Explicit groups, but not one-pass: the build is refused quietly.
      {{"(a)b|(a)c"}, true, false},
  };
  for (const Case& c : cases) {
    Config config;
    config.set_onepass(c.onepass_option);
    Built b = core_of(c.patterns, config);
    ASSERT_TRUE(b.core) << c.patterns.front();
    EXPECT_EQ(b.core->has_onepass(), c.expected) << c.patterns.front() << " onepass " << c.onepass_option;
    Cache cache = b.core->create_cache();
    EXPECT_EQ(cache.onepass.has_value(), c.expected) << c.patterns.front();
  }
}

// Anchored capture searches, and the groups of a match a DFA found, are
// resolved by the one-pass DFA: no PikeVM or backtracker cache is made.
TEST(Core, CaptureSearchesGoToTheOnePassDfa) {
  for (bool dfa_options : {false, true}) {
    Config config;
    config.set_hybrid(dfa_options).set_dfa(dfa_options);
    Built b = core_of({"(a)(b)?c"}, config);
    ASSERT_TRUE(b.core->has_onepass());
    Cache cache = b.core->create_cache();
    std::vector<Slot> slots(6, 0);
    SearchInput anchored("xabc");
    anchored.set_start(1);
    anchored.set_anchored(util::AnchoredMode::yes());
    EXPECT_EQ(b.core->search_slots(cache, anchored, slots), PatternID::must(0));
    EXPECT_EQ(slots, (std::vector<Slot>{2, 5, 2, 3, 3, 4}));
    EXPECT_FALSE(cache.pikevm || cache.backtrack) << "DFA options " << dfa_options;
    if (!b.core->has_dfa() && !b.core->has_hybrid()) continue;
    // Unanchored: a DFA finds the match, the one-pass DFA its groups.
    std::vector<Slot> found(6, 0);
    EXPECT_EQ(b.core->search_slots(cache, SearchInput("xxac"), found), PatternID::must(0));
    EXPECT_EQ(found, (std::vector<Slot>{3, 5, 3, 4, 0, 0}));
    EXPECT_FALSE(cache.pikevm || cache.backtrack);
  }
}

TEST(Core, OverlappingSearchesKeepPatternsAlreadyInTheSet) {
  Config all;
  all.set_match_kind(util::MatchKind::All);
  Built b = core_of({"a", "b", "c"}, all);
  Cache cache = b.core->create_cache();
  util::PatternSet set(3);
  set.insert(PatternID::must(1));
  b.core->which_overlapping_matches(cache, SearchInput("xxc"), set);
  EXPECT_EQ(set.debug(), "PatternSet { len: 2, capacity: 3, which: [1, 2] }");
}

TEST(Core, CaptureRegexesWhosePikeVMTablesExceedTheLimitAreRefused) {
  std::string groups;
  for (int i = 0; i < 10000; ++i) groups += "(a)";
  std::vector<const syntax::hir::Hir*> one;
  const syntax::hir::Hir many = hir_of(groups);
  one.push_back(&many);
  auto refused = Core::new_(RegexInfo(Config(), one), std::nullopt, one);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().size_limit(), std::optional<std::uint64_t>(Config::kDefaultNfaSizeLimit));
  EXPECT_EQ(refused.error().display(), "error building NFA");

  // The same regex keeping only the implicit groups, or without groups,
  // is not affected.
  Config implicit;
  implicit.set_which_captures(WhichCaptures::Implicit);
  EXPECT_TRUE(Core::new_(RegexInfo(implicit, one), std::nullopt, one).ok());
  std::string plain;
  for (int i = 0; i < 10000; ++i) plain += "(?:a)";
  const syntax::hir::Hir no_groups = hir_of(plain);
  const syntax::hir::Hir* plain_one[] = {&no_groups};
  EXPECT_TRUE(Core::new_(RegexInfo(Config(), plain_one), std::nullopt, plain_one).ok());

  // A few groups stay well within the limit.
  EXPECT_TRUE(core_of({"(\\w+)\\s+(\\w+)"}).core);
}

TEST(Core, MemoryUsageCountsTheReverseNfaOnlyWhenADfaOptionIsOn) {
  Config off;
  off.set_dfa(false).set_hybrid(false);
  Built without = core_of({"\\w+x"}, off);
  Built with = core_of({"\\w+x"});
  EXPECT_FALSE(without.core->nfarev());
  ASSERT_TRUE(with.core->nfarev());
  const std::size_t props = 2 * sizeof(syntax::hir::PropertiesI);
  EXPECT_EQ(without.core->memory_usage(), props + without.core->nfa().memory_usage());
  EXPECT_EQ(with.core->memory_usage(), props + with.core->nfa().memory_usage() + with.core->nfarev()->memory_usage());
}

TEST(Core, AcceleratedOnlyWithAFastPrefilter) {
  const Regex memmem = testing::regex_of({"(foo)"});
  EXPECT_TRUE(memmem.is_accelerated());
  const Regex none = testing::regex_of({"\\w+"});
  EXPECT_FALSE(none.is_accelerated());
  // Two-byte prefixes: a prefilter that is not fast (and, the top being a
  // repetition, neither a suffix nor an inner literal to search for instead).
  const Regex slow = testing::regex_of({"(?:[a-f]x)+"});
  const Core* core = dynamic_cast<const Core*>(&slow.strategy());
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(core->pre());
  EXPECT_FALSE(core->pre()->is_fast());
  EXPECT_FALSE(slow.is_accelerated());
}

}  // namespace
}  // namespace zk::regex::meta

namespace zk::regex::meta {
namespace {

TEST(CoreDense, BuiltForSmallNFAsOnly) {
  Built small = core_of({"(?-u)[a-z]+ing"});
  ASSERT_TRUE(small.core->has_dfa());
  EXPECT_FALSE(small.core->has_hybrid());
  // The default limit is 30 NFA states.
  Built wide = core_of({"(?-u)\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+"});
  ASSERT_GT(wide.core->nfa().states_len(), 30u);
  EXPECT_FALSE(wide.core->has_dfa());
  Config unlimited;
  unlimited.set_dfa_state_limit(std::nullopt);
  Built any = core_of({"(?-u)\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+\\s+\\w+"},
                      unlimited);
  EXPECT_TRUE(any.core->has_dfa());
  Config exact;
  exact.set_dfa_state_limit(small.core->nfa().states_len());
  EXPECT_TRUE(core_of({"(?-u)[a-z]+ing"}, exact).core->has_dfa());
  exact.set_dfa_state_limit(small.core->nfa().states_len() - 1);
  EXPECT_FALSE(core_of({"(?-u)[a-z]+ing"}, exact).core->has_dfa());
  // A size limit too small for the pair leaves it absent.
  Config tiny;
  tiny.set_dfa_size_limit(64);
  EXPECT_FALSE(core_of({"(?-u)[a-z]+ing"}, tiny).core->has_dfa());
  // Both DFAs count in the memory use.
  const wrappers::DFAEngine* engine = small.core->dfa_engine();
  EXPECT_EQ(small.core->memory_usage(), 2 * sizeof(syntax::hir::PropertiesI) + small.core->nfa().memory_usage() +
                                            small.core->nfarev()->memory_usage() + engine->memory_usage());
}

TEST(CoreDense, WholeMatchesWithoutACaptureEngine) {
  Built b = core_of({"(?-u)[a-z]+ing", "x(y)"});
  ASSERT_TRUE(b.core->has_dfa());
  Cache cache = b.core->create_cache();
  EXPECT_EQ(b.core->search(cache, SearchInput("a singing bird"))->debug(),
            "PatternMatch { pattern: PatternID(0), span: 2..9 }");
  std::vector<Slot> slots(4, 99);
  EXPECT_EQ(b.core->search_slots(cache, SearchInput("..xy"), slots), PatternID::must(1));
  EXPECT_EQ(slots, (std::vector<Slot>{99, 99, 3, 5}));
  EXPECT_TRUE(b.core->is_match(cache, SearchInput("running")));
  EXPECT_FALSE(cache.pikevm || cache.backtrack);
  // With the explicit group asked for, the capture engine runs over the match only.
  std::vector<Slot> groups(6, 0);
  EXPECT_EQ(b.core->search_slots(cache, SearchInput("..xy"), groups), PatternID::must(1));
  EXPECT_EQ(groups[4], 4u);
  EXPECT_EQ(groups[5], 5u);
}

TEST(CoreDense, AQuitByteHandsTheSearchToTheFallback) {
  Built b = core_of({"\\bfoo\\b"});
  ASSERT_TRUE(b.core->has_dfa());
  Cache cache = b.core->create_cache();
  EXPECT_EQ(b.core->search(cache, SearchInput("\xC3\xA9 foo"))->debug(),
            "PatternMatch { pattern: PatternID(0), span: 3..6 }");
  EXPECT_TRUE(cache.pikevm || cache.backtrack);
}

TEST(CoreDense, AReverseStartDroppedInsideACodePointGoesToTheFallback) {
  // The lazy empty alternative wins at every start inside the code point,
  // so the match is empty at 4; the reverse scan from 4 reaches back to 1,
  // inside the code point, where the forward retry had refused to start.
  const std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir("(?-u:[\\x80-\\xFF]{2,})??");
  ASSERT_TRUE(hir);
  const syntax::hir::Hir* one[] = {&*hir};
  auto core = Core::new_(RegexInfo(Config(), one), std::nullopt, one);
  ASSERT_TRUE(core.ok());
  ASSERT_TRUE(core.value()->has_dfa());
  Cache cache = core.value()->create_cache();
  SearchInput input("\xF0\x9F\x98\x80\r");
  input.set_span({1, 5});
  EXPECT_EQ(core.value()->search(cache, input)->debug(), "PatternMatch { pattern: PatternID(0), span: 4..4 }");
}

TEST(CoreDense, LeftmostFirstPatternSetsAfterAQuitAreThePikeVMs) {
  // The DFA reports the empty match of pattern 2 at 0, then quits on the
  // non-ASCII byte; the PikeVM starts again from the caller's set.
  Built b = core_of({"b", "[^\\n]", "\\b{end-half}"});
  ASSERT_TRUE(b.core->has_dfa());
  Cache cache = b.core->create_cache();
  util::PatternSet set(3);
  b.core->which_overlapping_matches(cache, SearchInput(" \xE2\x82\xAC"), set);
  EXPECT_EQ(set.debug(), "PatternSet { len: 2, capacity: 3, which: [1, 2] }");
}

TEST(CoreDense, AnchoredPatternSetsPassOverAMatchInsideACodePoint) {
  // Pattern 0 matches empty at 0 and again at 1, inside the code point;
  // pattern 1 ends at 4. Every engine must pass over the split match and
  // go on to pattern 1, as the PikeVM does.
  const std::vector<std::string> patterns{"(?-u:\\xF0)?", "(?-u:\\xF0\\x9F\\x98\\x80)"};
  const Config engines[] = {Config(), Config().set_dfa(false), Config().set_dfa(false).set_hybrid(false)};
  for (const Config& base : engines) {
    Config config = base;
    config.set_match_kind(util::MatchKind::All);
    std::vector<syntax::hir::Hir> hirs;
    for (const std::string& p : patterns) {
      std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir(p);
      ASSERT_TRUE(hir) << p;
      hirs.push_back(std::move(*hir));
    }
    const syntax::hir::Hir* both[] = {&hirs[0], &hirs[1]};
    auto built = Core::new_(RegexInfo(config, both), std::nullopt, both);
    ASSERT_TRUE(built.ok());
    const std::unique_ptr<Core>& core = built.value();
    Cache cache = core->create_cache();
    SearchInput input("\xF0\x9F\x98\x80");
    input.set_anchored(util::AnchoredMode::yes());
    util::PatternSet set(2);
    core->which_overlapping_matches(cache, input, set);
    EXPECT_EQ(set.debug(), "PatternSet { len: 2, capacity: 2, which: [0, 1] }")
        << "dense " << core->has_dfa() << ", lazy " << core->has_hybrid();
  }
}

}  // namespace
}  // namespace zk::regex::meta
