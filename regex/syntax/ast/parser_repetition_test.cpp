// Parsing of repetitions: the operators, counted forms, braces that are word
// boundaries, spans, and comments read once when braces form a count.
#include <gtest/gtest.h>

#include "regex/syntax/ast/parser_rows.h"

namespace zk::regex::syntax::ast {
namespace {

using testing::check_rows;
using testing::kEmptyMin;
using testing::kIgnoreWhitespace;
using testing::parse_pattern;
using testing::span_of;

// An operator wraps the node last added to the sequence, so in "a**" the second star takes the
// finished Rep*(Lit(a)) as its operand. RepetitionMissing is raised before the cursor moves, which
// is why its spans are empty: in "a|*" the new alternative holds nothing when the star at offset 2
// is read, giving [2,2).
TEST(ParserRepetitions, Operators) {
  check_rows({
      {"optional", "a?", "Rep?(Lit(a))"},
      {"star", "a*", "Rep*(Lit(a))"},
      {"plus", "a+", "Rep+(Lit(a))"},
      {"lazy star", "a*?", "Rep*?(Lit(a))"},
      {"lazy optional", "a??", "Rep?" "?(Lit(a))"},
      {"last node only", "ab+", "Cat(Lit(a),Rep+(Lit(b)))"},
      {"assertion", "^*", "Rep*(^)"},
      {"empty group", "()+", "Rep+(Group1(Empty))"},
      {"repeated repetition", "a**", "Rep*(Rep*(Lit(a)))"},
      {"class", "[a]+", "Rep+([Lit(a)])"},
      {"space before lazy marker", "a* ?", "Rep?(Rep*(Lit(a)))", kIgnoreWhitespace},
      {"nothing before", "*a", "error: RepetitionMissing at [0,0)"},
      {"after bar", "a|*", "error: RepetitionMissing at [2,2)"},
      {"inside group", "(*)", "error: RepetitionMissing at [1,1)"},
      {"after directive", "(?i)*", "error: RepetitionMissing at [4,4)"},
      {"counted with nothing", "{2}", "error: RepetitionMissing at [0,0)"},
      {"plus with nothing", "+", "error: RepetitionMissing at [0,0)"},
  });
}

// Which error is reported depends on the order of the checks. The end of the pattern is tested
// before the minimum's own error, so "a{99999999999" is unclosed, while adding ",}" lets
// DecimalInvalid through. The bounds are compared only after a lazy marker has been read, so the
// span for "a{5,2}?" is [1,7) and takes in the "?".
TEST(ParserRepetitions, CountedRepetitions) {
  // With kEmptyMin a missing minimum becomes 0 only when a maximum follows: "a{,5}" gives {0,5},
  // but "a{,}" goes through the open-ended branch, which still needs a minimum and fails at [2,2).
  // Unlike a plain operator, a counted one skips ignored space before its lazy marker, so "a{2} ?"
  // is lazy in that mode.
  check_rows({
      {"exact", "a{2}", "Rep{2}(Lit(a))"},
      {"minimum", "a{2,}", "Rep{2,}(Lit(a))"},
      {"between lazy", "a{2,5}?", "Rep{2,5}?(Lit(a))"},
      {"exact zero", "a{0}", "Rep{0}(Lit(a))"},
      {"between zeros", "a{0,0}", "Rep{0,0}(Lit(a))"},
      {"largest count", "a{4294967295}", "Rep{4294967295}(Lit(a))"},
      {"leading zeros", "a{00000000000000000001}", "Rep{1}(Lit(a))"},
      {"spaces around", "a{ 3 }", "Rep{3}(Lit(a))"},
      {"spaces in x mode", "a{ 3 , 4 }", "Rep{3,4}(Lit(a))", kIgnoreWhitespace},
      {"digits split by space", "a{1 2}", "Rep{12}(Lit(a))", kIgnoreWhitespace},
      {"space before lazy marker", "a{2} ?", "Rep{2}?(Lit(a))", kIgnoreWhitespace},
      {"empty minimum allowed", "a{,5}", "Rep{0,5}(Lit(a))", kEmptyMin},
      {"empty minimum", "a{,5}", "error: RepetitionCountDecimalEmpty at [2,2)"},
      {"empty minimum and maximum", "a{,}", "error: RepetitionCountDecimalEmpty at [2,2)", kEmptyMin},
      {"empty braces", "a{}", "error: RepetitionCountDecimalEmpty at [2,2)", kEmptyMin},
      {"empty maximum", "a{1,x}", "error: RepetitionCountDecimalEmpty at [4,4)"},
      {"reversed", "a{5,2}", "error: RepetitionCountInvalid at [1,6)"},
      {"reversed lazy", "a{5,2}?", "error: RepetitionCountInvalid at [1,7)"},
      {"past 32 bits", "a{4294967296}", "error: DecimalInvalid at [2,12)"},
      {"maximum past 32 bits", "a{1,99999999999}", "error: DecimalInvalid at [4,15)"},
      {"unclosed after brace", "a{", "error: RepetitionCountUnclosed at [1,2)"},
      {"unclosed after number", "a{2", "error: RepetitionCountUnclosed at [1,3)"},
      {"unclosed after comma", "a{2,", "error: RepetitionCountUnclosed at [1,4)"},
      {"unclosed after maximum", "a{2,3", "error: RepetitionCountUnclosed at [1,5)"},
      {"other character", "a{2x}", "error: RepetitionCountUnclosed at [1,3)"},
      {"empty minimum and maximum without the option", "a{,}", "error: RepetitionCountDecimalEmpty at [2,2)"},
      {"empty braces without the option", "a{}", "error: RepetitionCountDecimalEmpty at [2,2)"},
      {"empty minimum up to zero", "a{,0}", "Rep{0,0}(Lit(a))", kEmptyMin},
      {"unclosed wins over a bad minimum", "a{99999999999", "error: RepetitionCountUnclosed at [1,13)"},
      {"bad minimum before a closing brace", "a{99999999999,}", "error: DecimalInvalid at [2,13)"},
      {"spaces around the comma", "a{2 , 3}", "Rep{2,3}(Lit(a))"},
      {"comment after the count", "a{2#c\n}", "Rep{2}(Lit(a))", kIgnoreWhitespace},
      {"space before the lazy marker is literal", "a{2} ?", "Cat(Rep{2}(Lit(a)),Rep?(Lit(U+0020)))"},
      {"counted counted repetition", "a{2}{3}", "Rep{3}(Rep{2}(Lit(a)))"},
      {"counted assertion", "^{2}", "Rep{2}(^)"},
      {"counted after bar", "a|{2}", "error: RepetitionMissing at [2,2)"},
      {"counted after directive", "(?i){2}", "error: RepetitionMissing at [4,4)"},
  });
}

// The first character after the brace decides the reading. A letter or a dash commits to a name,
// so later trouble is a word-boundary error; anything else rewinds to the brace and leaves a
// count, so "\b{,3}" fails with a count error at [3,3).
TEST(ParserRepetitions, BracedWordBoundaries) {
  // An unknown name is reported over the name alone, "{starts}" giving [3,9), but an unclosed one
  // from the brace to where reading stopped: in "\b{st_art}" the underscore at offset 5 ends the
  // name, giving [2,5).
  check_rows({
      {"start", "\\b{start}", "\\b{start}"},
      {"end", "\\b{end}", "\\b{end}"},
      {"start half", "\\b{start-half}", "\\b{start-half}"},
      {"end half", "\\b{end-half}", "\\b{end-half}"},
      {"spaced name", "\\b{ start-half }", "\\b{start-half}", kIgnoreWhitespace},
      {"counted word boundary", "\\b{2}", "Rep{2}(\\b)"},
      {"counted with space", "\\b{ 2}", "Rep{2}(\\b)", kIgnoreWhitespace},
      {"unknown name", "\\b{starts}", "error: SpecialWordBoundaryUnrecognized at [3,9)"},
      {"unclosed name", "\\b{start", "error: SpecialWordBoundaryUnclosed at [2,8)"},
      {"invalid character", "\\b{st_art}", "error: SpecialWordBoundaryUnclosed at [2,5)"},
      {"brace at the end", "\\b{", "error: SpecialWordOrRepetitionUnexpectedEof at [0,3)"},
      {"spaces to the end", "\\b{  ", "error: SpecialWordOrRepetitionUnexpectedEof at [0,5)", kIgnoreWhitespace},
      {"space in the name outside the mode", "\\b{start }", "error: SpecialWordBoundaryUnclosed at [2,8)"},
      {"names are case-sensitive", "\\b{START}", "error: SpecialWordBoundaryUnrecognized at [3,8)"},
      {"dash alone", "\\b{-}", "error: SpecialWordBoundaryUnrecognized at [3,4)"},
      {"lazy counted word boundary", "\\b{2}?", "Rep{2}?(\\b)"},
      {"comma after brace is a count", "\\b{,3}", "error: RepetitionCountDecimalEmpty at [3,3)"},
      {"braced boundary inside a class", "[\\b{start}]", "error: ClassEscapeInvalid at [1,10)"},
  });
}

TEST(ParserRepetitions, Spans) {
  // The star is at offset 2 and its lazy marker at 3, so the operator covers [2,4). The repetition
  // starts where its operand does, at the "b", and covers [1,4); the "a" stays outside as the
  // first child.
  const auto lazy = parse_pattern("ab*?");
  ASSERT_TRUE(lazy.ok());
  const AstRepetition& star = *lazy.value().as_concat()->asts[1].as_repetition();
  EXPECT_EQ(star.span, span_of(1, 4));
  EXPECT_EQ(star.op.span, span_of(2, 4));
  EXPECT_FALSE(star.greedy);

  // The group takes offsets 0 to 3 and the braces 3 to 8, so the operator's span begins where the
  // operand's ends.
  const auto counted = parse_pattern("(a){2,3}");
  ASSERT_TRUE(counted.ok());
  const AstRepetition& braces = *counted.value().as_repetition();
  EXPECT_EQ(braces.span, span_of(0, 8));
  EXPECT_EQ(braces.op.span, span_of(3, 8));

  // The assertion's span runs from the backslash through the closing brace, seven characters, so
  // the literal "x" starts at offset 7.
  const auto boundary = parse_pattern("\\b{end}x");
  ASSERT_TRUE(boundary.ok());
  EXPECT_EQ(boundary.value().as_concat()->asts[0].span(), span_of(0, 7));
}

// The comment is met twice: first while looking for a boundary name, then by the counted
// repetition after the cursor returns to the brace. Cutting the comment list back to its earlier
// length on that return keeps the count at one; without it the same comment would be listed twice.
TEST(ParserRepetitions, CommentsAreReadOnceWhenBracesAreACount) {
  Parser parser;
  parser.ignore_whitespace = true;
  const auto parsed = parser.parse_keeping_comments(*PatternText::from_utf8("\\b{ #c\n2}"));
  ASSERT_TRUE(parsed.ok());
  EXPECT_EQ(testing::tree_text(parsed.value().ast), "Rep{2}(\\b)");
  EXPECT_EQ(parsed.value().comments.size(), 1u);
}

}  // namespace
}  // namespace zk::regex::syntax::ast
