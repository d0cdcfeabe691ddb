// A differential test of compiled NFAs against an independent backtracking
// matcher over the HIR: on random look-free expressions, the forward NFA
// accepts exactly the strings the expression matches, the reverse NFA
// exactly their reversals, and a priority-order walk of the forward NFA
// (anchored and through the unanchored prefix) finds the same leftmost-first
// match end as the matcher.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex/nfa/compiler.h"
#include "regex/nfa/test_support.h"
#include "regex/syntax/hir/test_backtracker.h"

namespace zk::regex::nfa::thompson {
namespace {

using syntax::hir::Hir;

// The end of the first match that a walk of the NFA in priority order finds
// from `start` at `at`. A (state, position) pair already explored led to no
// match and is skipped, which keeps epsilon loops finite and the priority
// order intact.
// Whether a repetition in `hir` repeats something that can match the empty
// string: the matcher ends such a loop on an empty round and tries the next
// alternative, where the NFA takes the empty round as a match, so preferred
// ends are compared only without them.
bool repeats_empty(const Hir& root) {
  std::vector<const Hir*> stack{&root};
  while (!stack.empty()) {
    const Hir* hir = stack.back();
    stack.pop_back();
    if (const auto* rep = hir->get<syntax::hir::Repetition>()) {
      const std::optional<std::uint64_t> min_len = rep->sub->properties().minimum_len();
      if (min_len && *min_len == 0) return true;
      stack.push_back(rep->sub.get());
    } else if (const auto* cap = hir->get<syntax::hir::Capture>()) {
      stack.push_back(cap->sub.get());
    } else if (const auto* concat = hir->get<syntax::hir::Concat>()) {
      for (const Hir& sub : concat->subs) stack.push_back(&sub);
    } else if (const auto* alternation = hir->get<syntax::hir::Alternation>()) {
      for (const Hir& sub : alternation->subs) stack.push_back(&sub);
    }
  }
  return false;
}

// Every string over a to d of at most `max_len` letters.
std::vector<std::string> all_strings(std::size_t max_len) {
  std::vector<std::string> out{""};
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].size() == max_len) continue;
    for (char c = 'a'; c <= 'd'; ++c) out.push_back(out[i] + c);
  }
  return out;
}

TEST(CompilerDifferentialTest, RandomExpressionsAgainstABacktracker) {
  std::mt19937 rng(20261226);
  const std::vector<std::string> strings = all_strings(4);
  const CaptureSelection selections[] = {CaptureSelection::All, CaptureSelection::Implicit, CaptureSelection::None};
  for (int round = 0; round < 200; ++round) {
    std::vector<Hir> hirs;
    for (std::size_t n = 1 + rng() % 3; n > 0; --n) {
      hirs.push_back(syntax::hir::oracle::random_hir(rng, 1 + static_cast<int>(rng() % 3)));
    }
    std::string patterns;
    bool compare_ends = true;
    for (const Hir& hir : hirs) {
      patterns += "\n  " + syntax::hir::debug(hir);
      compare_ends = compare_ends && !repeats_empty(hir);
    }
    const CaptureSelection which = selections[rng() % 3];
    const NFA fwd = testing::compile(hirs, Config().set_which_captures(which));
    const NFA rev = testing::compile(hirs, Config().set_which_captures(CaptureSelection::None).set_reverse(true));
    bool empty_expected = false;
    for (const std::string& s : strings) {
      std::vector<std::uint8_t> bytes = testing::bytes_of(s);
      std::vector<std::uint8_t> reversed(bytes.rbegin(), bytes.rend());
      bool any = false;
      for (std::size_t p = 0; p < hirs.size(); ++p) {
        syntax::hir::oracle::Backtracker oracle(s);
        const bool expected = oracle.all_ends(hirs[p], 0).count(s.size()) > 0;
        any = any || expected;
        const PatternID pid = PatternID::must(p);
        ASSERT_EQ(testing::accepts(fwd, fwd.pattern_start(pid), bytes), expected)
            << "forward acceptance of \"" << s << "\" by pattern " << p << " of" << patterns << "\n" << fwd.debug();
        ASSERT_EQ(testing::accepts(rev, rev.pattern_start(pid), reversed), expected)
            << "reverse acceptance of \"" << s << "\" by pattern " << p << " of" << patterns << "\n" << rev.debug();
      }
      if (s.empty()) empty_expected = any;
      ASSERT_EQ(testing::accepts(fwd, fwd.anchored_start(), bytes), any) << "\"" << s << "\" by" << patterns;
      ASSERT_EQ(testing::accepts(rev, rev.anchored_start(), reversed), any) << "\"" << s << "\" by" << patterns;
      if (!compare_ends) continue;
      // Leftmost-first: the first pattern matching at the earliest position.
      std::optional<testing::MatchAt> anchored;
      std::optional<testing::MatchAt> leftmost;
      for (std::size_t at = 0; at <= s.size() && !leftmost; ++at) {
        for (std::size_t p = 0; p < hirs.size() && !leftmost; ++p) {
          syntax::hir::oracle::Backtracker oracle(s);
          if (std::optional<std::size_t> e = oracle.match_at(hirs[p], at)) leftmost = testing::MatchAt{*e, p};
        }
        if (at == 0) anchored = leftmost;
      }
      ASSERT_EQ(testing::first_match(fwd, fwd.anchored_start(), bytes, 0), anchored)
          << "anchored preferred end in \"" << s << "\" for" << patterns << "\n" << fwd.debug();
      ASSERT_EQ(testing::first_match(fwd, fwd.unanchored_start(), bytes, 0), leftmost)
          << "unanchored preferred end in \"" << s << "\" for" << patterns << "\n" << fwd.debug();
    }
    ASSERT_EQ(fwd.has_empty(), empty_expected) << patterns;
    ASSERT_EQ(rev.has_empty(), empty_expected) << patterns;
  }
}

}  // namespace
}  // namespace zk::regex::nfa::thompson
