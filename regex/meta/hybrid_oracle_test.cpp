// The lazy DFA pair of the Core (forward scan for the end, anchored reverse
// scan for the start) held against an outside engine on the syntax both
// share: the leftmost-first match span of random patterns over random
// haystacks, anchored and not, in Unicode and in bytes mode. The outside
// engine is used by this test only.
#include <gtest/gtest.h>
#include <re2/re2.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "regex/meta/regex_info.h"
#include "regex/meta/wrappers/hybrid.h"
#include "regex/nfa/compiler.h"
#include "regex/nfa/testing/common_syntax.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/engines.h"

namespace zk::regex::meta {
namespace {

using util::SearchInput;

// Asks for submatch 0 alone, the whole match, so capture groups play no part. The result is
// half-open byte offsets as text, such as 2..5 for three bytes from offset 2, 4..4 for an empty
// match there, or none.
std::string outside_span(const RE2& re, const std::string& haystack, bool anchored) {
  re2::StringPiece match;
  if (!re.Match(haystack, 0, haystack.size(), anchored ? RE2::ANCHOR_START : RE2::UNANCHORED, &match, 1)) {
    return "none";
  }
  // The match is a view into the haystack's own bytes, so the pointer difference is the start
  // offset.
  const std::size_t start = static_cast<std::size_t>(match.data() - haystack.data());
  return std::to_string(start) + ".." + std::to_string(start + match.size());
}

// Returns void because the ASSERT macros need it. The first mismatch ends the whole run, before
// the count at the end is checked.
void run(bool unicode, std::uint32_t seed, int cases) {
  nfa::testing::CommonSyntaxGenerator gen{std::mt19937(seed), unicode};
  int compared = 0;
  int matched = 0;
  for (int i = 0; i < cases; ++i) {
    bool empty = false;
    const std::string common = gen.expr(3, empty);
    // RE2 does not know the u flag, so it gets the bare pattern and its bytes mode comes from the
    // Latin-1 encoding option below.
    const std::string ours = unicode ? common : "(?-u)" + common;
    std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir(ours);
    ASSERT_TRUE(hir) << ours;
    std::optional<nfa::thompson::NFA> forward = nfa::testing::directed_nfa_of(*hir, unicode, false);
    std::optional<nfa::thompson::NFA> reverse = nfa::testing::directed_nfa_of(*hir, unicode, true);
    ASSERT_TRUE(forward && reverse) << ours;
    const std::optional<wrappers::HybridEngine> engine =
        wrappers::HybridEngine::new_(RegexInfo(Config(), std::span(&*hir, 1)), std::nullopt, *forward, *reverse);
    ASSERT_TRUE(engine) << ours;
    // One cache serves all twelve searches of a pattern, six haystacks each unanchored and
    // anchored, so later searches run on a cache that earlier ones have used.
    wrappers::HybridCache cache = engine->create_cache();

    RE2::Options options;
    // A pattern RE2 rejects is reported by the assertion on ok() instead of its log.
    options.set_log_errors(false);
    if (!unicode) options.set_encoding(RE2::Options::EncodingLatin1);
    const RE2 re2(common, options);
    ASSERT_TRUE(re2.ok()) << common << ": " << re2.error();
    for (int h = 0; h < 6; ++h) {
      const std::string haystack = gen.haystack();
      for (bool anchored : {false, true}) {
        SearchInput input(haystack);
        if (anchored) input.set_anchored(util::AnchoredMode::yes());
        const wrappers::HybridEngine::SearchResult got = engine->try_search(cache, input);
        const std::string where = "pattern " + ours + " haystack " + nfa::testing::hex(haystack) +
                                  (anchored ? " anchored" : "");
        // An error from the lazy DFA, such as giving up, fails the test and is not counted as no
        // match.
        ASSERT_TRUE(got.ok()) << got.error().debug() << " for " << where;
        // Must be spelled exactly as outside_span does, since the two are compared as text.
        const std::string ours_span = got.value() ? std::to_string(got.value()->start()) + ".." +
                                                        std::to_string(got.value()->end())
                                                  : "none";
        ASSERT_EQ(ours_span, outside_span(re2, haystack, anchored)) << where;
        ++compared;
        if (got.value()) ++matched;
      }
    }
  }
  // Guards against a run that agrees only because nothing matches: 1500 patterns give 18000
  // searches, of which more than 4500 must match.
  EXPECT_GT(matched, compared / 4) << matched << " of " << compared << " searches matched";
}

// The fixed seeds make the generator start from the same state on each run, so a failing case can
// be reproduced.
TEST(HybridOracle, UnicodeMode) { run(true, 3, 1500); }
TEST(HybridOracle, BytesMode) { run(false, 4, 1500); }

}  // namespace
}  // namespace zk::regex::meta
