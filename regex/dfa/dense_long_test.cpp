// Dense DFA forward searches over long haystacks, where the search walks
// stretches of ordinary states in lock-step lanes, held against a walk of
// the same DFA one byte at a time and against the PikeVM.
//
// The random cases build long haystacks of a repeated filler with a few
// random pieces dropped in, so that the lanes run long between special
// states and meet matches, dead states, quit bytes and the span's end at
// every place of a round. The edge table puts one match of a fixed pattern
// at each position around the lanes' block boundaries and the span end.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/search.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"

namespace zk::regex::dfa {
namespace {

using dense::DFA;
using util::MatchEnd;
using util::SearchInput;

std::string show(const dense::FindResult& result) {
  if (!result.ok()) return result.error().debug();
  if (!result.value()) return "none";
  return "p" + std::to_string(result.value()->pattern.as_usize()) + " at " + std::to_string(result.value()->offset);
}

// The forward search taken one byte at a time: the state after each byte of
// the span, a match seen one byte late, then the unit after the span or the
// end of input.
dense::FindResult walk(const DFA& dfa, const SearchInput& input) {
  if (input.is_exhausted()) return std::optional<MatchEnd>();
  const Special& special = dfa.special();
  auto start = dfa.start_state_forward(input);
  if (!start.ok()) return std::move(start).take_error();
  util::StateID sid = start.value();
  std::optional<MatchEnd> mat;
  const std::span<const std::uint8_t> bytes = input.haystack();
  for (std::size_t at = input.start(); at < input.end(); ++at) {
    sid = dfa.next_state(sid, bytes[at]);
    if (special.is_match_state(sid)) {
      mat = MatchEnd{dfa.match_pattern(sid, 0), at};
      if (input.earliest()) return mat;
    } else if (special.is_dead_state(sid)) {
      return mat;
    } else if (special.is_quit_state(sid)) {
      return platform::make_err(util::MatchError::quit(bytes[at], at));
    }
  }
  if (input.end() < bytes.size()) {
    sid = dfa.next_state(sid, bytes[input.end()]);
    if (special.is_match_state(sid)) {
      mat = MatchEnd{dfa.match_pattern(sid, 0), input.end()};
    } else if (special.is_quit_state(sid)) {
      return platform::make_err(util::MatchError::quit(bytes[input.end()], input.end()));
    }
  } else {
    sid = dfa.next_eoi_state(sid);
    if (special.is_match_state(sid)) mat = MatchEnd{dfa.match_pattern(sid, 0), bytes.size()};
  }
  return mat;
}

struct Counts {
  std::size_t compared = 0;
  std::size_t matched = 0;
  std::size_t quit = 0;
  std::size_t against_vm = 0;
};

// Compares the DFA's search of `input` with the byte walk and, when asked,
// the PikeVM.
void compare(const DFA& dfa, nfa::PikeVM* vm, nfa::pikevm::Cache* cache, const SearchInput& input,
             const std::string& where, Counts& counts) {
  const dense::FindResult got = dense::find_fwd(dfa, input);
  const dense::FindResult want = walk(dfa, input);
  const std::string at = where + "\ninput: " + input.debug();
  ASSERT_EQ(show(got), show(want)) << at;
  ++counts.compared;
  if (!got.ok()) {
    ++counts.quit;
    return;
  }
  if (got.value()) ++counts.matched;
  if (vm == nullptr) return;
  const dense::FindResult checked = dense::find_fwd_checked(dfa, input);
  ASSERT_TRUE(checked.ok()) << at;
  const std::optional<MatchEnd> expected = vm->find_slots(*cache, input, {});
  ASSERT_EQ(show(checked), show(dense::FindResult(expected))) << "against the PikeVM" << at;
  ++counts.against_vm;
}

// A haystack of `len` bytes: one filler repeated, with up to four random
// pieces dropped in at random places.
std::string long_haystack(nfa::testing::RandomPatterns& random, std::size_t len) {
  static const char* const kFillers[] = {"x", "xyz ", "zz\n", "\xC3\xA9x", "x_y", "ab", " "};
  const std::string filler = kFillers[random.below(sizeof(kFillers) / sizeof(kFillers[0]))];
  std::string s;
  while (s.size() < len) s += filler;
  s.resize(len);
  const std::uint32_t pieces = random.below(5);
  for (std::uint32_t i = 0; i < pieces; ++i) {
    const std::string piece = random.haystack(12);
    const std::size_t place = random.below(static_cast<std::uint32_t>(len + 1));
    s.replace(place, std::min(piece.size(), len - place), piece.substr(0, len - place));
  }
  return s;
}

TEST(DenseLong, RandomPatternsOverLongHaystacks) {
  nfa::testing::RandomPatterns random(0x1a4e5);
  Counts counts;
  for (int round = 0; round < 200; ++round) {
    // Now and then a pattern whose states hold on over long stretches, so
    // that the lanes join late or not at all.
    static const char* const kLong[] = {"a[^\\n]*b", "[ab]{20}", "y(?:x[^y]*)+y", "a[^\\n]*b"};
    std::vector<syntax::hir::Hir> hirs;
    const std::uint32_t count = 1 + random.below(2);
    for (std::uint32_t i = 0; i < count; ++i) {
      if (random.below(4) == 0) {
        hirs.push_back(std::move(testing::hirs_of({kLong[random.below(4)]})[0]));
      } else {
        hirs.push_back(random.pattern(3));
      }
    }
    const bool utf8 = random.below(3) != 0;
    std::string where = "\npatterns:";
    for (const syntax::hir::Hir& h : hirs) where += " " + syntax::hir::debug(h);
    std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(hirs, false, '\n', utf8);
    if (!nfa) continue;
    dense::Config config;
    config.set_accelerate(random.below(2) == 0)
        .set_specialize_start_states(random.below(2) == 0)
        .set_minimize(random.below(4) == 0);
    std::optional<DFA> dfa = testing::build_limited(*nfa, config, where);
    if (!dfa) continue;
    nfa::PikeVM vm(nfa::pikevm::Config(), *nfa);
    nfa::pikevm::Cache cache = vm.create_cache();
    for (int h = 0; h < 3; ++h) {
      const std::size_t len = 900 + random.below(24000);
      const std::string haystack = long_haystack(random, len);
      for (int s = 0; s < 8; ++s) {
        SearchInput input(haystack);
        std::size_t start = 0;
        std::size_t end = haystack.size();
        if (s > 0) {
          start = random.below(static_cast<std::uint32_t>(len / 4));
          end = len - random.below(static_cast<std::uint32_t>(len / 4));
        }
        input.set_span({start, end});
        input.set_earliest(s % 2 == 1);
        compare(*dfa, s == 0 && len < 12000 ? &vm : nullptr, &cache, input, where, counts);
        if (HasFatalFailure()) return;
      }
    }
  }
  EXPECT_GT(counts.compared, 3000u);
  EXPECT_GT(counts.matched, 1000u);
  EXPECT_GT(counts.compared - counts.matched - counts.quit, 300u);
  EXPECT_GT(counts.quit, 20u);
  EXPECT_GT(counts.against_vm, 200u);
  std::printf("compared %zu searches, %zu with a match, %zu quit, %zu against the PikeVM\n", counts.compared,
              counts.matched, counts.quit, counts.against_vm);
}

// One match of each pattern at every position near the edges of the lanes
// (where one lane's walk hands over to them, each round's block boundaries)
// and the span's end, over spans of lengths around the smallest that takes
// lanes.
TEST(DenseLong, MatchesAtEveryEdgeOfTheLanes) {
  struct Edge {
    const char* pattern;
    std::string needle;
    bool unicode_word;  // the filler's non-ASCII bytes then quit
  };
  const std::vector<Edge> edges = {
      {"[a-z]{6}", "abcdef", false},
      {"a[^\\n]*b", "a--b", false},
      // Lanes that do not join: a match that spans several blocks.
      {"a[^\\n]*b", "a" + std::string(1500, '-') + "b", false},
      {"(?m)^q+$", "\nqq\n", false},
      {"\\bword\\b", " word ", true},
      {"x{3}|yz", "yz", false},
  };
  Counts counts;
  for (const Edge& edge : edges) {
    const std::string where = std::string("\npattern: ") + edge.pattern;
    std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(testing::hirs_of({edge.pattern}), false);
    ASSERT_TRUE(nfa) << where;
    dense::Config config;
    std::optional<DFA> dfa = testing::build_limited(*nfa, config, where);
    ASSERT_TRUE(dfa) << where;
    nfa::PikeVM vm(nfa::pikevm::Config(), *nfa);
    nfa::pikevm::Cache cache = vm.create_cache();
    for (const std::size_t len : {2047u, 2048u, 2051u, 5120u, 17411u, 21000u}) {
      // The rounds as the search takes them over a haystack without a
      // special state: each cuts what is left into four blocks.
      std::vector<std::size_t> places;
      std::size_t round = search::kLaneDelay;
      while ((len - round) / search::kLanes >= search::kLaneMinBlock) {
        const std::size_t block = std::min(search::kLaneBlock, (len - round) / search::kLanes);
        for (std::size_t k = 0; k <= search::kLanes; ++k) {
          for (std::size_t d = 0; d < 5; ++d) places.push_back(round + k * block + d - 2);
        }
        round += search::kLanes * block;
      }
      for (std::size_t d = 1; d <= 8; ++d) places.push_back(len - d);
      for (const std::size_t place : places) {
        if (place >= len) continue;
        std::string haystack(len, '.');
        // A non-ASCII filler byte near the needle makes the word boundary quit.
        if (edge.unicode_word && place % 3 == 0) haystack[len / 2] = '\xC3';
        haystack.replace(place, std::min(edge.needle.size(), len - place), edge.needle.substr(0, len - place));
        const std::string at = where + " needle at " + std::to_string(place) + " of " + std::to_string(len);
        for (const bool earliest : {false, true}) {
          for (const std::size_t trim : {0u, 1u, 3u}) {
            SearchInput input(haystack);
            input.set_span({0, len - trim});
            input.set_earliest(earliest);
            compare(*dfa, len <= 4096 ? &vm : nullptr, &cache, input, at, counts);
            if (HasFatalFailure()) return;
          }
        }
      }
    }
  }
  EXPECT_GT(counts.matched, 1000u);
  EXPECT_GT(counts.quit, 50u);
  std::printf("compared %zu searches, %zu with a match, %zu quit\n", counts.compared, counts.matched, counts.quit);
}

}  // namespace
}  // namespace zk::regex::dfa
