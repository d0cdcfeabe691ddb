// Required-literal extraction, its three sequence operations, the quality
// gates of the inner literals and the fast line regex, row by row.
#include "regexmatcher/required_literals.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "regexmatcher/hir_steps.h"
#include "regexmatcher/matcher.h"

namespace zk::regexmatcher {
namespace {

namespace hir = regex::syntax::hir;
using hir::ExtractedLiteral;
using hir::LiteralSeq;

// The expression the matcher compiles for `pattern`, Unicode on, no line
// terminator.
hir::Hir hir_of(const std::string& pattern, bool unicode = true) {
  RegexBackedConfig config;
  config.unicode = unicode;
  auto built = RegexBackedMatcherBuilder::build_hir(config, std::vector<std::string>{pattern});
  EXPECT_TRUE(built.ok()) << pattern;
  if (!built.ok()) return hir::Hir::empty();
  return std::move(built).value().hir;
}

std::string required(const std::string& pattern, bool unicode = true) {
  return hir::debug(required_literals_of_hir(RequiredLiteralLimits(), hir_of(pattern, unicode)).seq);
}

RequiredLiteralSeq seq_of(std::vector<ExtractedLiteral> literals, bool prefix = true) {
  return RequiredLiteralSeq{LiteralSeq(std::move(literals)), prefix};
}

TEST(RequiredLiterals, Extraction) {
  struct Row {
    const char* pattern;
    bool unicode;
    const char* expected;
  };
  const Row rows[] = {
      {"x{20}", true, "Seq[I(\"xxxxxxxxxx\")]"},
      {"x{3}", true, "Seq[E(\"xxx\")]"},
      {"[a-k]", true, "Seq[inf]"},
      {"[abc]", true, "Seq[E(\"a\"), E(\"b\"), E(\"c\")]"},
      {"foo|bar", true, "Seq[E(\"foo\"), E(\"bar\")]"},
      {"\\w+foo\\d", true, "Seq[I(\"foo\")]"},
      {"a?", true, "Seq[E(\"a\"), E(\"\")]"},
      {"a??", true, "Seq[E(\"\"), E(\"a\")]"},
      {"a*", true, "Seq[I(\"a\"), E(\"\")]"},
      {"(ab)+", true, "Seq[I(\"ab\")]"},
      {"a{2,4}", true, "Seq[I(\"aa\")]"},
      {"\\bfoo\\b", true, "Seq[E(\"foo\")]"},
      {"[0-9_]+quux[0-9_]+", false, "Seq[I(\"quux\")]"},
      // A really good sequence ends the concatenation at once.
      {"[a-z]+(?:hello|world)[a-z]+[0-9_]+", false, "Seq[I(\"hello\"), I(\"world\")]"},
      // An empty class cannot match: nothing is required, nothing can be found.
      {"a[^\\x00-\\x{10FFFF}]b", true, "Seq[]"},
      {"\xC3\xA9", true, "Seq[E(\"\\xC3\\xA9\")]"},
  };
  for (const Row& row : rows) EXPECT_EQ(required(row.pattern, row.unicode), row.expected) << row.pattern;
}

TEST(RequiredLiterals, SequenceOperations) {
  const RequiredLiteralLimits limits;
  const auto exact = [](const char* s) { return ExtractedLiteral::exact_of(std::vector<std::uint8_t>(s, s + std::char_traits<char>::length(s))); };
  const auto inexact = [](const char* s) { return ExtractedLiteral::inexact_of(std::vector<std::uint8_t>(s, s + std::char_traits<char>::length(s))); };

  // Cross: exact literals grow, inexact ones stay.
  RequiredLiteralSeq crossed = required_literals_cross(limits, seq_of({exact("a"), inexact("b")}), seq_of({exact("x"), inexact("y")}));
  EXPECT_EQ(hir::debug(crossed.seq), "Seq[E(\"ax\"), I(\"ay\"), I(\"b\")]");
  // A second operand chosen from the middle of a concatenation is chosen, not crossed.
  RequiredLiteralSeq chosen = required_literals_cross(limits, seq_of({exact("a")}), seq_of({exact("xyz")}, false));
  EXPECT_EQ(hir::debug(chosen.seq), "Seq[I(\"xyz\")]");
  EXPECT_FALSE(chosen.prefix);
  // Too large a product makes the second operand infinite: the first turns inexact.
  std::vector<ExtractedLiteral> nine;
  for (char c = 'a'; c < 'a' + 9; ++c) nine.push_back(ExtractedLiteral::exact_of({static_cast<std::uint8_t>(c)}));
  RequiredLiteralSeq big = required_literals_cross(limits, seq_of(nine), seq_of(nine));
  EXPECT_EQ(big.seq.len(), std::optional<std::size_t>(9));
  EXPECT_TRUE(big.seq.is_inexact());
  // An infinite second operand makes a first one holding an empty literal infinite.
  RequiredLiteralSeq with_empty = required_literals_cross(limits, seq_of({exact("")}), RequiredLiteralSeq{LiteralSeq::infinite(), true});
  EXPECT_FALSE(with_empty.seq.is_finite());

  // Union: appended and deduplicated; prefix only when both are.
  RequiredLiteralSeq united = required_literals_union(limits, seq_of({exact("a")}), seq_of({exact("a"), exact("b")}, false));
  EXPECT_EQ(hir::debug(united.seq), "Seq[E(\"a\"), E(\"b\")]");
  EXPECT_FALSE(united.prefix);
  // Over the total, literals are cut to 4 bytes first.
  std::vector<ExtractedLiteral> long40, long30;
  for (int i = 0; i < 40; ++i) long40.push_back(ExtractedLiteral::exact_of({'a', 'b', 'c', 'd', static_cast<std::uint8_t>(i)}));
  for (int i = 0; i < 30; ++i) long30.push_back(ExtractedLiteral::exact_of({'w', 'x', 'y', 'z', static_cast<std::uint8_t>(i)}));
  RequiredLiteralSeq cut = required_literals_union(limits, seq_of(long40), seq_of(long30));
  EXPECT_EQ(hir::debug(cut.seq), "Seq[I(\"abcd\"), I(\"wxyz\")]");
  // Still over the total after cutting: infinite.
  std::vector<ExtractedLiteral> short40, short30;
  for (int i = 0; i < 40; ++i) short40.push_back(ExtractedLiteral::exact_of({static_cast<std::uint8_t>(i)}));
  for (int i = 40; i < 70; ++i) short30.push_back(ExtractedLiteral::exact_of({static_cast<std::uint8_t>(i)}));
  EXPECT_FALSE(required_literals_union(limits, seq_of(short40), seq_of(short30)).seq.is_finite());

  // Choose, in its order.
  const auto choose = [](RequiredLiteralSeq a, RequiredLiteralSeq b) {
    return hir::debug(required_literals_choose(std::move(a), std::move(b)).seq);
  };
  EXPECT_EQ(choose(RequiredLiteralSeq{LiteralSeq::infinite(), true}, seq_of({exact("ab")})), "Seq[I(\"ab\")]");
  EXPECT_EQ(choose(seq_of({exact("ab")}), RequiredLiteralSeq{LiteralSeq::infinite(), true}), "Seq[I(\"ab\")]");
  EXPECT_EQ(choose(seq_of({exact("e")}), seq_of({exact("ab")})), "Seq[I(\"ab\")]");
  EXPECT_EQ(choose(seq_of({exact("ab")}), seq_of({exact("")})), "Seq[I(\"ab\")]");
  EXPECT_EQ(choose(seq_of({}), seq_of({exact("ab")})), "Seq[I(\"ab\")]");
  EXPECT_EQ(choose(seq_of({exact("abc")}), seq_of({exact("ab")})), "Seq[I(\"abc\")]");
  EXPECT_EQ(choose(seq_of({exact("ab")}), seq_of({exact("cd"), exact("ef")})), "Seq[I(\"cd\"), I(\"ef\")]");
  EXPECT_EQ(choose(seq_of({exact("ab"), exact("gh")}), seq_of({exact("cd")})), "Seq[I(\"ab\"), I(\"gh\")]");
}

// The inner literals of `pattern` under the newline terminator, or "none".
std::string inner(const std::string& pattern, bool unicode = true, bool terminator = true) {
  RegexBackedConfig config;
  config.unicode = unicode;
  if (terminator) config.line_terminator = matcher::LineTerminator::byte('\n');
  auto built_hir = RegexBackedMatcherBuilder::build_hir(config, std::vector<std::string>{pattern});
  EXPECT_TRUE(built_hir.ok()) << pattern;
  auto regex = build_meta_regex_from_hir(built_hir.value().hir, config);
  EXPECT_TRUE(regex.ok()) << pattern;
  const std::optional<LiteralSeq> literals = inner_literals_for_line_search(built_hir.value().hir, config, regex.value());
  return literals ? hir::debug(*literals) : "none";
}

TEST(RequiredLiterals, InnerLiteralGates) {
  struct Row {
    const char* pattern;
    bool unicode;
    bool terminator;
    const char* expected;
  };
  const Row rows[] = {
      {"\\w+foo\\d", true, true, "Seq[I(\"foo\")]"},
      {"\\w+foo\\d", true, false, "none"},         // no line terminator
      {"foo|bar", true, true, "none"},             // an alternation of literals
      {"foo\\w+", true, true, "none"},             // led by a literal scan already
      {"\\bfoo\\w*", true, true, "Seq[I(\"foo\")]"},  // a Unicode word boundary
      {"\\bfoo\\w*", false, true, "none"},
      // Quality: a single rare byte passes; e, t, the space and 0xC0 up fail.
      // (The run before "a" holds it too, so that no search led by the inner
      // literal is chosen for the main regex.)
      {"[0-9_a]+a[0-9_]+", false, true, "Seq[I(\"a\")]"},
      // A main regex led by its inner literal already needs no line regex.
      {"[0-9_]+a[0-9_]+", false, true, "none"},
      {"[0-9_]+e[0-9_]+", false, true, "none"},
      {"[0-9_]+t[0-9_]+", false, true, "none"},
      {"[0-9_]+ [0-9_]+", false, true, "none"},
      {"[0-9_]+(?-u:\\xC0)[0-9_]+", false, true, "none"},
      // With a one-byte literal at most 3 pass.
      {"[0-9_]+(?:a|bc|d)[0-9_]+", false, true, "Seq[I(\"a\"), I(\"bc\"), I(\"d\")]"},
      {"[0-9_]+(?:a|bc|d|fg)[0-9_]+", false, true, "none"},
      {"[0-9_]+(?:ab|cd|fg|hi)[0-9_]+", false, true, "Seq[I(\"ab\"), I(\"cd\"), I(\"fg\"), I(\"hi\")]"},
  };
  for (const Row& row : rows) EXPECT_EQ(inner(row.pattern, row.unicode, row.terminator), row.expected) << row.pattern;
}

TEST(RequiredLiterals, FastLineRegex) {
  auto none = build_fast_line_regex(std::nullopt);
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());
  auto empty = build_fast_line_regex(LiteralSeq());
  ASSERT_TRUE(empty.ok());
  EXPECT_FALSE(empty.value().has_value());
  auto two = build_fast_line_regex(LiteralSeq({ExtractedLiteral::inexact_of({'a', 'b'}), ExtractedLiteral::inexact_of({'c', 'd'})}));
  ASSERT_TRUE(two.ok());
  ASSERT_TRUE(two.value().has_value());
  const regex::util::SearchInput input(std::string_view("xxcdab"));
  EXPECT_EQ(two.value()->find_end_for_searcher(input)->offset, 4u);
}

}  // namespace
}  // namespace zk::regexmatcher
