// The lazy DFA's edge cases as tables: build errors and their fields, quit
// classes, byte classes off, the configuration merge, the cache's give-up
// settings and reset, per-pattern starts, and the searches' spans, quit
// bytes, earliest empty matches, prefilter skips, overlapping order and the
// overlapping UTF-8 retry.
#include "regex/hybrid/search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/nfa/test_support.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::hybrid {
namespace {

using nfa::thompson::NFA;

// A pattern's index in `patterns` is the pattern number that the expected strings show. Reverse
// NFAs are built without captures, since a reverse search reports only where a match starts.
NFA compile(const std::vector<std::string>& patterns, bool reverse = false) {
  nfa::thompson::Config config;
  config.set_reverse(reverse);
  if (reverse) config.set_which_captures(nfa::thompson::CaptureSelection::None);
  std::vector<syntax::hir::Hir> hirs;
  for (const std::string& p : patterns) hirs.push_back(nfa::thompson::testing::hir_of(p));
  return nfa::thompson::testing::compile(hirs, config);
}

DFA build(const NFA& nfa, const Config& config = Config()) {
  Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  // For tests that expect the build to work. The message is recorded before the abort because
  // there is no DFA to return. Tests of refused builds use `try_build`.
  if (!built.ok()) {
    ADD_FAILURE() << built.error().debug();
    std::abort();
  }
  return std::move(built).value();
}

// Turns each outcome into one string to compare: "none", the error's debug text, or pattern and
// offset, so "0@3" is pattern 0 ending at 3.
std::string run_fwd(const DFA& dfa, Cache& cache, const util::SearchInput& input) {
  SearchResult r = find_fwd(dfa, cache, input);
  if (!r.ok()) return r.error().debug();
  if (!r.value()) return "none";
  return std::to_string(r.value()->pattern.as_usize()) + "@" + std::to_string(r.value()->offset);
}

// The same format, but the offset is where the match starts.
std::string run_rev(const DFA& dfa, Cache& cache, const util::SearchInput& input) {
  SearchResult r = find_rev(dfa, cache, input);
  if (!r.ok()) return r.error().debug();
  if (!r.value()) return "none";
  return std::to_string(r.value()->pattern.as_usize()) + "@" + std::to_string(r.value()->offset);
}

TEST(HybridSearch, Basic) {
  const DFA fwd = build(compile({"a+"}));
  Cache cache(fwd);
  EXPECT_EQ(run_fwd(fwd, cache, util::SearchInput("xaay")), "0@3");
  // With match kind All no match cuts off a longer one, so the reverse scan goes on to the
  // leftmost start.
  const DFA rev = build(compile({"a+"}, true), Config().set_match_kind(util::MatchKind::All));
  Cache rcache(rev);
  util::SearchInput input("xaay");
  // The span ends at 3, the end the forward search reported, and anchoring ties the match to it.
  // Scanning down, byte 1 shows a start at 2 and byte 0 a start at 1, which is the result.
  input.set_span({0, 3});
  input.set_anchored(util::AnchoredMode::yes());
  EXPECT_EQ(run_rev(rev, rcache, input), "0@1");
}

}  // namespace
}  // namespace zk::regex::hybrid
namespace zk::regex::hybrid {
namespace {
// A span ending before the haystack does reads the byte after it only as
// look-ahead, even after a search over the whole haystack filled the table.
TEST(HybridSearch, SpanEndBeforeAMatchingByte) {
  const DFA fwd = build(compile({"a+"}));
  Cache cache(fwd);
  util::SearchInput input(std::string_view("\xF0\x9F\x98\x80\x0A\x61"));
  // Four bytes, 1 to 4, which is exactly one unrolled round. The 'a' at index 5 lies outside the
  // span.
  input.set_span({1, 5});
  EXPECT_EQ(run_fwd(fwd, cache, input), "none");
  // This search covers the whole haystack and fills in transitions, among them the one on 'a'. The
  // repeat of the first span can then run on known transitions, where one read beyond byte 4 would
  // show up as a match.
  input.set_span({0, 6});
  EXPECT_EQ(run_fwd(fwd, cache, input), "0@6");
  input.set_span({1, 5});
  EXPECT_EQ(run_fwd(fwd, cache, input), "none");
}
}  // namespace
}  // namespace zk::regex::hybrid

namespace zk::regex::hybrid {
namespace {

using util::AnchoredMode;
using util::SearchInput;

// Hands the build error back to the caller, for tests about refused configurations.
platform::Result<DFA, BuildError> try_build(const NFA& nfa, const Config& config) {
  Builder builder;
  builder.configure(config);
  return builder.build_from_nfa(nfa);
}

TEST(HybridBuild, UnicodeWordBoundaries) {
  const NFA nfa = compile({"\\b"});
  // A Unicode `\b` is refused under the default configuration. The test pins the error's kind and
  // its text, including the length, so a rewording fails here.
  auto refused = try_build(nfa, Config());
  ASSERT_FALSE(refused.ok());
  const auto* unsupported = std::get_if<BuildErrorKind::Unsupported>(&refused.error().kind());
  ASSERT_NE(unsupported, nullptr);
  EXPECT_EQ(unsupported->message, kUnicodeWordBoundaryMessage);
  EXPECT_EQ(unsupported->message.size(), 177u);

  // There are two ways to get the pattern accepted: name every byte from 0x80 to 0xFF as a quit
  // byte, or set the heuristic, which must arrive at the same quit set by itself.
  util::ByteSet non_ascii;
  non_ascii.add_all(0x80, 0xFF);
  Config quits;
  quits.set_quitset(non_ascii);
  EXPECT_TRUE(try_build(nfa, quits).ok());
  Config heuristic;
  heuristic.set_unicode_word_boundary(true);
  auto built = try_build(nfa, heuristic);
  ASSERT_TRUE(built.ok());
  EXPECT_EQ(built.value().quitset(), non_ascii);
  // No ASCII byte shares a class with a non-ASCII one.
  const util::ByteClasses& classes = built.value().byte_classes();
  // Transitions are stored by class and not by byte. If an ASCII byte shared a class with a quit
  // byte, both would use one table entry, and the ASCII byte would stop the search too.
  for (unsigned a = 0; a < 0x80; ++a) {
    for (unsigned b = 0x80; b < 0x100; ++b) {
      ASSERT_NE(classes.get(static_cast<std::uint8_t>(a)), classes.get(static_cast<std::uint8_t>(b))) << a << " " << b;
    }
  }
  // Without Unicode word boundaries the heuristic adds nothing.
  auto plain = try_build(compile({"a+"}), heuristic);
  ASSERT_TRUE(plain.ok());
  EXPECT_TRUE(plain.value().quitset().is_empty());
}

TEST(HybridBuild, ByteClassesOffAndCapacity) {
  const NFA nfa = compile({"a+b"});
  Config singletons;
  singletons.set_byte_classes(false);
  auto built = try_build(nfa, singletons);
  ASSERT_TRUE(built.ok());
  // With classes off each of the 256 byte values has its own class, and end of input adds one
  // more, giving 257. Rows are a power of two wide: 2^8 is 256 and too small, so the stride
  // exponent is 9.
  EXPECT_EQ(built.value().byte_classes().alphabet_len(), 257u);
  EXPECT_EQ(built.value().stride2(), 9u);

  const std::size_t minimum = DFA::minimum_cache_capacity(nfa, nfa.byte_classes(), false);
  Config tiny;
  // One byte is below any workable size. It is refused with both numbers in the error, but once
  // the check is skipped the same setting is raised to the minimum.
  tiny.set_cache_capacity(1);
  auto refused = try_build(nfa, tiny);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().debug(),
            "BuildError { kind: CapacityTooSmall { minimum: " + std::to_string(minimum) + ", given: 1 } }");
  tiny.set_skip_cache_capacity_check(true);
  auto raised = try_build(nfa, tiny);
  ASSERT_TRUE(raised.ok());
  EXPECT_EQ(raised.value().cache_capacity(), minimum);
}

TEST(HybridConfig, OverwriteAndDebug) {
  Config first;
  first.set_minimum_cache_clear_count(3).set_cache_capacity(100);
  // Fields that the overriding configuration leaves unset keep their value, so merging in an empty
  // one changes nothing.
  EXPECT_EQ(first.overwrite(Config()).debug(), first.debug());
  Config second;
  // Setting a field to no value differs from not setting it. The explicit nullopt must replace the
  // 3 and print as `Some(None)`, while the unset capacity leaves the 100 in place.
  second.set_minimum_cache_clear_count(std::nullopt);
  const Config merged = first.overwrite(second);
  EXPECT_EQ(merged.get_minimum_cache_clear_count(), std::nullopt);
  EXPECT_EQ(merged.get_cache_capacity(), 100u);
  EXPECT_EQ(merged.debug(),
            "Config { match_kind: None, pre: None, starts_for_each_pattern: None, byte_classes: None, "
            "unicode_word_boundary: None, quitset: None, specialize_start_states: None, cache_capacity: Some(100), "
            "skip_cache_capacity_check: None, minimum_cache_clear_count: Some(None), minimum_bytes_per_state: None }");
  EXPECT_EQ(LazyStateID::from_raw(0x80000000u).debug(), "LazyStateID(2147483648)");
  EXPECT_TRUE(LazyStateID::from_raw(0x80000000u).is_unknown());
  // `kMax` is the largest id without a tag bit. Adding 1 carries into the lowest tag, which marks
  // a match state.
  EXPECT_FALSE(LazyStateID::from_raw(LazyStateID::kMax).is_tagged());
  EXPECT_TRUE(LazyStateID::from_raw(LazyStateID::kMax + 1).is_match());
}

// A DFA at its minimum capacity with the given give-up setting.
DFA at_minimum(const NFA& nfa, std::optional<std::size_t> clears, std::optional<std::size_t> per_state) {
  Config config;
  // The requested capacity of 1 is raised to the minimum, so the cache fills after few states and
  // has to clear often.
  config.set_cache_capacity(1).set_skip_cache_capacity_check(true).set_minimum_cache_clear_count(clears)
      .set_minimum_bytes_per_state(per_state);
  return build(nfa, config);
}

TEST(HybridCache, GiveUpSettings) {
  // Many states: a letter ten bytes back.
  const NFA nfa = compile({"(?-u)[a-c][a-c]{10}z"});
  std::string haystack;
  // Repeats "abcbcacab", which has no 'z'. The pattern cannot match, and the search has to read
  // all 4000 bytes unless the cache gives up.
  for (int i = 0; i < 4000; ++i) haystack += "abc"[(i * 7 + i / 3) % 3];
  struct Row {
    const char* name;
    std::optional<std::size_t> clears;
    std::optional<std::size_t> per_state;
    bool gives_up;
    std::size_t clears_done;
  };
  // With no clear limit the search goes on however often the cache clears. A limit of 0 gives up
  // when the first clear is due, with none done. In the last row 4000 bytes cannot reach a million
  // per state, so the cache gives up after its three clears. The first row's `clears_done` is not
  // compared.
  const Row rows[] = {
      {"never", std::nullopt, std::nullopt, false, 0},
      {"at the first clear", 0, std::nullopt, true, 0},
      {"after three clears", 3, 1000000, true, 3},
  };
  for (const Row& row : rows) {
    const DFA dfa = at_minimum(nfa, row.clears, row.per_state);
    Cache cache(dfa);
    SearchResult r = find_fwd(dfa, cache, SearchInput(haystack));
    EXPECT_EQ(!r.ok(), row.gives_up) << row.name;
    if (!r.ok()) {
      EXPECT_EQ(r.error().kind().type, util::MatchErrorKind::Type::GaveUp) << row.name;
      EXPECT_EQ(cache.clear_count(), row.clears_done) << row.name;
    } else {
      EXPECT_FALSE(r.value()) << row.name;
      // Shows that the cache really did run full, so finishing without an error means something.
      EXPECT_GT(cache.clear_count(), 0u) << row.name;
    }
  }
}

TEST(HybridCache, ResetAndPatternStarts) {
  const NFA small = compile({"a"});
  const NFA large = compile({"[a-z]{5}(x|y)", "b"});
  Config per_pattern;
  per_pattern.set_starts_for_each_pattern(true);
  const DFA one = build(small, per_pattern);
  const DFA two = build(large, per_pattern);
  Cache cache(one);
  // The sparse sets hold NFA states, so their capacity follows the NFA the cache currently serves
  // and must change on `reset`.
  EXPECT_EQ(cache.sparse_set_capacity(), small.states_len());
  ASSERT_TRUE(find_fwd(one, cache, SearchInput("xa")).ok());
  cache.reset(two);
  EXPECT_EQ(cache.sparse_set_capacity(), large.states_len());
  EXPECT_EQ(cache.clear_count(), 0u);
  // Starts for each pattern add six entries per pattern, and `large` has two patterns.
  EXPECT_EQ(cache.start_len(), 12u + 6u * 2u);
  // A pattern beyond the count is the dead state, and nothing is cached.
  const std::size_t states = cache.state_len();
  auto dead = two.start_state(cache, AnchoredMode::pattern(util::PatternID::must(2)), StartKind::Text);
  ASSERT_TRUE(dead.ok());
  EXPECT_EQ(dead.value(), two.dead_id());
  EXPECT_EQ(cache.state_len(), states);
  // Without per-pattern starts a pattern-anchored search is refused.
  const DFA plain = build(small);
  Cache plain_cache(plain);
  SearchInput input("a");
  input.set_anchored(AnchoredMode::pattern(util::PatternID::must(0)));
  // Unlike the pattern number out of range above, which gives a dead state, asking for a pattern's
  // start where none were built is an error.
  SearchResult refused = find_fwd(plain, plain_cache, input);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind().type, util::MatchErrorKind::Type::UnsupportedAnchored);
}

// One search: the haystack, the part of it to scan, and the outcome as `run_fwd` writes it.
struct SpanRow {
  const char* name;
  std::vector<std::string> patterns;
  std::string haystack;
  util::SearchSpan span;
  bool earliest;
  std::string expected;
};

TEST(HybridSearch, Spans) {
  // Bytes outside the span still count as context. At 1 in "ab" both neighbours are word bytes, so
  // `\b` fails; in "a b" it holds. "ab" in "xabx" with span 0 to 3 is reported only by the step
  // that reads byte 3. For earliest `a+` on "baaa", byte 1 is the first 'a' and the match state
  // appears on byte 2, giving 2.
  const SpanRow rows[] = {
      {"empty span between word bytes", {"(?-u:\\b)"}, "ab", {1, 1}, false, "none"},
      {"empty span at a boundary", {"(?-u:\\b)"}, "a b", {1, 1}, false, "0@1"},
      {"$ only at the haystack end", {"a$"}, "ab", {0, 1}, false, "none"},
      {"$ at the haystack end", {"a$"}, "ba", {0, 2}, false, "0@2"},
      {"a match ending at the span end", {"ab"}, "xabx", {0, 3}, false, "0@3"},
      {"earliest empty match at the span start", {"a*"}, "xaa", {1, 3}, true, "0@1"},
      {"earliest on an empty span", {"a*"}, "xaa", {2, 2}, true, "0@2"},
      {"leftmost-first", {"a+"}, "baaa", {0, 4}, false, "0@4"},
      {"earliest stops at the first end", {"a+"}, "baaa", {0, 4}, true, "0@2"},
      {"exhausted span", {"a*"}, "aa", {2, 1}, false, "none"},
  };
  for (const SpanRow& row : rows) {
    const DFA dfa = build(compile(row.patterns));
    // A new cache for each row, so no row depends on transitions another one computed.
    Cache cache(dfa);
    SearchInput input(row.haystack);
    input.set_span(row.span);
    input.set_earliest(row.earliest);
    EXPECT_EQ(run_fwd(dfa, cache, input), row.expected) << row.name;
  }
}

TEST(HybridSearch, QuitBytes) {
  Config heuristic;
  heuristic.set_unicode_word_boundary(true);
  // The pattern's `\b` is Unicode aware, so this configuration makes the non-ASCII bytes quit
  // bytes.
  const DFA dfa = build(compile({"\\bx"}), heuristic);
  Cache cache(dfa);
  // The byte before the start is a quit byte: Quit at start - 1 at once.
  SearchInput input(std::string_view("\xC3\xA9x"));
  // The span holds only the 'x' at 2, but byte 1, 0xA9, is needed as look-behind to choose the
  // start state. It is a quit byte, so the search fails before it reads the span.
  input.set_span({2, 3});
  EXPECT_EQ(run_fwd(dfa, cache, input), "MatchError(Quit { byte: \\xA9, offset: 1 })");
  // A quit byte inside the span stops the search there.
  EXPECT_EQ(run_fwd(dfa, cache, SearchInput(std::string_view("ab\xC3\xA9x"))), "MatchError(Quit { byte: \\xC3, offset: 2 })");
  // ASCII alone is searched.
  EXPECT_EQ(run_fwd(dfa, cache, SearchInput("ab x")), "0@4");
}

TEST(HybridSearch, PrefilterWithoutCandidate) {
  // The prefilter and the NFA are built from the same expressions, so a candidate search cannot
  // pass over something the NFA would match.
  const std::vector<syntax::hir::Hir> hirs = {nfa::thompson::testing::hir_of("needle[0-9]")};
  std::optional<meta::prefilter::Prefilter> pre = nfa::testing::prefilter_of(util::MatchKind::LeftmostFirst, hirs);
  ASSERT_TRUE(pre);
  Config config;
  // The search loop asks the prefilter again when it meets a tagged start state, so start states
  // need their tag for skips in mid-search.
  config.set_prefilter(pre).set_specialize_start_states(true);
  const DFA dfa = build(nfa::thompson::testing::compile(hirs), config);
  Cache cache(dfa);
  EXPECT_EQ(run_fwd(dfa, cache, SearchInput("no such thing here")), "none");
  // Nothing was determinised beyond the sentinels and the start state: the
  // DFA never ran.
  EXPECT_EQ(cache.state_len(), 4u);
  // The "needle" at 2 is followed by a space and not a digit, so the DFA rejects it. The one at 9
  // takes the '7' at 15, and its match ends at 16.
  EXPECT_EQ(run_fwd(dfa, cache, SearchInput("x needle needle7 y")), "0@16");
}

std::vector<std::string> overlapping(const DFA& dfa, Cache& cache, const SearchInput& input, bool utf8) {
  std::vector<std::string> out;
  // One state is created and carried through all the calls, since it holds the position and the
  // next pattern to report.
  OverlappingSearchState state = OverlappingSearchState::start();
  // The limit of 20 steps ends the test even if a search kept reporting matches. The usual way out
  // is a step without a current match.
  for (int i = 0; i < 20; ++i) {
    OverlappingResult r = find_overlapping_fwd(dfa, cache, input, state);
    // The retry may replace the current match or drop it, so the test for the end of the search
    // comes after it.
    if (r.ok() && utf8) r = find_overlapping_fwd_utf8(input, state, dfa, cache);
    if (!r.ok()) {
      out.push_back(r.error().debug());
      break;
    }
    if (!state.current_match) break;
    out.push_back(std::to_string(state.current_match->pattern.as_usize()) + "@" +
                  std::to_string(state.current_match->offset));
  }
  return out;
}

TEST(HybridSearch, OverlappingOrder) {
  Config all;
  // Under All each pattern that ends at a position is kept, so "ab" and "b" are both reported at 3
  // and again at 6.
  all.set_match_kind(util::MatchKind::All);
  const DFA dfa = build(compile({"ab", "b", "abc"}), all);
  Cache cache(dfa);
  // At one position patterns come in order of their number. The matches at 6 end with the
  // haystack, so they come from the end-of-input transition and the calls that resume in its
  // state.
  EXPECT_EQ(overlapping(dfa, cache, SearchInput("xabcab"), false),
            (std::vector<std::string>{"0@3", "1@3", "2@4", "0@6", "1@6"}));
}

TEST(HybridSearch, OverlappingUtf8Retry) {
  Config all;
  all.set_match_kind(util::MatchKind::All);
  const DFA dfa = build(compile({"", "\xE2\x82\xAC"}), all);
  Cache cache(dfa);
  // "€" is three bytes: the empty matches at 1 and 2 split it.
  SearchInput anchored(std::string_view("\xE2\x82\xAC"));
  // The span starts inside the character, so the second pattern, which needs the first byte,
  // cannot match here. Only the empty pattern is tested.
  anchored.set_span({1, 3});
  anchored.set_anchored(AnchoredMode::yes());
  // Anchored, the empty match can lie only at 1. That splits the character, and no other position
  // may be tried, so nothing is left.
  EXPECT_EQ(overlapping(dfa, cache, anchored, true), (std::vector<std::string>{}));
  SearchInput unanchored(std::string_view("\xE2\x82\xAC"));
  unanchored.set_span({1, 3});
  // Unanchored, the search may move on from 1 and 2 to 3, which is the character's end and
  // therefore a valid place for an empty match.
  EXPECT_EQ(overlapping(dfa, cache, unanchored, true), (std::vector<std::string>{"0@3"}));
}

}  // namespace
}  // namespace zk::regex::hybrid
