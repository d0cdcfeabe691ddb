// The contiguous NFA: the layout of its states in the word vector (sparse,
// one-transition and dense forms, single- and multi-pattern match words),
// failure links followed by unanchored searches only, the shared prefilter
// and the dump.
#include "literal/aho_corasick/nfa/contiguous.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "literal/aho_corasick/nfa/testing/brute_force.h"

namespace zk::literal::aho_corasick::contiguous {
namespace {

NFA build(const std::vector<std::string>& patterns, MatchKind kind = MatchKind::Standard,
          bool prefilter = false) {
  BuildResult<noncontiguous::NFA> nnfa =
      noncontiguous::Builder().match_kind(kind).prefilter(prefilter).build(patterns);
  EXPECT_TRUE(nnfa.ok());
  BuildResult<NFA> nfa = Builder().build_from_noncontiguous(nnfa.value());
  EXPECT_TRUE(nfa.ok());
  return std::move(nfa.value());
}

StateID walk(const NFA& nfa, std::string_view text, Anchored anchored = Anchored::Yes) {
  StateID id = nfa.start_state(anchored).value();
  for (char c : text) id = nfa.next_state(anchored, id, static_cast<std::uint8_t>(c));
  return id;
}

// The words of the state at `id`, `len` of them.
std::vector<std::uint32_t> words_at(const NFA& nfa, StateID id, std::size_t len) {
  return std::vector<std::uint32_t>(nfa.words().begin() + id, nfa.words().begin() + id + len);
}

TEST(ContiguousTest, EmptyPatternList) {
  const NFA nfa = build({});
  EXPECT_EQ(nfa.words(), (std::vector<std::uint32_t>{255, 0, 0, 255, 0, 3, 255, 0, 1}));
  EXPECT_EQ(nfa.special().start_unanchored_id, 3u);
  EXPECT_EQ(nfa.special().start_anchored_id, 6u);
  EXPECT_EQ(nfa.special().max_match_id, 1u);
  EXPECT_EQ(nfa.alphabet_len(), 1u);
  EXPECT_EQ(nfa.memory_usage(), 36u);
}

TEST(ContiguousTest, StateLayouts) {
  {
    // "xyz" sits at depth 2 with five transitions: a sparse state.
    const NFA nfa = build({"xyza", "xyzb", "xyzc", "xyzd", "xyze"});
    const StateID id = walk(nfa, "xyz");
    const std::vector<std::uint32_t> words = words_at(nfa, id, 9);
    EXPECT_EQ(words[0], 5u);
    const std::uint32_t a = words[2] & 0xFF;
    const std::uint32_t e = words[3] & 0xFF;
    EXPECT_EQ(words[2], a | (a + 1) << 8 | (a + 2) << 16 | (a + 3) << 24);
    EXPECT_EQ(words[3], e * 0x01010101u);
    EXPECT_EQ(nfa.next_state(Anchored::Yes, id, 'e'), words[8]);
    EXPECT_EQ(nfa.match_len(words[8]), 1u);
  }
  {
    // A match state with one transition is sparse, never a one-transition state.
    const NFA nfa = build({"xyz", "xyzw"});
    const StateID id = walk(nfa, "xyz");
    const std::vector<std::uint32_t> words = words_at(nfa, id, 5);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[2], (words[2] & 0xFF) * 0x01010101u);
    EXPECT_EQ(words[4], kSinglePattern | 0u);
    const StateID w = walk(nfa, "xyzw");
    EXPECT_EQ(words[3], w);
    EXPECT_EQ(nfa.match_pattern(w, 0), 1u);
  }
  {
    // A deep state with one transition and no match takes three words.
    const NFA nfa = build({"abcde"});
    const StateID id = walk(nfa, "abc");
    const std::vector<std::uint32_t> words = words_at(nfa, id, 3);
    EXPECT_EQ(words[0] & 0xFF, kKindOne);
    EXPECT_EQ(words[0] >> 16, 0u);
    EXPECT_EQ(words[2], walk(nfa, "abcd"));
  }
  {
    // Three equal patterns: a count word, then the three IDs.
    const NFA nfa = build({"ab", "ab", "ab"});
    const StateID id = walk(nfa, "ab");
    const std::vector<std::uint32_t> words =
        words_at(nfa, id, 2 + nfa.alphabet_len() + 4);
    EXPECT_EQ(words[0], kKindDense);
    EXPECT_EQ(std::vector<std::uint32_t>(words.end() - 4, words.end()),
              (std::vector<std::uint32_t>{3, 0, 1, 2}));
    EXPECT_EQ(nfa.match_len(id), 3u);
    EXPECT_EQ(nfa.match_pattern(id, 2), 2u);
  }
  {
    // A deep leaf match: a sparse state without transitions, then its match
    // word: three words.
    const NFA nfa = build({"abc"});
    const StateID id = walk(nfa, "abc");
    EXPECT_EQ(words_at(nfa, id, 3), (std::vector<std::uint32_t>{0, walk(nfa, "", Anchored::No),
                                                                kSinglePattern | 0u}));
  }
  // A deep state with 127 transitions stays sparse (32 class words); with
  // 128 it is dense.
  for (const std::uint32_t n : {127u, 128u}) {
    std::vector<std::string> patterns;
    for (std::uint32_t b = 0; b < n; ++b) patterns.push_back("abc" + std::string(1, char(b + 1)));
    const NFA nfa = build(patterns);
    const StateID id = walk(nfa, "abc");
    EXPECT_EQ(nfa.words()[id], n == 127 ? 127u : kKindDense) << n;
    if (n == 127) {
      // The last class word holds the last three classes and the last again.
      const std::uint32_t last = nfa.words()[id + 2 + 31];
      EXPECT_EQ(last >> 24, (last >> 16) & 0xFF);
      EXPECT_NE((last >> 16) & 0xFF, (last >> 8) & 0xFF);
    }
    for (std::uint32_t b = 0; b < n; ++b) {
      const StateID next = nfa.next_state(Anchored::Yes, id, static_cast<std::uint8_t>(b + 1));
      ASSERT_TRUE(nfa.is_match(next)) << n << " byte " << b + 1;
      EXPECT_EQ(nfa.match_pattern(next, 0), b);
    }
    EXPECT_EQ(nfa.next_state(Anchored::Yes, id, 0xFF), kDeadState);
  }
}

TEST(ContiguousTest, NextStateFollowsFailureLinksUnanchoredOnly) {
  const NFA nfa = build({"abcd", "bce"});
  EXPECT_EQ(walk(nfa, "z"), kDeadState);
  const StateID abc = walk(nfa, "abc");
  EXPECT_EQ(nfa.next_state(Anchored::Yes, abc, 'e'), kDeadState);
  const StateID bce = nfa.next_state(Anchored::No, abc, 'e');
  EXPECT_TRUE(nfa.is_match(bce));
  EXPECT_EQ(nfa.match_pattern(bce, 0), 1u);
}

TEST(ContiguousTest, SharesThePrefilterAndCanUseOneClassPerByte) {
  BuildResult<noncontiguous::NFA> nnfa =
      noncontiguous::Builder().build(std::vector<std::string>{"ab", "cd"});
  ASSERT_TRUE(nnfa.ok());
  ASSERT_NE(nnfa.value().prefilter(), nullptr);
  BuildResult<NFA> nfa = Builder().build_from_noncontiguous(nnfa.value());
  ASSERT_TRUE(nfa.ok());
  ASSERT_NE(nfa.value().prefilter(), nullptr);
  EXPECT_EQ(&nfa.value().prefilter()->scanner(), &nnfa.value().prefilter()->scanner());
  EXPECT_EQ(nfa.value().memory_usage(),
            4 * (nfa.value().words().size() + 2) + nnfa.value().prefilter()->memory_usage());

  BuildResult<NFA> singletons =
      Builder().byte_classes(false).build_from_noncontiguous(nnfa.value());
  ASSERT_TRUE(singletons.ok());
  EXPECT_EQ(singletons.value().alphabet_len(), 256u);
  // Every state here is dense (2 + 256 words); the two match states before
  // the starts add a match word each.
  EXPECT_EQ(singletons.value().special().start_unanchored_id, 258u + 2 * 259u);
  Input input("xxcd");
  EXPECT_EQ(singletons.value().find(input).value(), (Match{1, 2, 4}));
}

TEST(ContiguousTest, Dump) {
  const NFA nfa = build({"ab", "b"});
  EXPECT_EQ(nfa.debug(),
            "contiguous::NFA(\n"
            "D 000000(000000): \\x00-\\x03 => 0\n"
            "F 000001:\n"
            "* 000006(000015): \n"
            "         matches: 0, 1\n"
            "* 000015(000022): \n"
            "         matches: 1\n"
            " >000022(000000): \\x00 => 22, \\x01 => 34, \\x02 => 15, \\x03 => 22\n"
            " >000028(000000): \\x01 => 34, \\x02 => 15\n"
            "  000034(000022): \\x02 => 6\n"
            "match kind: Standard\n"
            "prefilter: false\n"
            "state length: 7\n"
            "pattern length: 2\n"
            "shortest pattern length: 1\n"
            "longest pattern length: 2\n"
            "alphabet length: 4\n"
            "byte classes: ByteClasses(0 => [0-96], 1 => [97], 2 => [98], 3 => [99-255])\n"
            "memory usage: 168\n"
            ")\n");
}

}  // namespace
}  // namespace zk::literal::aho_corasick::contiguous
