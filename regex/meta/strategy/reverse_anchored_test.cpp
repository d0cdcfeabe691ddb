// The reverse-anchored strategy: its conditions, the mapping of the reverse
// scan onto the four searches (the span end as the match end, the implicit
// slots filled without a capture engine, groups resolved anchored on the
// match found), anchored requests handed to the Core, and fallbacks when the
// reverse DFA quits or gives up. A differential test holds every answer to
// the Core's and to the PikeVM's alone over random end-anchored patterns,
// every span and every anchored mode, with small lazy caches too.
#include "regex/meta/strategy/reverse_anchored.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/hybrid/search.h"
#include "regex/meta/differential.h"
#include "regex/meta/test_support.h"

namespace zk::regex::meta::strategy {
namespace {

using util::AnchoredMode;
using util::MatchEnd;
using util::PatternID;
using util::PatternMatch;
using util::SearchInput;
using util::SearchSpan;
using util::Slot;

using testing::Built;
using testing::core_of;

// The strategy over a Core of `patterns`, or null when it refuses.
std::unique_ptr<ReverseAnchored> reverse_of(const std::vector<std::string>& patterns, const Config& config) {
  // Null comes back in two cases: no Core could be had for the patterns, or the strategy declined
  // it. The differential test skips both alike.
  Built b = core_of(patterns, config);
  if (!b.core) return nullptr;
  auto made = ReverseAnchored::new_(std::move(b.core));
  if (!made.ok()) {
    // EXPECT is used because ASSERT would need a function returning void. The error value owns the
    // Core, which dies here with `made`.
    EXPECT_NE(made.error(), nullptr) << "a refusal gives the Core back";
    return nullptr;
  }
  // The unique_ptr inside the result cannot be copied, so the result is moved before its value is
  // taken.
  return std::move(made).value();
}

TEST(ReverseAnchored, Conditions) {
  // One DFA kind is enough for the reverse scan: the rows that switch off a single kind are still
  // accepted, and this config, with both off, is refused.
  const Config none = Config().set_dfa(false).set_hybrid(false);
  struct Row {
    std::vector<std::string> patterns;
    Config config;
    bool accepted;
  };
  // Acceptance needs an end anchor on every pattern and every branch, so `[a-z]+\z|x` and the pair
  // `a\z`, `b` are refused. A start anchor refuses the set only when all patterns have it:
  // `\A[a-z]+\z` alone is declined, while `\Aa\z` beside `b\z` is taken. With `(?m)`, `$` also
  // matches before a newline and no longer pins the match end.
  const Row rows[] = {
      {{"[a-z]+\\z"}, Config(), true},
      {{"[a-z]+\\z"}, Config().set_dfa(false), true},
      {{"[a-z]+\\z"}, Config().set_hybrid(false), true},
      {{"[a-z]+\\z"}, none, false},
      {{"[a-z]+\\z"}, Config().set_autopre(false), true},
      {{"[a-z]+\\z"}, Config().set_match_kind(util::MatchKind::All), true},
      {{"\\A[a-z]+\\z"}, Config(), false},
      {{"[a-z]+\\z|x"}, Config(), false},
      {{"a\\z", "b"}, Config(), false},
      {{"a\\z", "b\\z"}, Config(), true},
      {{"\\Aa\\z", "b\\z"}, Config(), true},
      {{"(?m)[a-z]+$"}, Config(), false},
  };
  for (const Row& row : rows) {
    Built b = core_of(row.patterns, row.config);
    ASSERT_TRUE(b.core);
    // The address is read before the move, which leaves `b.core` null. It serves for comparison
    // alone and is not dereferenced afterwards.
    const Core* before = b.core.get();
    auto made = ReverseAnchored::new_(std::move(b.core));
    EXPECT_EQ(made.ok(), row.accepted) << row.patterns.front();
    if (!made.ok()) {
      EXPECT_EQ(made.error().get(), before) << "the same Core comes back: " << row.patterns.front();
    }
  }
}

TEST(ReverseAnchored, NameDebugAndCoreOperations) {
  std::unique_ptr<ReverseAnchored> s = reverse_of({"([a-z]+)\\z"}, Config());
  ASSERT_TRUE(s);
  EXPECT_EQ(s->name(), "reverse anchored");
  EXPECT_EQ(s->debug(), "ReverseAnchored { core: " + s->core().debug() + " }");
  EXPECT_TRUE(s->is_accelerated());
  // Equal figures mean the strategy reports no storage of its own beyond the Core's. The address
  // comparison below likewise demands the Core's own group table, not a copy.
  EXPECT_EQ(s->memory_usage(), s->core().memory_usage());
  EXPECT_EQ(&s->group_info(), &s->core().group_info());
  Cache cache = s->create_cache();
  s->reset_cache(cache);
  // The set has room for one pattern, so finding pattern 0 in "ab cd" fills it.
  util::PatternSet set(1);
  s->which_overlapping_matches(cache, SearchInput("ab cd"), set);
  EXPECT_TRUE(set.is_full());
}

// The pattern ID is left out of the text, so comparing two of these strings compares spans alone.
std::string show(const std::optional<PatternMatch>& m) {
  return m ? std::to_string(m->start()) + ".." + std::to_string(m->end()) : "none";
}

TEST(ReverseAnchored, Searches) {
  std::unique_ptr<ReverseAnchored> s = reverse_of({"[a-z]+\\z"}, Config());
  ASSERT_TRUE(s);
  Cache cache = s->create_cache();
  // Reading back from offset 6 passes c, b and a, then meets the space at 2, so the match starts
  // at 3. In "abc 12" the last byte is already outside the class, and the letters earlier on don't
  // count.
  SearchInput input("12 abc");
  EXPECT_EQ(show(s->search(cache, input)), "3..6");
  EXPECT_EQ(s->search_half(cache, input), (MatchEnd{PatternID::zero(), 6}));
  EXPECT_TRUE(s->is_match(cache, input));
  EXPECT_EQ(show(s->search(cache, SearchInput("abc 12"))), "none");
  EXPECT_FALSE(s->is_match(cache, SearchInput("abc 12")));

  // Two slots: filled from the reverse scan, no capture engine runs.
  Cache fresh = s->create_cache();
  std::vector<Slot> two(2);
  EXPECT_EQ(s->search_slots(fresh, input, two), PatternID::zero());
  EXPECT_EQ(two, (std::vector<Slot>{util::slot_of(3), util::slot_of(6)}));
  // A new cache was made for this call so that these two empty members speak for it and not for
  // the searches before it.
  EXPECT_FALSE(fresh.pikevm);
  EXPECT_FALSE(fresh.backtrack);
  // With no slots to fill, the search must still name the pattern that matched.
  std::vector<Slot> empty;
  EXPECT_EQ(s->search_slots(fresh, input, empty), PatternID::zero());

  // Anchored requests are the Core's.
  SearchInput anchored("abc");
  // The span starts at 1, so an anchored match has to begin there: 1..3, not 0..3.
  anchored.set_span({1, 3});
  anchored.set_anchored(AnchoredMode::yes());
  EXPECT_EQ(show(s->search(cache, anchored)), "1..3");
  anchored.set_anchored(AnchoredMode::pattern(PatternID::zero()));
  EXPECT_EQ(show(s->search(cache, anchored)), "1..3");
  // Anchored at 0, the letters run to offset 2, but `\z` needs offset 3, so there is no match.
  SearchInput not_at_start("ab1");
  not_at_start.set_anchored(AnchoredMode::yes());
  EXPECT_EQ(show(s->search(cache, not_at_start)), "none");
}

TEST(ReverseAnchored, GroupsAreResolvedOverTheMatchFound) {
  std::unique_ptr<ReverseAnchored> s = reverse_of({"([a-z])+([0-9]?)\\z"}, Config());
  ASSERT_TRUE(s);
  Cache cache = s->create_cache();
  // Six slots are the whole match and two explicit groups, two slots apiece. The repeated group
  // keeps its last round, the c at 5..6, and the optional digit matches empty at 6..6.
  std::vector<Slot> slots(6);
  EXPECT_EQ(s->search_slots(cache, SearchInput("12 abc"), slots), PatternID::zero());
  EXPECT_EQ(slots, (std::vector<Slot>{util::slot_of(3), util::slot_of(6), util::slot_of(5), util::slot_of(6),
                                      util::slot_of(6), util::slot_of(6)}));
}

// A pattern with many reverse states and a lazy DFA at a small cache: the
// reverse scan gives up, and every answer still comes from the fallback.
TEST(ReverseAnchored, LazyDfaGivingUpFallsBack) {
  const Config small = Config().set_dfa(false).set_hybrid_cache_capacity(20000);
  // Read backwards, a match needs an `a` followed by ten more letters. The DFA must therefore
  // remember which of the last ten letters were an `a`, up to 2^10 combinations, and random text
  // visits many of them.
  const std::string pattern = "(?-u:[a-c]){10}a(?-u:[a-c])*\\z";
  std::unique_ptr<ReverseAnchored> s = reverse_of({pattern}, small);
  ASSERT_TRUE(s);
  // The fixed seed gives the same haystack on each run. Its leading "zz" lies outside the class,
  // so no match can start before offset 2.
  std::mt19937 rng(7);
  std::string haystack = "zz";
  for (int i = 0; i < 3000; ++i) haystack += "abc"[rng() % 3];

  // The reverse scan by itself gives up on this haystack.
  const wrappers::HybridEngine* engine = s->core().hybrid_engine();
  ASSERT_NE(engine, nullptr);
  // The probe has its own cache, so the strategy searches below start from one that this scan has
  // not filled.
  regex::hybrid::Cache probe(engine->reverse());
  SearchInput reverse(haystack);
  reverse.set_anchored(AnchoredMode::yes());
  // Without this check the test could pass with the reverse scan succeeding and the fallback not
  // exercised.
  ASSERT_FALSE(regex::hybrid::find_rev(engine->reverse(), probe, reverse).ok());

  // The match starts at the first offset from 2 on that has an `a` ten bytes later: offset 2 needs
  // one at 12. That depends on the generated text, so the PikeVM supplies the expected span.
  const Regex oracle = testing::regex_of({pattern}, testing::pikevm_only());
  Cache cache = s->create_cache();
  const SearchInput input(haystack);
  EXPECT_EQ(show(s->search(cache, input)), show(oracle.search(input)));
  EXPECT_TRUE(s->is_match(cache, input));
  EXPECT_EQ(s->search_half(cache, input), (MatchEnd{PatternID::zero(), haystack.size()}));
}

// Random patterns whose every match ends at the haystack end.
std::string random_pattern(std::mt19937& rng) {
  static const char* const atoms[] = {"a", "b", "c", "[ab]", "[a-c]", "\\w", "(?:ab|a)", "(a|bc)", "é", ".",
                                      "\\b", "(?-u:\\b)", " ", "(b)", "[^a]"};
  // Three of the nine entries are empty, so about a third of the atoms that can repeat stand once.
  static const char* const repeats[] = {"", "", "", "*", "+", "?", "{1,2}", "*?", "+?"};
  // The array is taken by reference because `std::size` needs its length, which decay to a pointer
  // would lose.
  auto pick = [&](auto& list) { return std::string(list[rng() % std::size(list)]); };
  auto concat = [&] {
    std::string out;
    const std::size_t n = 1 + rng() % 3;
    for (std::size_t i = 0; i < n; ++i) {
      std::string atom = pick(atoms);
      // Word boundaries are left without a repeat operator.
      out += atom == "\\b" || atom == "(?-u:\\b)" ? atom : atom + pick(repeats);
    }
    return out;
  };
  std::string body = concat();
  // The group makes the end anchor added below bind to both branches. Without it, the first branch
  // could match anywhere and the strategy would refuse the pattern.
  if (rng() % 3 == 0) body = "(?:" + body + "|" + concat() + ")";
  return body + (rng() % 2 == 0 ? "\\z" : "$");
}

std::string random_haystack(std::mt19937& rng) {
  static const char* const units[] = {"a", "b", "c", " ", "é", "ab"};
  std::string out;
  // Zero units give the empty haystack, whose single span is 0..0.
  const std::size_t n = rng() % 8;
  for (std::size_t i = 0; i < n; ++i) out += units[rng() % std::size(units)];
  return out;
}

std::string show_slots(std::optional<PatternID> pid, const std::vector<Slot>& slots) {
  std::string out = pid ? std::to_string(pid->as_usize()) : "none";
  for (const Slot s : slots) out += " " + std::to_string(s);
  return out;
}

// Every search of the strategy against the same Core alone, over one input.
void expect_same_as_core(const ReverseAnchored& s, const Core& core, const SearchInput& input, const std::string& where) {
  // Two caches keep the searches apart, so state left by one side cannot help or disturb the
  // other.
  Cache a = s.create_cache();
  Cache b = core.create_cache();
  EXPECT_EQ(show(s.search(a, input)), show(core.search(b, input))) << where;
  EXPECT_EQ(s.search_half(a, input), core.search_half(b, input)) << where;
  // The earliest flag is set on a copy, leaving the other searches on the caller's input.
  SearchInput earliest = input;
  earliest.set_earliest(true);
  EXPECT_EQ(s.is_match(a, earliest), core.is_match(b, earliest)) << where;
  // Two slots hold the whole match of a single pattern. With two patterns they are fewer than the
  // four implicit slots, so a short slice is tested too.
  for (const std::size_t len : {std::size_t{2}, core.group_info().slot_len()}) {
    std::vector<Slot> got(len);
    std::vector<Slot> want(len);
    const std::optional<PatternID> p = s.search_slots(a, input, got);
    const std::optional<PatternID> q = core.search_slots(b, input, want);
    EXPECT_EQ(show_slots(p, got), show_slots(q, want)) << where << " with " << len << " slots";
  }
}

TEST(ReverseAnchored, DifferentialAgainstTheCoreAndThePikeVM) {
  std::mt19937 rng(46);
  const Config configs[] = {Config(), Config().set_dfa(false), Config().set_hybrid(false),
                            Config().set_dfa(false).set_hybrid_cache_capacity(4096)};
  // Counts accepted pairs of pattern set and configuration, out of at most 80 * 4 = 320.
  std::size_t accepted = 0;
  for (int round = 0; round < 80; ++round) {
    std::vector<std::string> patterns{random_pattern(rng)};
    if (rng() % 4 == 0) patterns.push_back(random_pattern(rng));
    const Regex oracle = testing::regex_of(patterns, testing::pikevm_only());
    for (const Config& config : configs) {
      // `reverse_of` builds and consumes a Core of its own, so the Core to compare with is built
      // separately from the same patterns and configuration.
      Built core = core_of(patterns, config);
      std::unique_ptr<ReverseAnchored> s = reverse_of(patterns, config);
      if (!s || !core.core) continue;
      ++accepted;
      const Regex regex = testing::regex_of(patterns, config);
      // The regex built the ordinary way must choose this strategy too, or the comparison with the
      // PikeVM below would test something else.
      ASSERT_EQ(regex.strategy_name(), "reverse anchored") << patterns.front();
      // False exactly when the NFA is in UTF-8 mode and can also match empty.
      const bool strict = !core.core->nfa().is_utf8() || !core.core->nfa().has_empty();
      for (int h = 0; h < 6; ++h) {
        const std::string haystack = random_haystack(rng);
        // Empty spans and spans that cut the two-byte é are included. A haystack of 3 bytes has 10
        // spans, hence 30 inputs over the three modes.
        for (std::size_t start = 0; start <= haystack.size(); ++start) {
          for (std::size_t end = start; end <= haystack.size(); ++end) {
            for (const AnchoredMode mode : {AnchoredMode::no(), AnchoredMode::yes(),
                                            AnchoredMode::pattern(PatternID::must(patterns.size() - 1))}) {
              SearchInput input(haystack);
              input.set_span({start, end});
              input.set_anchored(mode);
              const std::string where = patterns.front() + " on \"" + haystack + "\" " + input.debug();
              expect_same_as_core(*s, *core.core, input, where);
              const std::string diff = testing::compare(regex, oracle, input, rng() % 5, strict, false);
              EXPECT_TRUE(diff.empty()) << diff << "\n" << where;
            }
          }
        }
      }
    }
  }
  // More than half of the pairs must be accepted, so the test cannot pass by skipping most of its
  // work.
  EXPECT_GT(accepted, 160u);
}

}  // namespace
}  // namespace zk::regex::meta::strategy
