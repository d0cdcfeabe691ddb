// The prefilter choice and every kind's searches, held against a brute-force
// leftmost-first search over the needle list. The packed searcher depends on
// the processor, so where the choice would take `Teddy` a test accepts the
// kind the choice falls back to when it cannot be built.
#include "regex/meta/prefilter/prefilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/meta/prefilter/prefilter_reference.h"

namespace zk::regex::meta::prefilter {
namespace {

using reference::bytes_of;
using util::MatchKind;

// These tests pin which prefilter kind a needle list gets and that each kind's searches return the
// right span. The choice tests build through `make`, compare name, speed flag and longest needle
// with a table, and use `teddy_builds` to pick the expectation for the machine at hand. The search
// tests go round the choice: `reference::every_kind` builds the kinds that serve a list, and
// `find` and `prefix` of each are compared with the brute-force answers, first on a table of edges
// and then on random input. The text helpers only feed failure messages.
std::string span_text(const std::optional<SearchSpan>& span) {
  return span ? span->debug() : "none";
}

// Each needle adds at least its two quotes, so a length above 1 means that a needle has already
// been written, even an empty one: {"", "a"} becomes ["", "a"].
std::string needles_text(const std::vector<std::string_view>& needles) {
  std::string out = "[";
  for (std::string_view needle : needles) {
    if (out.size() > 1) out += ", ";
    out += '"' + std::string(needle) + '"';
  }
  return out + "]";
}

// Fixes the match kind to leftmost-first, so tests that need `MatchKind::All` call
// `PrefilterChoice` directly. The result is empty for a list no prefilter can serve.
std::optional<Prefilter> make(const std::vector<std::string_view>& needles) {
  return Prefilter::new_from_byte_strings(MatchKind::LeftmostFirst, needles);
}

// Asks the packed builder itself instead of testing for processor features, so the expectation
// follows whatever decides the real choice.
bool teddy_builds(const std::vector<std::string_view>& needles) {
  return literal::prefilter::Teddy::new_from_byte_strings(needles).has_value();
}

TEST(PrefilterChoice, KindsByNeedles) {
  struct Case {
    std::vector<std::string_view> needles;
    // The kind's name, or "" for no prefilter.
    std::string_view kind;
    // Taken instead when the packed searcher cannot be built.
    std::string_view without_teddy;
    // Holds for `kind` only; a fallback taken in its place is expected to be not fast. In the
    // table a packed searcher counts as fast for {"foo", "bar"} but not for {"foo", "ba"}, where
    // the shortest needle has two bytes.
    bool is_fast;
  };
  // An empty needle rules out a prefilter wherever it stands in the list, hence the rows with it
  // first and last. The remaining rows step through one needle, two and three single bytes, and
  // then mixed lengths or more needles.
  const std::vector<Case> cases = {
      {{}, "", "", false},
      {{"", "a"}, "", "", false},
      {{"a", ""}, "", "", false},
      {{"a"}, "memchr", "memchr", true},
      {{"ab"}, "memmem", "memmem", true},
      {{"a", "b"}, "memchr2", "memchr2", true},
      {{"a", "b", "c"}, "memchr3", "memchr3", true},
      {{"a", "bc"}, "teddy", "aho-corasick", false},
      {{"a", "b", "c", "d"}, "teddy", "byteset", false},
      {{"foo", "bar"}, "teddy", "aho-corasick", true},
      {{"foo", "ba"}, "teddy", "aho-corasick", false},
  };
  for (const Case& c : cases) {
    const std::optional<Prefilter> pre = make(c.needles);
    const std::string input = needles_text(c.needles);
    if (c.kind.empty()) {
      // The streamed message is evaluated only when the expectation fails, that is when `pre`
      // holds a value, so the dereference never meets an empty optional.
      EXPECT_FALSE(pre.has_value()) << "needles " << input << " gave " << pre->debug();
      // The refusal must not depend on the match kind, so the same list is tried under `All` too.
      EXPECT_FALSE(PrefilterChoice::new_from_byte_strings(MatchKind::All, c.needles).has_value());
      continue;
    }
    ASSERT_TRUE(pre.has_value()) << "needles " << input;
    const bool teddy = c.kind == "teddy" && teddy_builds(c.needles);
    // For {"a", "b", "c", "d"} this gives "teddy" where the packed searcher builds and "byteset"
    // where it does not. Rows that name another kind are unaffected by the processor.
    const std::string_view expected = c.kind == "teddy" && !teddy ? c.without_teddy : c.kind;
    EXPECT_EQ(pre->name(), expected) << "needles " << input;
    EXPECT_EQ(pre->is_fast(), expected == c.kind ? c.is_fast : false) << "needles " << input;
    // Computed from the row instead of being listed in it: {"foo", "ba"} gives 3, and the
    // prefilter must report the same.
    std::size_t longest = 0;
    for (std::string_view needle : c.needles) longest = std::max(longest, needle.size());
    EXPECT_EQ(pre->max_needle_len(), longest) << "needles " << input;
  }
}

TEST(PrefilterChoice, MemoryUsageAndDebugForms) {
  const std::optional<Prefilter> memmem = make({"ab"});
  ASSERT_TRUE(memmem);
  EXPECT_EQ(memmem->memory_usage(), 2u);
  EXPECT_TRUE(memmem->is_fast());
  // `rfind` with position 0 can match only at the start, so a result of 0 means the text begins
  // with this prefix. The finder's inner fields are left unpinned.
  EXPECT_EQ(memmem->debug().rfind("Prefilter { pre: Memmem { finder: Finder {", 0), 0u)
      << memmem->debug();
  EXPECT_NE(memmem->debug().find(", is_fast: true, max_needle_len: 2 }"), std::string::npos)
      << memmem->debug();
  EXPECT_EQ(make({"a"})->debug(), "Prefilter { pre: Memchr(97), is_fast: true, max_needle_len: 1 }");
  EXPECT_EQ(make({"a", "b"})->choice().debug(), "Memchr2(97, 98)");
  EXPECT_EQ(make({"a", "b", "c"})->choice().debug(), "Memchr3(97, 98, 99)");
  EXPECT_EQ(make({"a"})->memory_usage(), 0u);
  ByteSet set;
  // The flags are indexed by byte value, so the debug form lists 97 before 120 whatever order they
  // were set in.
  set.flags['x'] = set.flags['a'] = true;
  EXPECT_EQ(PrefilterChoice(set).debug(), "ByteSet([97, 120])");
  EXPECT_EQ(set.memory_usage(), 0u);
  EXPECT_FALSE(set.is_fast());

  const std::vector<std::string_view> words = {"foo", "bar", "quux"};
  if (auto teddy = literal::prefilter::Teddy::new_from_byte_strings(words)) {
    // The total must be taken before the next statement moves `teddy` into the choice. It adds the
    // packed searcher and the anchored automaton kept beside it.
    const std::uint64_t expected = teddy->searcher.memory_usage() + teddy->anchored_ac->memory_usage();
    const Prefilter pre = Prefilter::from_choice(PrefilterChoice(Teddy{std::move(*teddy)}), 4);
    EXPECT_EQ(pre.memory_usage(), expected);
    EXPECT_TRUE(pre.is_fast());
    EXPECT_EQ(pre.choice().debug().rfind("Teddy {", 0), 0u) << pre.choice().debug();
  }
  // Unlike the packed searcher, the automaton has to build on every machine, so its absence fails
  // the test instead of skipping the block.
  auto ac = literal::prefilter::AhoCorasick::new_from_byte_strings(words);
  ASSERT_TRUE(ac);
  const std::uint64_t ac_memory = ac->memory_usage();
  const Prefilter pre = Prefilter::from_choice(PrefilterChoice(AhoCorasick{std::move(*ac)}), 4);
  EXPECT_EQ(pre.memory_usage(), ac_memory);
  EXPECT_FALSE(pre.is_fast());
  EXPECT_EQ(pre.name(), "aho-corasick");
  EXPECT_EQ(pre.choice().debug().rfind("AhoCorasick {", 0), 0u) << pre.choice().debug();
}

// More than 128 needles: the packed builder gives up, so the automaton
// serves, a DFA up to 500 needles and a contiguous NFA above.
TEST(PrefilterChoice, ManyNeedlesGoToAhoCorasick) {
  // The two counts sit on either side of the switch from DFA to contiguous NFA, and both are well
  // past the packed builder's limit.
  for (std::size_t count : {500u, 501u}) {
    std::vector<std::string> owned;
    // The closing "x" keeps one needle from being a prefix of another: "n1" would begin "n10", but
    // "n1x" does not.
    for (std::size_t i = 0; i < count; ++i) owned.push_back("n" + std::to_string(i) + "x");
    // The views are taken only once `owned` is complete, because a growing vector may relocate its
    // strings and leave earlier views dangling.
    const std::vector<std::string_view> needles(owned.begin(), owned.end());
    const std::optional<PrefilterChoice> choice =
        PrefilterChoice::new_from_byte_strings(MatchKind::LeftmostFirst, needles);
    ASSERT_TRUE(choice) << count << " needles";
    const auto* ac = std::get_if<AhoCorasick>(&choice->kind());
    ASSERT_NE(ac, nullptr) << count << " needles gave " << choice->name();
    EXPECT_EQ(ac->inner.ac.kind(), count <= 500 ? literal::aho_corasick::AutomatonKind::DFA
                                                : literal::aho_corasick::AutomatonKind::ContiguousNFA)
        << count << " needles";
  }
}

TEST(PrefilterChoice, FromLiteralsIgnoresExactness) {
  using syntax::hir::ExtractedLiteral;
  const std::vector<ExtractedLiteral> literals = {ExtractedLiteral::exact_of({'a', 'b'})};
  const std::optional<PrefilterChoice> choice =
      PrefilterChoice::new_from_literals(MatchKind::LeftmostFirst, literals);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->name(), "memmem");
  // One inexact and one exact literal still give `memchr2`: only the bytes decide, and two single
  // bytes are enough.
  const std::vector<ExtractedLiteral> inexact = {ExtractedLiteral::inexact_of({'a'}),
                                                 ExtractedLiteral::exact_of({'b'})};
  EXPECT_EQ(PrefilterChoice::new_from_literals(MatchKind::All, inexact)->name(), "memchr2");
  EXPECT_FALSE(PrefilterChoice::new_from_literals(MatchKind::LeftmostFirst, {}).has_value());
}

// The searches at the edges that matter, for every kind of each needle list.
TEST(PrefilterSearch, EdgeCasesForEveryKind) {
  struct Case {
    const char* name;
    std::vector<std::string_view> needles;
    std::string_view haystack;
    SearchSpan span;
    std::optional<SearchSpan> find;
    std::optional<SearchSpan> prefix;
    // The single-byte kinds' prefix where it differs: they judge the byte at
    // the span start whenever it lies inside the haystack.
    std::optional<std::optional<SearchSpan>> single_byte_prefix = std::nullopt;
  };
  // Spans are half-open, and {3, 2} is the exhausted form with the start one past the end. In
  // "leftmost start wins over list order", "b" at 1 beats "cd" at 2 although "cd" is listed first;
  // where "ab" and "abc" both start at 0, the earlier entry wins and the span is {0, 2}.
  const std::vector<Case> cases = {
      {"single-byte prefix of an empty span sees the byte at its start", {"d"}, "abcdef", {3, 3},
       std::nullopt, std::nullopt, SearchSpan{3, 4}},
      {"single-byte prefix of an empty span, another byte", {"c", "e"}, "abcdef", {3, 3}, std::nullopt,
       std::nullopt},
      {"one byte at the span start", {"d"}, "abcdef", {3, 4}, SearchSpan{3, 4}, SearchSpan{3, 4}},
      {"span start at the haystack end", {"a", "b"}, "ab", {2, 2}, std::nullopt, std::nullopt},
      {"exhausted span", {"a", "b", "c"}, "abc", {3, 2}, std::nullopt, std::nullopt},
      {"byte after the span end is not seen", {"e", "f", "x", "y"}, "abcdef", {0, 4}, std::nullopt,
       std::nullopt},
      {"empty span of four single bytes", {"a", "b", "c", "d"}, "abcdef", {1, 1}, std::nullopt, std::nullopt,
       SearchSpan{1, 2}},
      {"needle longer than the span", {"cde"}, "abcdef", {2, 4}, std::nullopt, std::nullopt},
      {"needle exactly the span", {"cde"}, "abcdef", {2, 5}, SearchSpan{2, 5}, SearchSpan{2, 5}},
      {"needle cut by the span end", {"xx", "def"}, "abcdef", {0, 5}, std::nullopt, std::nullopt},
      {"leftmost start wins over list order", {"cd", "b"}, "abcd", {0, 4}, SearchSpan{1, 2},
       std::nullopt},
      {"first in list order at one start", {"ab", "abc"}, "abcd", {0, 4}, SearchSpan{0, 2},
       SearchSpan{0, 2}},
      {"prefix only at the span start", {"bc", "zz"}, "abcd", {0, 4}, SearchSpan{1, 3}, std::nullopt},
      {"prefix from a later span start", {"bc", "zz"}, "abcd", {1, 4}, SearchSpan{1, 3},
       SearchSpan{1, 3}},
      {"empty haystack", {"a", "bc"}, "", {0, 0}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const Haystack haystack = bytes_of(c.haystack);
    // The reference must agree with the table before it judges the kinds.
    ASSERT_EQ(reference::find(c.needles, haystack, c.span), c.find) << c.name;
    ASSERT_EQ(reference::prefix(c.needles, haystack, c.span), c.prefix) << c.name;
    // A single row exercises several kinds: {"d"} runs as memchr, byteset and memmem, and also as
    // the multi-needle kinds when they build.
    for (const PrefilterChoice& kind : reference::every_kind(c.needles)) {
      const Prefilter pre = Prefilter::from_choice(kind, 0);
      EXPECT_EQ(pre.find(haystack, c.span), c.find)
          << c.name << ": find of " << kind.name() << " over " << c.span.debug() << ": expected "
          << span_text(c.find) << ", got " << span_text(pre.find(haystack, c.span));
      // The outer optional says whether the row has a separate answer for single-byte kinds; when
      // unset, `prefix` applies to them too. The inner one is the answer itself, so "no match"
      // stays distinct from "not given".
      const std::optional<SearchSpan> want_prefix =
          reference::prefix_reads_past_span_end(kind) ? c.single_byte_prefix.value_or(c.prefix) : c.prefix;
      ASSERT_EQ(reference::prefix_of_kind(kind, c.needles, haystack, c.span), want_prefix)
          << c.name << ": the reference for " << kind.name();
      EXPECT_EQ(pre.prefix(haystack, c.span), want_prefix)
          << c.name << ": prefix of " << kind.name() << " over " << c.span.debug() << ": expected "
          << span_text(want_prefix) << ", got " << span_text(pre.prefix(haystack, c.span));
    }
  }
}

// Every kind against the brute force on random needle lists, haystacks and
// spans over a four-letter alphabet, so that needles occur often, overlap
// and share prefixes. Spans include empty ones and ones at the haystack end.
TEST(PrefilterSearch, EveryKindAgreesWithBruteForce) {
  // The fixed seed makes a failure repeatable with the same standard library. The distributions
  // are not specified bit for bit, so another library may draw other lists.
  std::mt19937 rng(19);
  // Draws from 0 to n - 1, so `n` must be at least 1: at 0 the subtraction wraps to the largest
  // `size_t`. Callers whose bound can be zero add 1 to it.
  const auto below = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const auto random_text = [&](std::size_t len) {
    std::string text;
    for (std::size_t i = 0; i < len; ++i) text += static_cast<char>('a' + below(4));
    return text;
  };
  // Indexed by the alternative's position in the kind variant, so it needs a slot for each
  // alternative.
  std::size_t kinds_seen[7] = {};
  for (int round = 0; round < 400; ++round) {
    const std::size_t needle_count = 1 + below(round % 4 == 0 ? 40 : 6);
    // Every third round uses one-byte needles only, which is what gets the single-byte kinds
    // built. In the other rounds needles reach up to five bytes.
    const std::size_t max_len = round % 3 == 0 ? 1 : 1 + below(5);
    std::vector<std::string> owned;
    // Lengths start at 1 because `every_kind` needs non-empty needles. Duplicates do occur: a
    // one-byte round with more than four needles must repeat a letter.
    for (std::size_t i = 0; i < needle_count; ++i) owned.push_back(random_text(1 + below(max_len)));
    const std::vector<std::string_view> needles(owned.begin(), owned.end());
    // Long enough for the vector kernels, short enough to search often.
    const std::string text = random_text(below(300));
    const Haystack haystack = bytes_of(text);
    const std::vector<PrefilterChoice> kinds = reference::every_kind(needles);
    // Without this check a list that no kind serves would pass with nothing compared.
    ASSERT_FALSE(kinds.empty()) << needles_text(needles);
    if (auto chosen = PrefilterChoice::new_from_byte_strings(MatchKind::LeftmostFirst, needles)) {
      kinds_seen[chosen->kind().index()]++;
    }
    for (int s = 0; s < 30; ++s) {
      std::size_t start = below(text.size() + 1);
      // For a text of 10 and a start of 4, `below(7)` adds 0 to 6, so the end lies between 4 and
      // 10 and the span never leaves the haystack.
      std::size_t end = start + below(text.size() - start + 1);
      // The first two spans are forced because chance would seldom give them: the empty span at
      // the haystack end, where no byte is left to judge, and an empty span elsewhere, where a
      // single-byte `prefix` may still match.
      if (s == 0) start = end = text.size();
      if (s == 1) end = start;
      const SearchSpan span{start, end};
      const auto want_find = reference::find(needles, haystack, span);
      for (const PrefilterChoice& kind : kinds) {
        const Prefilter pre = Prefilter::from_choice(kind, 0);
        const auto want_prefix = reference::prefix_of_kind(kind, needles, haystack, span);
        const auto got_find = pre.find(haystack, span);
        const auto got_prefix = pre.prefix(haystack, span);
        ASSERT_EQ(got_find, want_find)
            << "find of " << kind.name() << " for needles " << needles_text(needles) << " in \""
            << text << "\" over " << span.debug() << ": expected " << span_text(want_find)
            << ", got " << span_text(got_find);
        ASSERT_EQ(got_prefix, want_prefix)
            << "prefix of " << kind.name() << " for needles " << needles_text(needles) << " in \""
            << text << "\" over " << span.debug() << ": expected " << span_text(want_prefix)
            << ", got " << span_text(got_prefix);
      }
    }
  }
  // The random lists reach the single-byte kinds, the substring and at least
  // one multi-needle kind.
  EXPECT_GT(kinds_seen[0], 0u);
  EXPECT_GT(kinds_seen[3], 0u);
  // Which multi-needle kind gets chosen depends on the processor, so either counter may stay at
  // zero, but not both.
  EXPECT_GT(kinds_seen[4] + kinds_seen[6], 0u);
}

TEST(Prefilter, CopiesShareTheKind) {
  const std::optional<Prefilter> pre = make({"foo", "bar"});
  ASSERT_TRUE(pre);
  const Prefilter copy = *pre;
  // Equal addresses show that a copy refers to the same choice object and does not duplicate its
  // search tables.
  EXPECT_EQ(&copy.choice(), &pre->choice());
  // "bar" starts at 2 and "foo" at 5, so the later list entry wins by its earlier start.
  EXPECT_EQ(copy.find(bytes_of("xxbarfoo"), {0, 8}), (SearchSpan{2, 5}));
}

}  // namespace
}  // namespace zk::regex::meta::prefilter
