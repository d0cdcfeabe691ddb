// The reverse-suffix strategy: which patterns and options get it, the match
// spans of worked haystacks, and, for random patterns it accepts, every
// search against the Core it wraps and against the PikeVM alone, over
// haystacks dense with the suffix literal (so that later reverse scans meet
// the previous occurrence's end and fall back), every span, anchored
// requests, lazy DFA caches small enough to give up, and Unicode word
// boundaries over non-ASCII text.
#include "regex/meta/strategy/reverse_suffix.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "regex/meta/core.h"
#include "regex/meta/differential.h"
#include "regex/meta/regex_info.h"
#include "regex/meta/test_support.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::meta::strategy {
namespace {

namespace hir = syntax::hir;
using util::AnchoredMode;
using util::SearchInput;

TEST(ReverseSuffix, StrategyChoice) {
  const Config dense_only = Config().set_hybrid(false);
  const Config lazy_only = Config().set_dfa(false);
  const Config no_dfa = Config().set_dfa(false).set_hybrid(false);
  const Config no_autopre = Config().set_autopre(false);
  const Config all = Config().set_match_kind(util::MatchKind::All);
  struct Case {
    std::vector<std::string> patterns;
    Config config;
    const char* strategy;
  };
  const std::vector<Case> cases = {
      {{"\\d+ing"}, {}, "reverse suffix"},
      {{"[0-9]+ing"}, dense_only, "reverse suffix"},  // small enough for a dense DFA
      {{"\\d+ing"}, dense_only, "core"},              // Unicode digits: too many NFA states
      {{"\\d+ing"}, lazy_only, "reverse suffix"},
      {{"\\d+ing"}, no_dfa, "core"},       // nothing to run backwards
      {{"\\d+ing"}, no_autopre, "core"},
      {{"\\d+ing"}, all, "core"},
      {{"[a-zA-Z]+ing"}, {}, "core"},      // refused by the guard
      {{"\\d+ing", "\\d+ed"}, {}, "core"},  // two patterns
      {{"\\d+(?:ing|ed)"}, {}, "core"},    // no common last byte
      {{"\\d+(?:ing)?"}, {}, "core"},      // an empty suffix literal
      {{"\\A\\d+ing"}, {}, "core"},        // anchored at the start
      {{"foo\\d+ing"}, {}, "core"},        // a fast prefix prefilter
      {{"[ab]x+"}, {}, "reverse suffix"},  // a slow prefix prefilter
      {{"\\w+\\s+Holmes"}, {}, "reverse suffix"},
      {{"(\\d+)ing"}, {}, "reverse suffix"},
      // A look at the end: no removable suffix (the same literal serves the
      // reverse-inner strategy instead).
      {{"\\b\\d+ing\\b"}, {}, "reverse inner"},
  };
  for (const Case& c : cases) {
    const Regex regex = testing::regex_of(c.patterns, c.config);
    EXPECT_EQ(regex.strategy_name(), c.strategy) << c.patterns.front() << " (" << c.patterns.size() << " patterns)";
  }
}

TEST(ReverseSuffix, DebugNameAndAcceleration) {
  const Regex regex = testing::regex_of({"\\d+ing"});
  ASSERT_EQ(regex.strategy_name(), "reverse suffix");
  EXPECT_TRUE(regex.is_accelerated());
  const std::string debug = regex.strategy().debug();
  EXPECT_EQ(debug.rfind("ReverseSuffix { core: Core { ", 0), 0u) << debug;
  EXPECT_NE(debug.find(", pre: Prefilter { pre: "), std::string::npos) << debug;
  const auto* strategy = dynamic_cast<const ReverseSuffix*>(&regex.strategy());
  ASSERT_NE(strategy, nullptr);
  EXPECT_EQ(strategy->pre().name(), "memmem");
  EXPECT_EQ(regex.memory_usage(), strategy->core().memory_usage() + strategy->pre().memory_usage());
}

TEST(ReverseSuffix, WorkedHaystacks) {
  struct Case {
    const char* pattern;
    const char* haystack;
    util::SearchSpan span;
    std::optional<util::SearchSpan> expected;
  };
  const std::vector<Case> cases = {
      {"\\d+ing", "12ing345ing", {0, 11}, util::SearchSpan{0, 5}},
      {"\\d+ing", "12ing345ing", {1, 11}, util::SearchSpan{1, 5}},
      {"\\d+ing", "12ing345ing", {3, 11}, util::SearchSpan{5, 11}},
      {"\\d+ing", "xing 9ing", {0, 9}, util::SearchSpan{5, 9}},  // the first occurrence ends no match
      {"\\d+ing", "xing ing", {0, 8}, std::nullopt},
      {"\\d+ing", "12in", {0, 4}, std::nullopt},
      // The second occurrence's reverse scan meets the first one's end and
      // the Core answers: the match starts before that end.
      {"\\w+\\s+x", "x  x", {0, 4}, util::SearchSpan{0, 4}},
      {"\\w+\\s+x", "ax  x", {1, 5}, util::SearchSpan{1, 5}},
      // The greedy match runs past the occurrence the search found.
      {"\\d(?:ing)?ing", "1inging", {0, 7}, util::SearchSpan{0, 7}},
      {"\\d(?:ing)?ing", "1inging", {0, 6}, util::SearchSpan{0, 4}},
  };
  for (const Case& c : cases) {
    const Regex regex = testing::regex_of({c.pattern});
    ASSERT_EQ(regex.strategy_name(), "reverse suffix") << c.pattern;
    SearchInput input(c.haystack);
    input.set_span(c.span);
    const std::optional<util::PatternMatch> m = regex.search(input);
    const std::string what = std::string(c.pattern) + " in " + c.haystack + " over " + std::to_string(c.span.start) +
                             ".." + std::to_string(c.span.end);
    ASSERT_EQ(m.has_value(), c.expected.has_value()) << what << ": got " << testing::describe_match(m);
    if (!m) continue;
    EXPECT_EQ(m->start(), c.expected->start) << what;
    EXPECT_EQ(m->end(), c.expected->end) << what;
    const std::optional<util::MatchEnd> half = regex.find_end_for_searcher(input);
    ASSERT_TRUE(half) << what;
    EXPECT_EQ(half->offset, c.expected->end) << what;
  }
}

// The regex of `hirs` answering through `ReverseSuffix` over a Core built
// with `config` and no prefix prefilter; none when the strategy refuses.
std::optional<Regex> forced(const std::vector<hir::Hir>& hirs, const Config& config) {
  std::vector<const hir::Hir*> ptrs;
  for (const hir::Hir& h : hirs) ptrs.push_back(&h);
  RegexInfo info(config, ptrs);
  auto core = Core::new_(info, std::nullopt, ptrs);
  if (!core.ok()) return std::nullopt;
  auto built = ReverseSuffix::new_(std::move(core).value(), ptrs);
  if (!built.ok()) return std::nullopt;
  return Regex(StrategyHandle(std::move(built).value()), info);
}

// A suffix that overlaps itself: the next occurrence can start one byte
// after the previous one's start, inside it, and may end the match the
// previous one did not (its reverse scan then meets the previous end and
// the Core answers). Forced, since these patterns have fast prefixes.
TEST(ReverseSuffix, OverlappingOccurrences) {
  struct Case {
    const char* pattern;
    const char* haystack;
    std::optional<util::SearchSpan> expected;
  };
  const std::vector<Case> cases = {
      {"[a9]aa", "aaa", util::SearchSpan{0, 3}},
      {"[a9]aa", "xaaa", util::SearchSpan{1, 4}},
      {"[a9]aa", "xaa9aa", util::SearchSpan{3, 6}},
      {"[xy]abab", "ababab", std::nullopt},
      {"[xy]abab", "xabababab", util::SearchSpan{0, 5}},
      {"[ab]abab", "abababab", util::SearchSpan{1, 6}},
  };
  for (const Config& config : {Config(), Config().set_dfa(false)}) {
    for (const Case& c : cases) {
      std::vector<hir::Hir> hirs;
      hirs.push_back(testing::hir_of(c.pattern));
      const std::optional<Regex> regex = forced(hirs, config);
      ASSERT_TRUE(regex) << c.pattern << ": the strategy refuses it";
      const SearchInput input(c.haystack);
      const std::optional<util::PatternMatch> m = regex->search(input);
      const std::string what = std::string(c.pattern) + " in " + c.haystack;
      ASSERT_EQ(m.has_value(), c.expected.has_value()) << what << ": got " << testing::describe_match(m);
      Cache cache = regex->strategy().create_cache();
      EXPECT_EQ(regex->strategy().is_match(cache, input), c.expected.has_value()) << what;
      if (!m) continue;
      EXPECT_EQ(m->start(), c.expected->start) << what;
      EXPECT_EQ(m->end(), c.expected->end) << what;
    }
  }
}

// The regex of `hirs` answering through the Core alone.
Regex core_only(const std::vector<hir::Hir>& hirs, const Config& config) {
  std::vector<const hir::Hir*> ptrs;
  for (const hir::Hir& h : hirs) ptrs.push_back(&h);
  RegexInfo info(config, ptrs);
  auto core = Core::new_(info, std::nullopt, ptrs);
  if (!core.ok()) ADD_FAILURE() << "the Core does not build";
  return Regex(StrategyHandle(std::move(core).value()), info);
}

// Random patterns of the accepted shape: one to three pieces before a
// suffix literal.
class SuffixPatterns {
 public:
  explicit SuffixPatterns(unsigned seed) : rng_(seed) {}

  std::string pattern() {
    static const std::vector<std::string> pieces = {
        "\\d+", "[0-9]*", "\\w+", "\\s+", "[a-f]{1,3}", "x", "(\\d+)", "\\b", "[A-Z]?", "(?:ab|9)+",
        "[é0-9]+", "\\d{2}", "(?:\\d|ing)", "[^i]+", "(?-u:\\b)", "é",
    };
    static const std::vector<std::string> suffixes = {"ing", "ed", "x", "9", "éa", "ab", "i"};
    std::string out;
    for (std::uint32_t n = 1 + below(3); n > 0; --n) out += pieces[below(pieces.size())];
    return out + suffixes[below(suffixes.size())];
  }

  std::string haystack(std::size_t tokens) {
    static const std::vector<std::string> parts = {"ing", "12", "x", " ", "é", "ab", "ed", "9ing", "\xff",
                                                   "i",   "a",  "7", "éa", "ing9", "Q", "\n"};
    std::string out;
    for (std::size_t i = 0; i < tokens; ++i) out += parts[below(parts.size())];
    return out;
  }

  std::uint32_t below(std::size_t n) { return static_cast<std::uint32_t>(rng_() % n); }

 private:
  std::mt19937 rng_;
};

// Every span and anchored mode of `haystack`: the regex against the
// reference, through the front door's searches and the strategy's
// `is_match`.
void check_against(const Regex& got, const Regex& want, const std::string& haystack, const std::string& what,
                   SuffixPatterns& random) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(haystack.data()), haystack.size());
  ASSERT_EQ(testing::compare_globs(got, want, bytes, true), "") << what;
  Cache got_cache = got.strategy().create_cache();
  Cache want_cache = want.strategy().create_cache();
  SearchInput input(haystack);
  const std::size_t n = haystack.size();
  for (std::size_t start = 0; start <= n; ++start) {
    for (std::size_t end = start; end <= n; ++end) {
      input.set_span({start, end});
      for (const AnchoredMode& mode : {AnchoredMode::no(), AnchoredMode::yes()}) {
        input.set_anchored(mode);
        for (bool earliest : {false, true}) {
          input.set_earliest(earliest);
          const std::string diff = testing::compare(got, want, input, random.below(4), true);
          ASSERT_EQ(diff, "") << what << "\nhaystack " << nfa::testing::hex(haystack) << "\ninput " << input.debug();
          ASSERT_EQ(got.strategy().is_match(got_cache, input), want.strategy().is_match(want_cache, input))
              << "is_match, " << what << "\nhaystack " << nfa::testing::hex(haystack) << "\ninput " << input.debug();
        }
      }
    }
  }
}

TEST(ReverseSuffix, ForcedAgainstTheCoreAndThePikeVM) {
  struct Setting {
    const char* name;
    Config config;
  };
  const std::vector<Setting> settings = {
      {"default", Config()},
      {"lazy DFA", Config().set_dfa(false)},
      {"small lazy DFA cache", Config().set_dfa(false).set_hybrid_cache_capacity(4096)},
      {"dense DFA, backtrack off", Config().set_hybrid(false).set_backtrack(false)},
  };
  SuffixPatterns random(46);
  int accepted = 0;
  for (int i = 0; i < 400 && accepted < 120; ++i) {
    const std::string pattern = random.pattern();
    std::vector<hir::Hir> hirs;
    hirs.push_back(testing::hir_of(pattern));
    const Setting& setting = settings[static_cast<std::size_t>(i) % settings.size()];
    std::optional<Regex> got = forced(hirs, setting.config);
    if (!got) continue;
    ++accepted;
    const Regex core = core_only(hirs, setting.config);
    const Regex pikevm = core_only(hirs, testing::pikevm_only());
    for (int h = 0; h < 3; ++h) {
      const std::string haystack = random.haystack(h == 0 ? 4 : 8);
      check_against(*got, core, haystack, pattern + " (" + setting.name + ") against the Core", random);
      check_against(*got, pikevm, haystack, pattern + " (" + setting.name + ") against the PikeVM", random);
      if (HasFatalFailure()) return;
    }
  }
  EXPECT_GE(accepted, 60) << "too few random patterns got the strategy";
}

// Patterns whose reverse scan (the first) or forward confirmation (the
// second) needs exponentially many lazy DFA states, over a long haystack
// with a small cache: the lazy DFA gives up and the Core's fallbacks answer.
TEST(ReverseSuffix, LazyDfaThatGivesUpHandsTheSearchToTheCore) {
  const Config small = Config().set_dfa(false).set_hybrid_cache_capacity(4096);
  std::mt19937 rng(7);
  std::string haystack;
  while (haystack.size() < 20000) haystack += rng() % 2000 == 0 ? "ing" : (rng() % 2 ? "a" : "b");
  for (const char* pattern : {"[ab]{10}a[ab]*ing", "[ab]*a[ab]{10}ing"}) {
    std::vector<hir::Hir> hirs;
    hirs.push_back(testing::hir_of(pattern));
    std::optional<Regex> got = forced(hirs, small);
    ASSERT_TRUE(got) << pattern;
    const Regex want = core_only(hirs, testing::pikevm_only());
    Cache got_cache = got->strategy().create_cache();
    Cache want_cache = want.strategy().create_cache();
    SearchInput input(haystack);
    for (int i = 0; i < 40; ++i) {
      const std::size_t start = i == 0 ? 0 : rng() % haystack.size();
      input.set_span({start, haystack.size()});
      const std::string diff = testing::compare(*got, want, input, 2, true);
      ASSERT_EQ(diff, "") << pattern << " from " << start;
      ASSERT_EQ(got->strategy().is_match(got_cache, input), want.strategy().is_match(want_cache, input))
          << pattern << " from " << start;
      // Through this cache too, so that its clears can be counted.
      ASSERT_EQ(testing::describe_match(got->strategy().search(got_cache, input)),
                testing::describe_match(want.strategy().search(want_cache, input)))
          << pattern << " from " << start;
    }
    ASSERT_TRUE(got_cache.hybrid);
    EXPECT_GT(got_cache.hybrid->forward.clear_count() + got_cache.hybrid->reverse.clear_count(), 0u)
        << pattern << ": the lazy DFA never cleared its cache";
  }
}

}  // namespace
}  // namespace zk::regex::meta::strategy
