// The reverse-inner strategy: which patterns get it under which options,
// the match spans of worked haystacks, and the strategy held against the
// Core it wraps and against the PikeVM alone.
//
// The differential cases generate patterns shaped like "a run, a separator,
// an inner literal, a tail" that the strategy accepts, and haystacks dense
// in literal occurrences, so that reverse scans meet the previous
// occurrence (the minimum match start), forward scans read over later ones
// (the minimum literal start) and both fall back to the Core. The lazy DFA
// configurations include caches small enough to give up, and Unicode word
// boundaries over non-ASCII text make the DFAs quit.
#include "regex/meta/strategy/reverse_inner.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "regex/meta/differential.h"
#include "regex/meta/test_support.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::meta::strategy {
namespace {

using util::AnchoredMode;
using util::PatternID;
using util::SearchInput;
using util::SearchSpan;

const ReverseInner* reverse_inner_of(const Regex& regex) {
  return dynamic_cast<const ReverseInner*>(&regex.strategy());
}

TEST(ReverseInnerChoice, Table) {
  Config all;
  all.set_match_kind(util::MatchKind::All);
  Config no_autopre;
  no_autopre.set_autopre(false);
  Config no_dfa;
  no_dfa.set_dfa(false);
  Config no_hybrid;
  no_hybrid.set_hybrid(false);
  Config no_dfas;
  no_dfas.set_dfa(false).set_hybrid(false);
  struct Case {
    std::string pattern;
    Config config;
    std::string strategy;
  };
  const std::vector<Case> cases = {
      {"\\w+\\s+abc\\w+", {}, "reverse inner"},
      {"\\w+\\s+abc\\w+", no_dfa, "reverse inner"},
      // The dense DFAs only for an ASCII pattern small enough for them.
      {"(?-u:\\w+\\s+abc\\w+)", no_hybrid, "reverse inner"},
      {"\\w+\\s+abc\\w+", no_hybrid, "core"},
      {"\\w+\\s+Holmes\\s+\\w+", {}, "reverse inner"},
      {"(\\w+)\\s+(abc)\\w+", {}, "reverse inner"},
      {"\\b\\w+\\s+Holmes\\b", {}, "reverse inner"},
      // No DFA to run backwards, options that rule it out, or All.
      {"\\w+\\s+abc\\w+", no_dfas, "core"},
      {"\\w+\\s+abc\\w+", no_autopre, "core"},
      {"\\w+\\s+abc\\w+", all, "core"},
      // Anchored at the start, a fast prefix prefilter, no inner literal,
      // a literal only in the first item.
      {"\\A\\w+\\s+abc\\w+", {}, "core"},
      {"abc\\s+\\w+", {}, "core"},
      {"\\w+\\s+\\d+", {}, "core"},
      {"(?:\\w+\\s+abc)|\\w", {}, "core"},
      // The guard refuses: the literal's bytes may all occur in the
      // prefix, which has neither a fixed length nor an isolated edge.
      {"\\w+abc\\w+", {}, "core"},
      // A fixed-length prefix passes the guard.
      {"[a-z][a-z][0-9]xabc\\w+", {}, "reverse inner"},
  };
  for (const Case& c : cases) {
    const Regex regex = testing::regex_of({c.pattern}, c.config);
    EXPECT_EQ(regex.strategy_name(), c.strategy) << c.pattern << " under " << c.config.debug();
  }
  // Two patterns never split.
  EXPECT_EQ(testing::regex_of({"\\w+\\s+abc\\w+", "\\w+\\s+def\\w+"}).strategy_name(), "core");
}

TEST(ReverseInnerChoice, FieldsAndOperations) {
  const Regex regex = testing::regex_of({"\\w+\\s+abc\\w+"});
  const ReverseInner* strategy = reverse_inner_of(regex);
  ASSERT_NE(strategy, nullptr);
  EXPECT_TRUE(strategy->is_accelerated());
  EXPECT_EQ(strategy->preinner().name(), "memmem");
  const std::string debug = strategy->debug();
  for (const char* field : {"ReverseInner { core: Core {", ", preinner: ", ", nfarev: ", ", hybrid: ", ", dfa: "}) {
    EXPECT_NE(debug.find(field), std::string::npos) << field << " in " << debug.substr(0, 200);
  }
  EXPECT_GT(strategy->memory_usage(), strategy->core().memory_usage());
  // With the dense reverse DFA the lazy one is absent, and so is its cache.
  Cache cache = strategy->create_cache();
  EXPECT_EQ(cache.revhybrid.has_value(), !strategy->has_reverse_dfa());
  strategy->reset_cache(cache);

  const Regex lazy = testing::regex_of({"\\w+\\s+abc\\w+"}, Config().set_dfa(false));
  const ReverseInner* lazy_strategy = reverse_inner_of(lazy);
  ASSERT_NE(lazy_strategy, nullptr);
  EXPECT_FALSE(lazy_strategy->has_reverse_dfa());
  Cache lazy_cache = lazy_strategy->create_cache();
  EXPECT_TRUE(lazy_cache.revhybrid.has_value());
  lazy_strategy->reset_cache(lazy_cache);
}

// Worked haystacks: the match the strategy reports, which must be the
// PikeVM's, for the dense and the lazy reverse DFA.
TEST(ReverseInnerSearch, WorkedHaystacks) {
  struct Case {
    const char* pattern;
    std::string haystack;
    const char* span;  // "none" or "s..e"
  };
  const std::vector<Case> cases = {
      {"\\w+\\s+abc\\w+", "foo abcd", "0..8"},
      // The first occurrence has nothing before it that the prefix accepts.
      {"\\w+\\s+abc\\w+", "abc foo  abcxyz", "4..15"},
      // The forward scan finds no end: no match.
      {"\\w+\\s+abc\\w+", "x abc", "none"},
      // The forward scan stops past the next occurrence: the Core answers.
      {"\\w+\\s+abc\\w*[!?]", "x abcabcz abc!", "2..14"},
      {"\\w+\\s+Holmes\\s+\\w+", "said  Sherlock Holmes  to Watson", "6..25"},
      {"\\w+\\s+Holmes\\s+\\w+", "Holmes Holmes Holmes", "0..20"},
      {"\\w+\\s+Holmes\\s+\\w+", "a Holmes", "none"},
      // A Unicode word boundary before non-ASCII text: the DFAs quit and
      // the fallback answers.
      {"\\b\\w+\\s+Holmes\\b", "d\xC3\xA9j\xC3\xA0 Holmes", "0..13"},
      {"\\b\\w+\\s+Holmes\\b", "\xC3\xA9 Holmesx", "none"},
  };
  for (const Config& config : {Config(), Config().set_dfa(false)}) {
    for (const Case& c : cases) {
      const Regex regex = testing::regex_of({c.pattern}, config);
      ASSERT_EQ(regex.strategy_name(), "reverse inner") << c.pattern;
      const Regex want = testing::regex_of({c.pattern}, testing::pikevm_only());
      const SearchInput input(c.haystack);
      const std::optional<util::PatternMatch> m = regex.search(input);
      const std::string got = m ? std::to_string(m->start()) + ".." + std::to_string(m->end()) : "none";
      EXPECT_EQ(got, c.span) << c.pattern << " over " << nfa::testing::hex(c.haystack);
      EXPECT_EQ(testing::describe_match(m), testing::describe_match(want.search(input))) << c.pattern;
    }
  }
}

// The fast search alone: where each minimum ends it with Quadratic, and
// where a reverse scan stopping just above the previous occurrence's end
// does not.
TEST(ReverseInnerSearch, MinimumsEndTheFastSearch) {
  struct Case {
    const char* pattern;
    std::string haystack;
    const char* want;  // "quadratic", "none" or "s..e"
  };
  const std::vector<Case> cases = {
      {"\\w+\\s+abc\\w+", "foo abcd", "0..8"},
      // The reverse scan from the second occurrence reads down to the
      // first one's end and no further.
      {"\\w+\\s+abc\\w+", "abc; foo abcxyz", "5..15"},
      // One byte less between them: confirming the start at 4 would read
      // the byte at 3, inside the first occurrence.
      {"\\w+\\s+abc\\w+", "abc foo abcxyz", "quadratic"},
      // The forward scan from 0 reads over the occurrence at 5 and stops
      // at 7; the reverse scan from 5 alone would find no start.
      {"\\w+\\s+ab\\w*\\s", "x abzab!", "quadratic"},
      // The first occurrence has no start before it; the reverse scan
      // from the second would read below the first one's end.
      {"[a-z]+\\s+ab\\w", "ab abz", "quadratic"},
      // The same with a byte between them that no start crosses.
      {"[a-z]+\\s+ab\\w", "ab; x abz", "4..9"},
  };
  for (const Config& config : {Config(), Config().set_dfa(false)}) {
    for (const Case& c : cases) {
      const Regex regex = testing::regex_of({c.pattern}, config);
      const ReverseInner* strategy = reverse_inner_of(regex);
      ASSERT_NE(strategy, nullptr) << c.pattern << " gets " << regex.strategy_name();
      Cache cache = strategy->create_cache();
      const SearchInput input(c.haystack);
      const ReverseInner::InnerResult result = strategy->search_inner(cache, input);
      std::string got;
      if (!result.ok()) {
        got = result.error().kind() == RetryError::Kind::Quadratic ? "quadratic" : "fail";
      } else if (const std::optional<util::PatternMatch>& m = result.value()) {
        got = std::to_string(m->start()) + ".." + std::to_string(m->end());
      } else {
        got = "none";
      }
      EXPECT_EQ(got, c.want) << c.pattern << " over " << nfa::testing::hex(c.haystack)
                             << (config.get_dfa() ? " (dense reverse DFA)" : " (lazy reverse DFA)");
      // The searches give the PikeVM's answer whichever way they went.
      const Regex want = testing::regex_of({c.pattern}, testing::pikevm_only());
      EXPECT_EQ(testing::describe_match(regex.search(input)), testing::describe_match(want.search(input)))
          << c.pattern;
    }
  }
}

TEST(ReverseInnerSearch, GroupsAreResolvedOverTheMatchAlone) {
  const Regex regex = testing::regex_of({"(\\w+)\\s+(abc)(\\w+)"});
  ASSERT_EQ(regex.strategy_name(), "reverse inner");
  const std::string haystack = "!! key abcdef ??";
  const SearchInput input(haystack);
  util::Captures caps = regex.create_captures();
  std::vector<util::Slot> slots(caps.slots().size(), 0);
  const std::optional<PatternID> pid = regex.search_slots(input, slots);
  EXPECT_EQ(testing::describe_slots(pid, slots), "p0 [4, 14, 4, 7, 8, 11, 11, 14]");
  // Implicit slots only, and none at all.
  std::vector<util::Slot> two(2, 0);
  EXPECT_EQ(testing::describe_slots(regex.search_slots(input, two), two), "p0 [4, 14]");
  EXPECT_EQ(regex.search_slots(input, {}), std::optional<PatternID>(PatternID::must(0)));
}

// Generates patterns "run separator literal tail" and literal-dense text.
class InnerShapes {
 public:
  explicit InnerShapes(std::uint32_t seed) : rng_(seed) {}

  std::uint32_t below(std::uint32_t n) { return static_cast<std::uint32_t>(rng_() % n); }

  std::string pattern() {
    static const char* const kRuns[] = {"\\w+", "[a-c]+", "\\d+", "[a-z]{2}", "\\w{1,3}", "(\\w+)", "\\b\\w+",
                                        "(?-u:\\b)\\w+", "[0-9a]*", "x", "\\w+?", "(?:ab|c)+"};
    static const char* const kSeparators[] = {"\\s+", " ", "[ ,]+", "-", "\\s*", "(\\s)"};
    static const char* const kLiterals[] = {"ab", "abc", "ba", "Holmes", "aa", "b", "(ab)", "[ab]c"};
    static const char* const kTails[] = {"\\w+", "\\s+\\w+", "[a-z]*", "\\d", "(\\w)?", "b+", "\\b", "",
                                         "\\s+\\w+?", "(?-u:\\b)", "(a|bc)", "\\z", "$"};
    std::string p;
    if (below(4) == 0) p += "(?i)";
    p += kRuns[below(std::size(kRuns))];
    if (below(3) == 0) p += kRuns[below(std::size(kRuns))];
    p += kSeparators[below(std::size(kSeparators))];
    p += kLiterals[below(std::size(kLiterals))];
    p += kTails[below(std::size(kTails))];
    // ASCII classes make NFAs small enough for the dense DFAs.
    if (below(3) == 0) p = "(?-u:" + p + ")";
    return p;
  }

  std::string haystack(std::size_t max_len) {
    static const char* const kPieces[] = {"ab", "abc", "ba", "Holmes", "a", "b", "c", " ", "  ", ",", "-",
                                          "1", "x", "\xC3\xA9", "\xE2\x82\xAC", "\xFF", "\n", "AB"};
    std::string s;
    const std::size_t target = below(static_cast<std::uint32_t>(max_len + 1));
    while (s.size() < target) s += kPieces[below(std::size(kPieces))];
    if (s.size() > max_len) s.resize(max_len);
    return s;
  }

 private:
  std::mt19937 rng_;
};

struct Configuration {
  const char* name;
  Config config;
};

std::vector<Configuration> configurations() {
  return {
      {"default", Config()},
      {"dfa off", Config().set_dfa(false)},
      {"hybrid off", Config().set_hybrid(false)},
      {"no DFA state limit", Config().set_dfa_state_limit(std::nullopt)},
      {"small lazy DFA cache", Config().set_dfa(false).set_hybrid_cache_capacity(2048)},
      {"backtrack and onepass off", Config().set_backtrack(false).set_onepass(false)},
  };
}

// The four searches of `strategy` against those of its Core on one input,
// with one cache for both; empty when they agree.
std::string compare_with_core(const ReverseInner& strategy, Cache& cache, const SearchInput& input) {
  const Core& core = strategy.core();
  const bool earliest = input.earliest();
  const auto m = strategy.search(cache, input);
  const auto cm = core.search(cache, input);
  if (earliest ? m.has_value() != cm.has_value() : m != cm) {
    return "search: " + testing::describe_match(m) + " but the Core gives " + testing::describe_match(cm);
  }
  const auto h = strategy.search_half(cache, input);
  const auto ch = core.search_half(cache, input);
  if (earliest ? h.has_value() != ch.has_value() : h != ch) {
    return "search_half: " + testing::describe_end(h) + " but the Core gives " + testing::describe_end(ch);
  }
  if (h.has_value() != m.has_value()) return "search and search_half disagree";
  const bool is = strategy.is_match(cache, input);
  if (is != core.is_match(cache, input) || is != m.has_value()) return "is_match disagrees";
  if (earliest) return "";
  std::vector<util::Slot> slots(strategy.group_info().slot_len(), 0);
  std::vector<util::Slot> core_slots(slots.size(), 0);
  const auto pid = strategy.search_slots(cache, input, slots);
  const auto core_pid = core.search_slots(cache, input, core_slots);
  if (testing::describe_slots(pid, slots) != testing::describe_slots(core_pid, core_slots)) {
    return "search_slots: " + testing::describe_slots(pid, slots) + " but the Core gives " +
           testing::describe_slots(core_pid, core_slots);
  }
  return "";
}

void check_pattern(const std::string& pattern, InnerShapes& shapes, bool every_span,
                   std::map<std::string, int>& accepted) {
  const Regex want = testing::regex_of({pattern}, testing::pikevm_only());
  for (const Configuration& c : configurations()) {
    const Regex regex = testing::regex_of({pattern}, c.config);
    const ReverseInner* strategy = reverse_inner_of(regex);
    if (strategy == nullptr) continue;
    ++accepted[c.name];
    Cache cache = strategy->create_cache();
    for (int h = 0; h < 4; ++h) {
      const std::string haystack = shapes.haystack(every_span ? 14 : 40);
      SearchInput input(haystack);
      const std::size_t n = haystack.size();
      std::vector<SearchSpan> spans = {{0, n}, {n + 1, n}};
      if (every_span) {
        for (std::size_t start = 0; start <= n; ++start) {
          for (std::size_t end = start; end <= n; ++end) spans.push_back({start, end});
        }
      } else {
        for (int i = 0; i < 6; ++i) {
          const std::size_t end = shapes.below(static_cast<std::uint32_t>(n + 1));
          spans.push_back({shapes.below(static_cast<std::uint32_t>(end + 1)), end});
        }
      }
      for (const SearchSpan& span : spans) {
        input.set_span(span);
        for (const AnchoredMode& mode :
             {AnchoredMode::no(), AnchoredMode::yes(), AnchoredMode::pattern(PatternID::must(0))}) {
          input.set_anchored(mode);
          for (bool earliest : {false, true}) {
            input.set_earliest(earliest);
            const std::string where = "pattern " + pattern + "\nhaystack " + nfa::testing::hex(haystack) +
                                      "\ninput " + input.debug() + "\nconfiguration " + c.name;
            ASSERT_EQ(compare_with_core(*strategy, cache, input), "") << where;
            ASSERT_EQ(testing::compare(regex, want, input, shapes.below(4), true), "") << where;
          }
        }
      }
    }
  }
}

TEST(ReverseInnerDifferential, ShapedPatternsAgainstTheCoreAndThePikeVM) {
  InnerShapes shapes(46);
  std::map<std::string, int> accepted;
  for (int i = 0; i < 160; ++i) {
    check_pattern(shapes.pattern(), shapes, i % 8 == 0, accepted);
    if (HasFatalFailure()) return;
  }
  for (const Configuration& c : configurations()) {
    EXPECT_GT(accepted[c.name], 20) << "patterns given the reverse-inner strategy under " << c.name;
  }
}

// A lazy cache that gives up over long text, and literals every few bytes.
TEST(ReverseInnerDifferential, LongLiteralDenseText) {
  InnerShapes shapes(7);
  const std::vector<std::string> patterns = {"\\w+\\s+ab\\w+", "[a-c]+\\s+Holmes\\s+\\w+", "\\b\\w+\\s+abc\\b",
                                             "\\w+ ba[a-z]*", "(\\w+)\\s+(b)\\w*"};
  for (const std::string& pattern : patterns) {
    const Regex want = testing::regex_of({pattern}, testing::pikevm_only());
    for (const Configuration& c : configurations()) {
      const Regex regex = testing::regex_of({pattern}, c.config);
      const ReverseInner* strategy = reverse_inner_of(regex);
      if (strategy == nullptr) continue;
      Cache cache = strategy->create_cache();
      for (int h = 0; h < 6; ++h) {
        std::string haystack = shapes.haystack(4000);
        SearchInput input(haystack);
        const std::string where = "pattern " + pattern + " configuration " + c.name;
        ASSERT_EQ(compare_with_core(*strategy, cache, input), "") << where;
        ASSERT_EQ(testing::compare(regex, want, input, 2, true), "") << where;
        // Every match in turn, as the printers find them.
        std::size_t at = 0;
        while (at <= haystack.size()) {
          input.set_span({at, haystack.size()});
          const auto m = regex.search(input);
          const auto w = want.search(input);
          ASSERT_EQ(testing::describe_match(m), testing::describe_match(w)) << where << " from " << at;
          if (!m) break;
          at = m->end() > m->start() ? m->end() : m->end() + 1;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zk::regex::meta::strategy
