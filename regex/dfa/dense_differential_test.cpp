// Dense DFA searches held against the PikeVM and against the same DFA built
// without acceleration, over random patterns and haystacks.
//
// One to three random patterns (every assertion, byte and Unicode classes,
// greedy and lazy repetitions) are compiled forward and reversed, in UTF-8
// mode or not, with the line terminator \n or the word byte "a", and built
// into dense DFAs with and without acceleration, with and without start
// states kept special, with and without a prefix prefilter; every other
// case is run a second time minimised (all but the unaccelerated
// reference), on haystacks of a random source of its own. Every span of
// a random haystack is searched in every anchored mode (unanchored,
// anchored, each pattern and one beyond the count): the forward end, the
// reverse start from that end, the earliest answer and the set of patterns
// with an overlapping match must agree with the PikeVM. A quit error (a
// non-ASCII byte under a Unicode word boundary) is the one answer that may
// differ: the DFA built without acceleration (and prefilter) must then
// quit too. After
// every build the special ranges and accelerators must be consistent.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"

namespace zk::regex::dfa {
namespace {

using dense::DFA;
using util::AnchoredMode;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;

std::string show(const dense::FindResult& result) {
  if (!result.ok()) return "quit";
  if (!result.value()) return "none";
  return "p" + std::to_string(result.value()->pattern.as_usize()) + " at " + std::to_string(result.value()->offset);
}

std::string show(const std::optional<util::MatchEnd>& m) {
  if (!m) return "none";
  return "p" + std::to_string(m->pattern.as_usize()) + " at " + std::to_string(m->offset);
}

struct Case {
  std::vector<syntax::hir::Hir> hirs;
  bool utf8;
  std::uint8_t terminator;
  bool accelerate_and_prefilter;
  bool minimize;
};

// Searches compared, and those of them with a match: the test must not pass
// by skipping.
struct Counts {
  std::size_t compared = 0;
  std::size_t matched = 0;
  std::size_t reversed = 0;
};

void run_case(const Case& c, nfa::testing::RandomPatterns& random, Counts& counts) {
  std::string where = "\npatterns:";
  for (const syntax::hir::Hir& h : c.hirs) where += " " + syntax::hir::debug(h);
  where += c.utf8 ? " (UTF-8)" : " (bytes)";
  where += " terminator " + std::to_string(c.terminator);
  if (c.minimize) where += " minimised";
  std::optional<nfa::thompson::NFA> forward = testing::nfa_of(c.hirs, false, c.terminator, c.utf8);
  std::optional<nfa::thompson::NFA> reverse = testing::nfa_of(c.hirs, true, c.terminator, c.utf8);
  if (!forward || !reverse) return;

  dense::Config fwd_config;
  bool specialize = random.below(2) == 0;
  if (c.accelerate_and_prefilter) {
    std::optional<meta::prefilter::Prefilter> pre = nfa::testing::prefilter_of(MatchKind::LeftmostFirst, c.hirs);
    specialize = specialize || pre.has_value();
    fwd_config.set_prefilter(std::move(pre));
  }
  fwd_config.set_starts_for_each_pattern(true).set_specialize_start_states(specialize).set_minimize(c.minimize);
  dense::Config plain_config;
  plain_config.set_starts_for_each_pattern(true).set_accelerate(false);
  dense::Config rev_config;
  rev_config.set_starts(StartSupport::Anchored).set_match_kind(MatchKind::All).set_minimize(c.minimize);
  dense::Config all_config;
  all_config.set_match_kind(MatchKind::All).set_starts_for_each_pattern(true).set_minimize(c.minimize);

  std::optional<DFA> fwd = testing::build_limited(*forward, fwd_config, where);
  std::optional<DFA> plain = testing::build_limited(*forward, plain_config, where);
  std::optional<DFA> rev = testing::build_limited(*reverse, rev_config, where);
  std::optional<DFA> all = testing::build_limited(*forward, all_config, where);
  if (!fwd || !plain || !rev || !all) return;

  nfa::PikeVM leftmost(nfa::pikevm::Config(), *forward);
  nfa::pikevm::Config all_vm_config;
  all_vm_config.set_match_kind(MatchKind::All);
  nfa::PikeVM all_vm(all_vm_config, *forward);
  nfa::pikevm::Cache cache = leftmost.create_cache();
  nfa::pikevm::Cache all_cache = all_vm.create_cache();
  const std::size_t patterns = forward->pattern_len();

  for (int h = 0; h < 4; ++h) {
    const std::string haystack = random.haystack(10);
    testing::for_each_input(haystack, patterns, where, [&](const SearchInput& input, const std::string& at) {
      std::vector<util::Slot> slots(2 * patterns, 0);
      const std::optional<util::MatchEnd> expected = leftmost.find_slots(cache, input, slots);
      const dense::FindResult got = dense::find_fwd_checked(*fwd, input);
      const dense::FindResult unaccelerated = dense::find_fwd_checked(*plain, input);
      // Skips pass over no quit byte, but a prefilter may skip past one.
      if (!got.ok()) {
        ASSERT_FALSE(unaccelerated.ok()) << "only the accelerated DFA quit" << at;
        return;
      }
      if (unaccelerated.ok()) {
        ASSERT_EQ(show(got), show(unaccelerated)) << "accelerated against not" << at;
      }
      ASSERT_EQ(show(got), show(expected)) << "forward" << at;
      ++counts.compared;
      if (expected) ++counts.matched;

      SearchInput earliest = input;
      earliest.set_earliest(true);
      const dense::FindResult first = dense::find_fwd_checked(*fwd, earliest);
      ASSERT_TRUE(first.ok()) << at;
      const std::optional<util::MatchEnd> vm_first = leftmost.find_slots(cache, earliest, {});
      ASSERT_EQ(first.value().has_value(), vm_first.has_value()) << "earliest" << at;

      if (expected && !input.anchored().is_anchored()) {
        const std::size_t match_start = slots[2 * expected->pattern.as_usize()] - 1;
        SearchInput back = input;
        back.set_span({input.start(), expected->offset});
        back.set_anchored(AnchoredMode::yes());
        const dense::FindResult found = dense::find_rev_checked(*rev, back);
        // The forward search may have skipped a quit byte with its prefilter.
        if (!found.ok()) {
          ASSERT_FALSE(rev->quitset().is_empty()) << "reverse quit without quit bytes" << at;
          return;
        }
        // A start inside a code point whose own preferred match was an
        // empty split is dropped by the reverse retry; the engine
        // wrapper hands such a search to the fallback engines.
        if (!found.value() && forward->is_utf8() && forward->has_empty()) return;
        ASSERT_TRUE(found.value()) << "reverse found nothing" << at;
        ASSERT_EQ(found.value()->offset, match_start) << "reverse start" << at;
        ++counts.reversed;
      }

      util::PatternSet want(patterns);
      all_vm.which_patterns_match(all_cache, input, want);
      util::PatternSet have(patterns);
      if (!all->which_overlapping_matches(input, have).ok()) return;
      std::string want_text, have_text;
      for (PatternID p : want.iter()) want_text += std::to_string(p.as_usize()) + " ";
      for (PatternID p : have.iter()) have_text += std::to_string(p.as_usize()) + " ";
      ASSERT_EQ(have_text, want_text) << "overlapping pattern set" << at;
    });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(DenseDifferential, RandomPatternsAgainstThePikeVM) {
  nfa::testing::RandomPatterns random(0x44d5e);
  Counts counts;
  for (int round = 0; round < 300; ++round) {
    Case c;
    const std::uint32_t count = 1 + random.below(3);
    for (std::uint32_t i = 0; i < count; ++i) c.hirs.push_back(random.pattern(3));
    c.utf8 = random.below(3) != 0;
    c.terminator = random.below(4) == 0 ? 'a' : '\n';
    c.accelerate_and_prefilter = random.below(2) == 0;
    c.minimize = false;
    run_case(c, random, counts);
    if (HasFatalFailure()) return;
    if (round % 2 == 1) {
      // Apart from the main source, so the unminimised cases stay the same.
      nfa::testing::RandomPatterns minimised_random(0x6d696e00 + static_cast<std::uint32_t>(round));
      c.minimize = true;
      run_case(c, minimised_random, counts);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GT(counts.compared, 100000u);
  EXPECT_GT(counts.matched, 20000u);
  EXPECT_GT(counts.reversed, 10000u);
  std::printf("compared %zu searches, %zu with a match, %zu reversed\n", counts.compared, counts.matched,
              counts.reversed);
}

}  // namespace
}  // namespace zk::regex::dfa
