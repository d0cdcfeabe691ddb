// The meta regex's records: the options' merge rule and defaults, the build
// error's texts and accessors, the retry conversions and the plain literal
// alternation test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/meta/build_error.h"
#include "regex/meta/builder.h"
#include "regex/meta/config.h"
#include "regex/meta/literal_alternatives.h"
#include "regex/meta/regex_info.h"
#include "regex/meta/retry.h"
#include "regex/meta/test_support.h"

namespace zk::regex::meta {
namespace {

using testing::hir_of;

// These tests check the small records that surround the meta engine, without running a regex
// search. The config tests read options through getters that supply defaults and merge configs
// with `overwrite`, where an unset option and one set to none must behave differently. The error
// tests drive `Builder` into failure and read the cause back through the accessors, and the retry
// tests turn match errors into offsets or retry values. The last two build a `RegexInfo` from
// parsed patterns and check what is derived from it.
TEST(MetaConfig, UnsetOptionsReadTheirDefaults) {
  const Config c;
  EXPECT_EQ(c.get_match_kind(), util::MatchKind::LeftmostFirst);
  EXPECT_TRUE(c.get_utf8_empty());
  EXPECT_TRUE(c.get_autopre());
  EXPECT_FALSE(c.get_prefilter());
  EXPECT_EQ(c.get_which_captures(), WhichCaptures::All);
  EXPECT_EQ(c.get_nfa_size_limit(), std::optional<std::size_t>(10485760));
  EXPECT_EQ(c.get_onepass_size_limit(), std::optional<std::size_t>(1048576));
  // A plain number, unlike the size limits around it, which are optional because they can be
  // switched off.
  EXPECT_EQ(c.get_hybrid_cache_capacity(), 2097152u);
  EXPECT_TRUE(c.get_hybrid());
  EXPECT_TRUE(c.get_dfa());
  EXPECT_EQ(c.get_dfa_size_limit(), std::optional<std::size_t>(40960));
  EXPECT_EQ(c.get_dfa_state_limit(), std::optional<std::size_t>(30));
  EXPECT_TRUE(c.get_onepass());
  EXPECT_TRUE(c.get_backtrack());
  EXPECT_TRUE(c.get_byte_classes());
  EXPECT_EQ(c.get_line_terminator(), '\n');
  // Compared with the function that supplies the default, not with a fixed number.
  EXPECT_EQ(c.get_pool_capacity(), util::default_pool_capacity());
  // Every option still prints `None` after the getters have run, so reading a default does not
  // store it. `overwrite` relies on this to tell unset options apart.
  EXPECT_EQ(c.debug(),
            "Config { match_kind: None, utf8_empty: None, autopre: None, pre: None, which_captures: None, "
            "nfa_size_limit: None, onepass_size_limit: None, hybrid_cache_capacity: None, hybrid: None, "
            "dfa: None, dfa_size_limit: None, dfa_state_limit: None, onepass: None, backtrack: None, "
            "byte_classes: None, line_terminator: None, pool_capacity: None }");
}

TEST(MetaConfig, OverwriteKeepsUnsetApartFromNone) {
  Config five;
  five.set_nfa_size_limit(5).set_dfa(false);
  const Config unset;
  EXPECT_EQ(five.overwrite(unset).get_nfa_size_limit(), std::optional<std::size_t>(5));
  // The default for `dfa` is true, so a merge that copied the other side's getter values would
  // turn it back on here.
  EXPECT_FALSE(five.overwrite(unset).get_dfa());
  Config none;
  // An explicit none means "no limit". It counts as set, so it must replace the 5; treated as
  // unset, it would leave the 5 in place.
  none.set_nfa_size_limit(std::nullopt);
  EXPECT_EQ(five.overwrite(none).get_nfa_size_limit(), std::nullopt);
  // The base's unset options stay unset: the other side's defaults do not
  // leak in.
  EXPECT_EQ(unset.overwrite(five).debug(), five.debug());
  Config kind;
  kind.set_match_kind(util::MatchKind::All).set_pool_capacity(3);
  // `overwrite` returns a new config and leaves `five` as it was, which is why its limit of 5 can
  // still be expected after the merge with `none`.
  const Config merged = five.overwrite(kind);
  EXPECT_EQ(merged.get_match_kind(), util::MatchKind::All);
  EXPECT_EQ(merged.get_pool_capacity(), 3u);
  EXPECT_EQ(merged.get_nfa_size_limit(), std::optional<std::size_t>(5));
}

TEST(MetaConfig, OverwriteSharesThePrefilter) {
  const std::vector<std::string_view> needles{"foo"};
  std::optional<prefilter::Prefilter> pre =
      prefilter::Prefilter::new_from_byte_strings(util::MatchKind::LeftmostFirst, needles);
  ASSERT_TRUE(pre);
  Config with;
  with.set_prefilter(pre);
  const Config merged = Config().overwrite(with);
  ASSERT_TRUE(merged.get_prefilter());
  // The same address after `set_prefilter` and a merge shows that the choice is shared along the
  // way, not rebuilt or copied.
  EXPECT_EQ(&merged.get_prefilter()->choice(), &pre->choice());
  // Set to none wins over a prefilter.
  Config none;
  none.set_prefilter(std::nullopt);
  EXPECT_FALSE(merged.overwrite(none).get_prefilter());
}

TEST(MetaBuildError, SyntaxErrorsNameThePatternAndTheFirstParseErrorWins) {
  struct Case {
    std::vector<std::string> patterns;
    // Index of the pattern that the error must name.
    std::size_t pid;
    // True when the parser rejects the pattern, false when it parses but cannot be translated.
    bool parse;
  };
  const Case cases[] = {
      {{"a", "(", "c"}, 1, true},
      // The first fails to translate (invalid UTF-8 with utf8 on), the third
      // to parse: every pattern is parsed first.
      {{"(?-u:\\xFF)", "b", "["}, 2, true},
      {{"(?-u:\\xFF)", "b"}, 0, false},
  };
  for (const Case& c : cases) {
    auto built = Builder().build_many_from_strings(c.patterns);
    ASSERT_FALSE(built.ok()) << c.patterns[c.pid];
    const BuildError& error = built.error();
    EXPECT_EQ(error.display(), "error parsing pattern " + std::to_string(c.pid));
    ASSERT_NE(error.syntax_error(), nullptr);
    EXPECT_EQ(error.syntax_error()->is_parse(), c.parse) << c.patterns[c.pid];
    // Only an NFA error can carry a size limit, so for a syntax error this accessor stays empty.
    EXPECT_FALSE(error.size_limit());
  }
}

TEST(MetaBuildError, NfaErrorsCarryTheSizeLimit) {
  Config tiny;
  // Fifty copies of a Unicode word class need far more than 10, so the build is certain to hit the
  // limit.
  tiny.set_nfa_size_limit(10);
  Builder builder;
  builder.configure(tiny);
  auto built = builder.build_many_from_strings(std::vector<std::string>{"\\w{50}"});
  ASSERT_FALSE(built.ok());
  EXPECT_EQ(built.error().display(), "error building NFA");
  EXPECT_EQ(built.error().size_limit(), std::optional<std::uint64_t>(10));
  EXPECT_EQ(built.error().syntax_error(), nullptr);
  // Another NFA failure shows the same display text, so only `size_limit` tells the two apart.
  const BuildError other = BuildError::nfa(nfa::thompson::BuildError::too_many_states(5));
  EXPECT_FALSE(other.size_limit());
  EXPECT_EQ(other.display(), "error building NFA");
  EXPECT_EQ(other.debug().rfind("BuildError { kind: NFA(", 0), 0u) << other.debug();
}

TEST(MetaRetry, QuitAndGaveUpBecomeTheirOffset) {
  // Only the offset survives the conversion: the byte that caused the quit is dropped and 12
  // remains. The limited variant wraps the offset in `fail`, since its result can also be
  // `quadratic`.
  EXPECT_EQ(RetryError::from_match_error(util::MatchError::quit('\n', 12)), 12u);
  EXPECT_EQ(RetryError::from_match_error(util::MatchError::gave_up(3)), 3u);
  EXPECT_EQ(RetryError::from_match_error_limited(util::MatchError::gave_up(7)), RetryError::fail(7));
  EXPECT_EQ(RetryError::quadratic().debug(), "Quadratic");
  EXPECT_EQ(RetryError::fail(7).debug(), "Fail(7)");
}

// GoogleTest runs suites whose names end in "DeathTest" before the others, and each statement dies
// in a child process whose error output is matched against the text.
TEST(MetaRetryDeathTest, OtherKindsAreImpossible) {
  EXPECT_DEATH(RetryError::from_match_error(util::MatchError::haystack_too_long(9)),
               "found impossible error in meta engine: haystack of length 9 is too long");
  EXPECT_DEATH(RetryError::from_match_error_limited(util::MatchError::unsupported_anchored(util::AnchoredMode::yes())),
               "found impossible error in meta engine: anchored searches are not supported or enabled");
}

// For n = 3 the result is "w0x|w1x|w2x". The closing "x" keeps "w1x" from being a prefix of
// "w12x", so every branch is a distinct word that no other begins with.
std::string words_alternation(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i > 0) out += '|';
    out += "w" + std::to_string(i) + "x";
  }
  return out;
}

TEST(MetaPlainLiteralAlternatives, NeedThreeThousandBranchesOfOnePattern) {
  const syntax::hir::Hir three_thousand = hir_of(words_alternation(3000));
  // The array holds pointers only, so the parsed pattern must outlive it. Each call passes the
  // same list to `RegexInfo` and to the function, as both must describe the same patterns.
  const syntax::hir::Hir* one[] = {&three_thousand};
  const RegexInfo info(Config(), one);
  const std::optional<std::vector<std::string>> words = plain_literal_alternatives(info, one);
  ASSERT_TRUE(words);
  ASSERT_EQ(words->size(), 3000u);
  EXPECT_EQ(words->front(), "w0x");
  EXPECT_EQ((*words)[1234], "w1234x");
  EXPECT_EQ(words->back(), "w2999x");

  // One branch below the threshold is enough to refuse.
  const syntax::hir::Hir fewer = hir_of(words_alternation(2999));
  const syntax::hir::Hir* one_fewer[] = {&fewer};
  EXPECT_FALSE(plain_literal_alternatives(RegexInfo(Config(), one_fewer), one_fewer));

  // The same tree is listed twice, so nothing but the pattern count differs from the accepted
  // case.
  const syntax::hir::Hir* two[] = {&three_thousand, &three_thousand};
  EXPECT_FALSE(plain_literal_alternatives(RegexInfo(Config(), two), two));

  Config all;
  all.set_match_kind(util::MatchKind::All);
  EXPECT_FALSE(plain_literal_alternatives(RegexInfo(all, one), one));

  // The group makes the word boundary apply to the whole alternation; without it, `\b` would
  // belong to the first branch alone.
  const syntax::hir::Hir bounded = hir_of("\\b(?:" + words_alternation(3000) + ")");
  const syntax::hir::Hir* looks[] = {&bounded};
  EXPECT_FALSE(plain_literal_alternatives(RegexInfo(Config(), looks), looks));
}

TEST(MetaRegexInfo, HoldsEachPatternsPropertiesAndTheirUnion) {
  const syntax::hir::Hir a = hir_of("abc");
  const syntax::hir::Hir b = hir_of("^x+$");
  const syntax::hir::Hir* both[] = {&a, &b};
  const RegexInfo info(Config(), both);
  ASSERT_EQ(info.pattern_len(), 2u);
  EXPECT_EQ(info.props()[0], a.properties());
  EXPECT_EQ(info.props()[1], b.properties());
  // The union takes the smaller minimum, 1 from "^x+$" against 3 from "abc", and has no maximum
  // because `x+` is unbounded.
  EXPECT_EQ(info.props_union().minimum_len(), std::optional<std::uint64_t>(1));
  EXPECT_EQ(info.props_union().maximum_len(), std::nullopt);
  // "^x+$" begins with the start anchor but "abc" does not, so the union must not claim it for
  // both.
  EXPECT_FALSE(info.props_union().look_set_prefix().contains(syntax::hir::Look::Start));
}

}  // namespace
}  // namespace zk::regex::meta
