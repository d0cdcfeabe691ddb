// The strategy choice as a table: each pattern (or pattern list) and
// options to the strategy chosen and, for the Core, its prefix prefilter.
#include "regex/meta/strategy_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "literal/prefilter/prefilter.h"
#include "regex/meta/core.h"
#include "regex/meta/test_support.h"

namespace zk::regex::meta {
namespace {

// "teddy" when the packed searcher can be built for `needles` on this
// machine, else the kind the choice falls back to.
std::string multi_kind(std::vector<std::string_view> needles, const char* fallback) {
  return literal::prefilter::Teddy::new_from_byte_strings(needles) ? "teddy" : fallback;
}

std::string words(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += (i > 0 ? "|" : "") + std::string("zq") + std::to_string(i);
  return out;
}

// `n` words of two letters and a number, which share no prefix (a prefix
// of every branch would be factored out of the alternation).
std::string lettered_words(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += '|';
    out += static_cast<char>('a' + i % 26);
    out += static_cast<char>('a' + i / 26 % 26);
    out += std::to_string(i);
  }
  return out;
}

// The Core's prefilter name, "none" without one, or "-" for another
// strategy.
std::string core_prefilter(const Regex& regex) {
  const Core* core = dynamic_cast<const Core*>(&regex.strategy());
  if (core == nullptr) return "-";
  return core->pre() ? std::string(core->pre()->name()) : "none";
}

TEST(StrategyChoice, Table) {
  Config all;
  all.set_match_kind(util::MatchKind::All);
  Config no_autopre;
  no_autopre.set_autopre(false);
  struct Case {
    std::vector<std::string> patterns;
    Config config;
    std::string strategy;
    std::string prefilter;
  };
  const std::string three = multi_kind({"foo", "bar", "quux"}, "aho-corasick");
  const std::vector<Case> cases = {
      {{"foo"}, {}, "prefilter memmem", "-"},
      {{"a"}, {}, "prefilter memchr", "-"},
      {{"a|b"}, {}, "prefilter memchr2", "-"},
      {{"[abc]"}, {}, "prefilter memchr3", "-"},
      {{"foo|bar|quux"}, {}, "prefilter " + three, "-"},
      {{"[a-f]"}, {}, "prefilter " + multi_kind({"a", "b", "c", "d", "e", "f"}, "byteset"), "-"},
      // Explicit groups, look-around, several patterns or All: the Core.
      {{"(foo)"}, {}, "core", "memmem"},
      {{"\\bfoo\\b"}, {}, "core", "memmem"},
      {{"(?m)^foo$"}, {}, "core", "memmem"},
      {{"(?-u:\\b)foo"}, {}, "core", "memmem"},
      {{"foo", "bar"}, {}, "core", multi_kind({"foo", "bar"}, "aho-corasick")},
      {{"foo"}, all, "core", "memmem"},
      {{"foo"}, no_autopre, "core", "none"},
      // Inexact prefixes: the Core with their prefilter.
      {{"foo\\w+"}, {}, "core", "memmem"},
      {{"(?:[ab]x)+"}, {}, "core", multi_kind({"ax", "bx"}, "aho-corasick")},
      // A prefix prefilter that is not fast, and an inner literal that is:
      // the reverse-inner strategy.
      {{"[ab]x\\w+"}, {}, "reverse inner", "-"},
      {{"\\w+"}, {}, "core", "none"},
      // Anchored at the start: no extraction, no prefilter.
      {{"\\Afoo"}, {}, "core", "none"},
      {{"\\Afoo\\z"}, {}, "core", "none"},
      // Anchored at the end only: the reverse scan from the end, whenever
      // a DFA can run it, whatever the other options.
      {{"[a-z]+\\z"}, {}, "reverse anchored", "-"},
      {{"[a-z]+\\z"}, Config().set_dfa(false), "reverse anchored", "-"},
      {{"[a-z]+\\z"}, Config().set_dfa(false).set_hybrid(false), "core", "none"},
      {{"[a-z]+\\z"}, no_autopre, "reverse anchored", "-"},
      {{"[a-z]+\\z"}, all, "reverse anchored", "-"},
      {{"foo\\z", "bar"}, {}, "core", multi_kind({"foo", "bar"}, "aho-corasick")},
      // A plain alternation of literals: Aho-Corasick from 3,000 branches.
      {{words(3000)}, {}, "prefilter aho-corasick", "-"},
      {{"(?:" + words(3000) + ")\\b"}, {}, "core", "-"},
      // Case-insensitive: Aho-Corasick with letters of either case.
      {{"(?i)" + lettered_words(3000)}, {}, "prefilter aho-corasick", "-"},
  };
  for (const Case& c : cases) {
    const Regex regex = testing::regex_of(c.patterns, c.config);
    const std::string what = c.patterns.front().substr(0, 40);
    EXPECT_EQ(regex.strategy_name(), c.strategy) << what;
    if (c.prefilter != "-") {
      EXPECT_EQ(core_prefilter(regex), c.prefilter) << what;
    }
  }
}

// A case-insensitive list goes to the regex engines when a branch holds a
// case-sensitive letter or a large class, under the All match kind, and
// below 3,000 branches.
TEST(StrategyChoice, CaseInsensitiveListsTheAutomatonCannotTake) {
  Config all;
  all.set_match_kind(util::MatchKind::All);
  const std::vector<std::pair<std::string, Config>> cases = {
      {"(?i)" + lettered_words(3000) + "|(?-i:x)1", Config()},
      {"(?i)" + lettered_words(3000) + "|[a-z]1", Config()},
      {"(?i)" + lettered_words(3000), all},
      {"(?i)" + lettered_words(2999), Config()},
  };
  for (const auto& [pattern, config] : cases) {
    const Regex regex = testing::regex_of({pattern}, config);
    EXPECT_NE(regex.strategy_name(), "prefilter aho-corasick") << pattern.substr(pattern.size() - 20);
  }
}

TEST(StrategyChoice, TwoThousandNineHundredNinetyNineWordsGetTheCore) {
  const Regex regex = testing::regex_of({words(2999)});
  EXPECT_EQ(regex.strategy_name(), "core");
}

TEST(StrategyChoice, AnExplicitPrefilterIsUsedAsGiven) {
  const std::vector<std::string_view> needles{"zz"};
  std::optional<prefilter::Prefilter> pre =
      prefilter::Prefilter::new_from_byte_strings(util::MatchKind::LeftmostFirst, needles);
  ASSERT_TRUE(pre);
  Config config;
  config.set_prefilter(pre).set_autopre(false);
  const Regex regex = testing::regex_of({"zz[0-9]"}, config);
  const Core* core = dynamic_cast<const Core*>(&regex.strategy());
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(core->pre());
  EXPECT_EQ(&core->pre()->choice(), &pre->choice());
  EXPECT_TRUE(regex.is_accelerated());
}

TEST(StrategyChoice, AnNfaOverTheSizeLimitFailsTheBuild) {
  Config small;
  small.set_nfa_size_limit(1000);
  Builder builder;
  builder.configure(small);
  auto built = builder.build_many_from_strings(std::vector<std::string>{"\\w{20}x"});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().size_limit(), std::optional<std::uint64_t>(1000));
}

}  // namespace
}  // namespace zk::regex::meta
