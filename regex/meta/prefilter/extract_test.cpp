// Literal extraction over the patterns of a regex: the union in pattern
// order (one infinite sequence makes all infinite, adjacent equal literals
// merge), and the two finishes, shrinking for leftmost-first and sorting for
// match kind All. Patterns are parsed and translated from text.
#include "regex/meta/prefilter/extract.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/hir/translate.h"

namespace zk::regex::meta::prefilter {
namespace {

using syntax::hir::ExtractDirection;
using syntax::hir::ExtractedLiteral;
using syntax::hir::Hir;
using syntax::hir::LiteralExtractor;
using syntax::hir::LiteralSeq;
using util::MatchKind;

// Checks extraction from pattern text to finished sequence in two ways: against a table of
// expected results, and against a union built step by step with the extractor itself. Both tests
// get their Hirs from one helper and compare whole sequences. The table also runs each case
// through the pointer overloads.
ExtractedLiteral E(std::string_view s) { return ExtractedLiteral::exact_of({s.begin(), s.end()}); }
ExtractedLiteral I(std::string_view s) { return ExtractedLiteral::inexact_of({s.begin(), s.end()}); }

// The result keeps the order of the patterns, which the expected unions depend on. Each pattern
// gets a new parser and translator, so nothing carries over from one to the next.
std::vector<Hir> hirs_of(const std::vector<std::string_view>& patterns) {
  std::vector<Hir> hirs;
  for (std::string_view pattern : patterns) {
    syntax::ast::Parser parser;
    auto ast = parser.parse(*syntax::ast::PatternText::from_utf8(pattern));
    EXPECT_TRUE(ast.ok()) << pattern;
    syntax::hir::Translator translator;
    auto hir = translator.translate(pattern, ast.value());
    EXPECT_TRUE(hir.ok()) << pattern;
    hirs.push_back(std::move(hir.value()));
  }
  return hirs;
}

// Used only to make failure messages readable.
std::string text(const LiteralSeq& seq) { return syntax::hir::debug(seq); }

TEST(ExtractLiterals, UnionAndFinishByMatchKind) {
  struct Case {
    const char* name;
    std::vector<std::string_view> patterns;
    MatchKind match_kind;
    // True selects the prefix functions, false the suffix ones.
    bool prefix;
    LiteralSeq expected;
  };
  // In the row with b, a and a+, sorting the union gives inexact a, exact a, exact b. The two a
  // literals then merge into one that must be inexact, because a+ can match more than a single a.
  // In the last row abc is inexact for a like reason: further a bytes may come before it.
  const std::vector<Case> cases = {
      {"no patterns", {}, MatchKind::LeftmostFirst, true, LiteralSeq::empty()},
      {"two literals in pattern order", {"foo", "bar"}, MatchKind::LeftmostFirst, true,
       LiteralSeq({E("foo"), E("bar")})},
      {"second pattern infinite", {"foo", "\\w+"}, MatchKind::LeftmostFirst, true,
       LiteralSeq::infinite()},
      {"first pattern infinite", {"[a-z]+x", "foo"}, MatchKind::LeftmostFirst, true,
       LiteralSeq::infinite()},
      {"infinite under All", {"foo", "\\w+"}, MatchKind::All, true, LiteralSeq::infinite()},
      {"equal literals of two patterns merge", {"abc", "abc"}, MatchKind::All, true,
       LiteralSeq({E("abc")})},
      {"All sorts, inexact before exact, and merges", {"b", "a", "a+"}, MatchKind::All, true,
       LiteralSeq({I("a"), E("b")})},
      {"All keeps a proper prefix first", {"abc", "ab"}, MatchKind::All, true,
       LiteralSeq({E("ab"), E("abc")})},
      {"suffixes", {"xfoo", "ybar"}, MatchKind::All, false, LiteralSeq({E("xfoo"), E("ybar")})},
      {"suffix of a repetition", {"a+bc"}, MatchKind::All, false, LiteralSeq({I("abc")})},
  };
  for (const Case& c : cases) {
    const std::vector<Hir> hirs = hirs_of(c.patterns);
    const LiteralSeq got = c.prefix ? extract_prefix_literals(c.match_kind, hirs)
                                    : extract_suffix_literals(c.match_kind, hirs);
    EXPECT_EQ(got, c.expected) << c.name << ": expected " << text(c.expected) << ", got "
                               << text(got);
    // The element type picks the overload: this vector converts to a span of pointers, the one
    // above to a span of Hir values. The pointers refer into hirs, which must stay alive and
    // unresized while they are used.
    std::vector<const Hir*> pointers;
    for (const Hir& hir : hirs) pointers.push_back(&hir);
    const LiteralSeq by_pointer = c.prefix ? extract_prefix_literals(c.match_kind, pointers)
                                           : extract_suffix_literals(c.match_kind, pointers);
    // Compared with the by-value result, not the expected one, so a failure here points to a
    // difference between the overloads.
    EXPECT_EQ(by_pointer, got) << c.name << ": the pointer list differs";
  }
}

// Leftmost-first finishes with the sequence shrunk for prefilter use in the
// direction extracted: the same as optimising the united sequence.
TEST(ExtractLiterals, LeftmostFirstIsTheOptimisedUnion) {
  const std::vector<std::vector<std::string_view>> pattern_lists = {
      {"samwise|sam", "frodo"}, {"(?i)holmes", "watson"}, {"[ab]cd+", "xyz{2}"}, {"a{3,5}z"}};
  // Each list runs in both directions, giving eight comparisons in all.
  for (const auto& patterns : pattern_lists) {
    const std::vector<Hir> hirs = hirs_of(patterns);
    for (ExtractDirection direction : {ExtractDirection::Prefix, ExtractDirection::Suffix}) {
      LiteralSeq expected = LiteralSeq::empty();
      for (const Hir& hir : hirs) {
        // This extractor keeps its default limits while the tested functions set their own, so a
        // pattern added to the lists must give the same literals under both.
        LiteralSeq one = LiteralExtractor().direction(direction).extract(hir);
        expected.union_(one);
      }
      // Done once, after all patterns are united, and in the direction of extraction, to mirror
      // the tested order of steps.
      expected.optimize(direction);
      const LiteralSeq got = direction == ExtractDirection::Prefix
                                 ? extract_prefix_literals(MatchKind::LeftmostFirst, hirs)
                                 : extract_suffix_literals(MatchKind::LeftmostFirst, hirs);
      EXPECT_EQ(got, expected) << patterns[0] << " ...: expected " << text(expected) << ", got "
                               << text(got);
    }
  }
}

}  // namespace
}  // namespace zk::regex::meta::prefilter
