// The split of a pattern around its inner literal, as tables: which
// patterns split, where (the prefix, compared with the HIR of the prefix
// pattern written without groups), and which literals the inner prefilter
// searches; and the copy without capture groups against the HIR of the
// pattern written without them.
#include "regex/meta/reverse_inner_split.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/meta/test_support.h"

namespace zk::regex::meta {
namespace {

namespace hir = syntax::hir;
using hir::Hir;
using testing::hir_of;

std::string literals_text(const std::vector<hir::ExtractedLiteral>& literals) {
  std::string out;
  for (const hir::ExtractedLiteral& literal : literals) {
    if (!out.empty()) out += ",";
    out += hir::quoted_bytes(literal.bytes);
    if (literal.exact) out += "!";
  }
  return out;
}

TEST(HirWithoutCaptures, MatchesThePatternWrittenWithoutGroups) {
  struct Case {
    const char* pattern;
    const char* without;
  };
  const std::vector<Case> cases = {
      {"(a)", "a"},
      {"(a)(b)c", "abc"},
      {"(?:(a)|(b))", "[ab]"},
      {"(x)*", "x*"},
      {"(?:(x)y)+?", "(?:xy)+?"},
      {"(\\b)", "\\b"},
      {"()", ""},
      {"((\\w+)\\s+(?P<n>abc))\\w+", "\\w+\\s+abc\\w+"},
      {"(foo|bar)|(baz)", "foo|bar|baz"},
      {"[a&&b]", "[a&&b]"},
      {"(?i)(k)", "(?i)k"},
  };
  for (const Case& c : cases) {
    const Hir got = hir_without_captures(hir_of(c.pattern));
    const Hir want = hir_of(c.without);
    EXPECT_EQ(got, want) << c.pattern << ": expected " << hir::debug(want) << ", got " << hir::debug(got);
  }
}

TEST(HirWithoutCaptures, DeepTreesUseNoCallDepth) {
  Hir deep = Hir::literal(std::string_view("a"));
  for (std::uint32_t i = 0; i < 200000; ++i) {
    deep = Hir::capture(hir::Capture(i % 7 + 1, std::nullopt, std::move(deep)));
    if (i % 2 == 0) deep = Hir::repetition(hir::Repetition(0, 1, true, std::move(deep)));
  }
  const Hir copy = hir_without_captures(deep);
  ASSERT_TRUE(copy.is<hir::Repetition>());
  EXPECT_EQ(copy.properties().explicit_captures_len(), 0u);
}

TEST(ReverseInnerSplit, Table) {
  struct Case {
    std::vector<std::string> patterns;
    // The prefix as a pattern, or null when there is no split.
    const char* prefix;
    // The inner literals, quoted and comma-separated ("!" marks exact).
    std::string literals;
    // The kind of the inner prefilter.
    std::string kind;
  };
  const std::vector<Case> cases = {
      {{"\\w+\\s+abc\\w+"}, "\\w+\\s+", "\"abc\"", "memmem"},
      {{"\\w+\\s+Holmes\\s+\\w+"}, "\\w+\\s+", "\"Holmes\"", "memmem"},
      // Groups anywhere, at the top included, do not prevent the split.
      {{"(\\w+)\\s+(abc)\\w+"}, "\\w+\\s+", "\"abc\"", "memmem"},
      {{"((\\w+\\s+abc)\\w+)"}, "\\w+\\s+", "\"abc\"", "memmem"},
      // The first item that gives a fast prefilter is the split point.
      {{"\\d+[a-z]zq\\w+xyz"}, "\\d+[a-z]", "\"zq\"", "memmem"},
      // The whole rest of the pattern is the longer literal when it serves.
      {{"[0-9]+foo(?:bar)?\\s"}, "[0-9]+", "\"foo\"", "memmem"},
      {{"\\s+ab(?:cdef|cdeg)"}, "\\s+", "\"abcde\"", "memmem"},
      // ... even when its optimisation keeps less than the item alone: the
      // rare leading byte of "Qxy" and "Qxz".
      {{"\\s+Qx[yz]"}, "\\s+", "\"Q\"", "memchr"},
      // Several patterns, or a top that is no concatenation: no split.
      {{"\\w+abc", "\\w+def"}, nullptr, "", ""},
      {{"abc"}, nullptr, "", ""},
      {{"\\w+"}, nullptr, "", ""},
      {{"\\w+abc|\\d+def"}, nullptr, "", ""},
      {{"(\\w+abc)*"}, nullptr, "", ""},
      {{"\\b"}, nullptr, "", ""},
      {{""}, nullptr, "", ""},
      // Groups whose removal merges the concatenation into one literal.
      {{"(ab)(cd)"}, nullptr, "", ""},
      // A fast literal only in the first item.
      {{"abc\\w+"}, nullptr, "", ""},
      // No item with a finite, fast literal sequence.
      {{"\\w+\\s+\\d+"}, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<Hir> hirs;
    for (const std::string& p : c.patterns) hirs.push_back(hir_of(p));
    std::vector<const Hir*> pointers;
    for (const Hir& h : hirs) pointers.push_back(&h);
    const std::optional<ReverseInnerSplit> split = reverse_inner_split(pointers);
    const std::string& what = c.patterns.front();
    if (c.prefix == nullptr) {
      EXPECT_FALSE(split) << what << ": expected no split, got prefix " << hir::debug(split->prefix);
      continue;
    }
    ASSERT_TRUE(split) << what << ": expected a split";
    const Hir want = hir_of(c.prefix);
    EXPECT_EQ(split->prefix, want) << what << ": expected prefix " << hir::debug(want) << ", got "
                                   << hir::debug(split->prefix);
    EXPECT_EQ(literals_text(split->literals), c.literals) << what;
    EXPECT_EQ(split->preinner.name(), c.kind) << what;
    EXPECT_TRUE(split->preinner.is_fast()) << what;
  }
}

TEST(InnerPrefilter, LiteralsAreInexactAndSlowOrInfiniteSetsGiveNone) {
  struct Case {
    const char* pattern;
    // Null when there is no prefilter.
    const char* literals;
  };
  const std::vector<Case> cases = {
      {"abc", "\"abc\""},
      {"abc\\w", "\"abc\""},
      {"\\w", nullptr},
      {"", nullptr},
      {"a*", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<InnerPrefilter> inner = inner_prefilter_from_hir(hir_of(c.pattern));
    if (c.literals == nullptr) {
      EXPECT_FALSE(inner) << c.pattern << ": expected none, got " << literals_text(inner->literals);
      continue;
    }
    ASSERT_TRUE(inner) << c.pattern;
    EXPECT_EQ(literals_text(inner->literals), c.literals) << c.pattern;
    EXPECT_EQ(inner->pre.max_needle_len(), inner->literals.front().bytes.size()) << c.pattern;
  }
}

}  // namespace
}  // namespace zk::regex::meta
