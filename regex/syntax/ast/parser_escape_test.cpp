// Parsing of escapes: literals and assertions, octal and backreferences,
// hexadecimal forms, Unicode classes, and spans that begin at the backslash.
#include <gtest/gtest.h>

#include "regex/syntax/ast/parser_rows.h"

namespace zk::regex::syntax::ast {
namespace {

using testing::check_rows;
using testing::kIgnoreWhitespace;
using testing::kOctal;
using testing::parse_pattern;
using testing::span_of;

// The patterns are C++ strings, so each doubled backslash is a single one for the parser. The
// suffix in the tree tells the kinds of literal apart: meta for characters with a meaning in
// patterns, other for further characters that may be escaped, and a short name such as tab for
// control escapes.
TEST(ParserEscapes, LiteralsAndAssertions) {
  // Offsets count bytes: the escaped é takes two in UTF-8, so its error ends at 3 rather than 2.
  // Letters without a meaning are refused instead of standing for themselves, and case matters, so
  // \z is an assertion while \Z is an error. An escaped space or hash stays a literal even when
  // white space and comments are ignored.
  check_rows({
      {"meta dot", "\\.", "Lit(.:meta)"},
      {"meta dash", "\\-", "Lit(-:meta)"},
      {"meta hash", "\\#", "Lit(#:meta)"},
      {"meta ampersand", "\\&", "Lit(&:meta)"},
      {"meta tilde", "\\~", "Lit(~:meta)"},
      {"meta backslash", "\\\\", "Lit(\\:meta)"},
      {"other bang", "\\!", "Lit(!:other)"},
      {"other percent", "\\%", "Lit(%:other)"},
      {"other space", "\\ ", "Lit(U+0020:other)"},
      {"other slash", "\\/", "Lit(/:other)"},
      {"other underscore", "\\_", "Lit(_:other)"},
      {"other line feed", "\\\n", "Lit(U+000A:other)"},
      {"tab", "\\t", "Lit(U+0009:tab)"},
      {"bell", "\\a", "Lit(U+0007:bell)"},
      {"vertical tab", "\\v", "Lit(U+000B:vt)"},
      {"line feed", "\\n", "Lit(U+000A:lf)"},
      {"text start", "\\A", "\\A"},
      {"text end", "\\z", "\\z"},
      {"word boundary", "\\b", "\\b"},
      {"not word boundary", "\\B", "\\B"},
      {"angle start", "\\<", "\\<"},
      {"angle end", "\\>", "\\>"},
      {"perl classes", "\\d\\S\\W", "Cat(\\d,\\S,\\W)"},
      {"non-ASCII", "\\\u00e9", "error: EscapeUnrecognized at [0,3)"},
      {"e", "\\e", "error: EscapeUnrecognized at [0,2)"},
      {"h", "\\h", "error: EscapeUnrecognized at [0,2)"},
      {"Q", "\\Q", "error: EscapeUnrecognized at [0,2)"},
      {"lone backslash", "\\", "error: EscapeUnexpectedEof at [0,1)"},
      {"trailing backslash", "a\\", "error: EscapeUnexpectedEof at [1,2)"},
      {"form feed and carriage return", "\\f\\r", "Cat(Lit(U+000C:ff),Lit(U+000D:cr))"},
      {"other control character", "\\\x01", "Lit(U+0001:other)"},
      {"escaped space in ignore-whitespace mode", "a\\ b", "Cat(Lit(a),Lit(U+0020:other),Lit(b))", kIgnoreWhitespace},
      {"escaped hash in ignore-whitespace mode", "\\#a", "Cat(Lit(#:meta),Lit(a))", kIgnoreWhitespace},
      {"no named backreference escape", "\\k<a>", "error: EscapeUnrecognized at [0,2)"},
      {"upper-case X", "\\X41", "error: EscapeUnrecognized at [0,2)"},
      {"upper-case Z", "\\Z", "error: EscapeUnrecognized at [0,2)"},
  });
}

// The same text changes meaning with the octal option. Without it, any digit after the backslash
// is refused as a backreference; with it, 0 to 7 start a character code, and 8 and 9 are
// unrecognized escapes.
TEST(ParserEscapes, OctalAndBackreferences) {
  // At most three digits are taken: \1234 becomes octal 123, which is 83 or S, followed by a
  // literal 4. The largest code is octal 777, or 0x1FF. A space ends the code even when white
  // space is ignored, unlike in the hexadecimal forms.
  check_rows({
      {"zero without octal", "\\0", "error: UnsupportedBackreference at [0,2)"},
      {"one without octal", "a\\1", "error: UnsupportedBackreference at [1,3)"},
      {"nine without octal", "\\9", "error: UnsupportedBackreference at [0,2)"},
      {"zero", "\\0", "Lit(U+0000:octal)", kOctal},
      {"three digits", "\\101", "Lit(A:octal)", kOctal},
      {"fourth digit is a literal", "\\1234", "Cat(Lit(S:octal),Lit(4))", kOctal},
      {"largest", "\\777", "Lit(U+01FF:octal)", kOctal},
      {"stops at a non-octal digit", "\\18", "Cat(Lit(U+0001:octal),Lit(8))", kOctal},
      {"eight", "\\8", "error: EscapeUnrecognized at [0,2)", kOctal},
      {"nine", "\\9", "error: EscapeUnrecognized at [0,2)", kOctal},
      {"eight after a zero", "\\08", "Cat(Lit(U+0000:octal),Lit(8))", kOctal},
      {"fourth digit after the largest", "\\7777", "Cat(Lit(U+01FF:octal),Lit(7))", kOctal},
      {"two digits", "\\12", "Lit(U+000A:octal)", kOctal},
      {"no space between digits", "\\1 2", "Cat(Lit(U+0001:octal),Lit(2))", testing::Options{.octal = true, .ignore_whitespace = true}},
  });
  const auto octal = parse_pattern("a\\101", kOctal);
  ASSERT_TRUE(octal.ok());
  // The octal reader starts its span at the first digit, offset 2; the expected 1 checks that the
  // start was moved back to the backslash.
  EXPECT_EQ(octal.value().as_concat()->asts[1].span(), span_of(1, 5));
}

// The spans show which check failed. Too few digits give an empty span at the end of the pattern,
// a wrong digit covers that character alone, and a bad value covers the digits without the braces.
TEST(ParserEscapes, Hexadecimal) {
  // Braces accept any number of leading zeros because the limit applies to the value, not to the
  // length. FFFFFFFF fits 32 bits but lies past 0x10FFFF, and 100000000 does not fit at all, yet
  // both give EscapeHexInvalid. White space between the parts is accepted only in the mode that
  // ignores it, and there a comment may split the digits too.
  check_rows({
      {"two digits", "\\x41", "Lit(A:hexX)"},
      {"braced x", "\\x{41}", "Lit(A:{hexX})"},
      {"four digits", "\\u0041", "Lit(A:hexu)"},
      {"eight digits", "\\U00000041", "Lit(A:hexU)"},
      {"braced u", "\\u{41}", "Lit(A:{hexu})"},
      {"braced U", "\\U{0041}", "Lit(A:{hexU})"},
      {"largest", "\\x{10FFFF}", "Lit(U+10FFFF:{hexX})"},
      {"leading zeros", "\\x{0000000041}", "Lit(A:{hexX})"},
      {"many leading zeros", "\\x{00000000000000000000000041}", "Lit(A:{hexX})"},
      {"followed by a literal", "\\x412", "Cat(Lit(A:hexX),Lit(2))"},
      {"lower-case digits", "\\xff", "Lit(U+00FF:hexX)"},
      {"short at the end", "\\x4", "error: EscapeUnexpectedEof at [3,3)"},
      {"letter at the end", "\\x", "error: EscapeUnexpectedEof at [2,2)"},
      {"invalid digit", "\\xG1", "error: EscapeHexInvalidDigit at [2,3)"},
      {"invalid second digit", "\\x4G", "error: EscapeHexInvalidDigit at [3,4)"},
      {"space is no digit", "\\x 41", "error: EscapeHexInvalidDigit at [2,3)"},
      {"empty braces", "\\x{}", "error: EscapeHexEmpty at [2,4)"},
      {"surrogate", "\\x{D800}", "error: EscapeHexInvalid at [3,7)"},
      {"fixed-width surrogate", "\\uDFFF", "error: EscapeHexInvalid at [2,6)"},
      {"past the last scalar", "\\x{110000}", "error: EscapeHexInvalid at [3,9)"},
      {"past 32 bits", "\\x{100000000}", "error: EscapeHexInvalid at [3,12)"},
      {"fixed-width past the last scalar", "\\U00110000", "error: EscapeHexInvalid at [2,10)"},
      {"unclosed braces", "\\x{41", "error: EscapeUnexpectedEof at [2,5)"},
      {"invalid digit in braces", "\\x{4z}", "error: EscapeHexInvalidDigit at [4,5)"},
      {"spaces between digits", "\\x 4 1", "Lit(A:hexX)", kIgnoreWhitespace},
      {"spaces in braces", "\\x{ 4 1 }", "Lit(A:{hexX})", kIgnoreWhitespace},
      {"space in braces outside the mode", "\\x{ 41 }", "error: EscapeHexInvalidDigit at [3,4)"},
      {"four digits short", "\\u004", "error: EscapeUnexpectedEof at [5,5)"},
      {"eight digits short", "\\U0041", "error: EscapeUnexpectedEof at [6,6)"},
      {"empty braces after U", "\\U{}", "error: EscapeHexEmpty at [2,4)"},
      {"braced u past the last scalar", "\\u{110000}", "error: EscapeHexInvalid at [3,9)"},
      {"largest 32-bit value", "\\x{FFFFFFFF}", "error: EscapeHexInvalid at [3,11)"},
      {"comment between digits", "\\x4#c\n1", "Lit(A:hexX)", kIgnoreWhitespace},
  });
  const auto braced = parse_pattern("a\\x{41}b");
  ASSERT_TRUE(braced.ok());
  // The span runs from the backslash at offset 1 to just past the closing brace at 6, although the
  // reader itself starts after the opening brace.
  EXPECT_EQ(braced.value().as_concat()->asts[1].span(), span_of(1, 7));

  // A fixed-width escape's span takes in the white space skipped after it.
  const auto spaced = parse_pattern("\\x41 b", kIgnoreWhitespace);
  ASSERT_TRUE(spaced.ok());
  EXPECT_EQ(spaced.value().as_concat()->asts[0].span(), span_of(0, 5));
}

// The parser records names and letters without looking them up, so an empty name, an empty value
// and even a space as the class letter are accepted here.
TEST(ParserEscapes, UnicodeClasses) {
  // With white space ignored, spaces inside the braces are dropped from the name, so { Greek } and
  // {Greek} give the same tree. A backslash after \p is refused, and the error covers just that
  // backslash.
  check_rows({
      {"letter", "\\pL", "\\pL"},
      {"negated letter", "\\PN", "\\PN"},
      {"letter after space", "\\p L", "\\pL", kIgnoreWhitespace},
      {"name", "\\p{Greek}", "\\p{Greek}"},
      {"negated name", "\\P{Greek}", "\\P{Greek}"},
      {"name with spaces", "\\p{ Greek }", "\\p{Greek}", kIgnoreWhitespace},
      {"not equals", "\\p{sc!=Greek}", "\\p{sc!=Greek}"},
      {"equals", "\\p{sc=Greek}", "\\p{sc=Greek}"},
      {"colon", "\\p{sc:Greek}", "\\p{sc:Greek}"},
      {"empty name", "\\p{}", "\\p{}"},
      {"backslash", "\\p\\d", "error: UnicodeClassInvalid at [2,3)"},
      {"open brace at the end", "\\p{", "error: EscapeUnexpectedEof at [3,3)"},
      {"unclosed name", "\\p{Greek", "error: EscapeUnexpectedEof at [8,8)"},
      {"letter missing", "\\p", "error: EscapeUnexpectedEof at [2,2)"},
      {"letter missing after space", "\\p ", "error: EscapeUnexpectedEof at [3,3)", kIgnoreWhitespace},
      {"space is a letter outside the mode", "\\p a", "Cat(\\pU+0020,Lit(a))"},
      {"only spaces in braces", "\\p{ }", "\\p{}", kIgnoreWhitespace},
      {"empty value", "\\p{sc=}", "\\p{sc=}"},
      {"negated backslash", "\\P\\d", "error: UnicodeClassInvalid at [2,3)"},
      {"class inside a class", "[\\p{Greek}\\PL]", "[U(\\p{Greek},\\PL)]"},
  });
  // Holds both = and a colon to pin down which one splits the text. The colon is searched for
  // first, so the earlier = stays part of the name.
  const auto split = parse_pattern("\\p{a=b:c}");
  ASSERT_TRUE(split.ok());
  const AstUnicodeClass& colon_wins = *split.value().as_unicode_class();
  EXPECT_EQ(colon_wins.kind.tag, AstUnicodeClassKind::NameValue);
  EXPECT_EQ(colon_wins.kind.op, AstUnicodeOp::Colon);
  EXPECT_EQ(colon_wins.kind.name, "a=b");
  EXPECT_EQ(colon_wins.kind.value, "c");
  EXPECT_EQ(colon_wins.span, span_of(0, 9));

  // Here the colon comes first in the text, but != still wins because it is looked for before the
  // other two separators.
  const auto not_equals_first = parse_pattern("\\p{a:b!=c}");
  ASSERT_TRUE(not_equals_first.ok());
  const AstUnicodeClass& not_equals_wins = *not_equals_first.value().as_unicode_class();
  EXPECT_EQ(not_equals_wins.kind.op, AstUnicodeOp::NotEquals);
  EXPECT_EQ(not_equals_wins.kind.name, "a:b");
  EXPECT_EQ(not_equals_wins.kind.value, "c");

  const auto not_equals = parse_pattern("\\P{sc!=Greek}");
  ASSERT_TRUE(not_equals.ok());
  // The upper-case P and the != each negate, and together they cancel out, so the class as a whole
  // is not negated.
  EXPECT_FALSE(not_equals.value().as_unicode_class()->is_negated());
  // With a bare name there is no operator to cancel the upper-case P, so the negation stands.
  EXPECT_TRUE(parse_pattern("\\P{Greek}").value().as_unicode_class()->is_negated());
}

TEST(ParserEscapes, SpansBeginAtTheBackslash) {
  // One Perl class, one Unicode class and one escaped literal follow each other directly, so each
  // span must begin exactly where the previous one ends: 1 to 3, 3 to 6 and 6 to 8. The leading x
  // keeps the first backslash away from offset 0, where a start that was never set could pass
  // unnoticed.
  const auto parsed = parse_pattern("x\\d\\pL\\.");
  ASSERT_TRUE(parsed.ok());
  const auto& asts = parsed.value().as_concat()->asts;
  EXPECT_EQ(asts[1].span(), span_of(1, 3));
  EXPECT_EQ(asts[2].span(), span_of(3, 6));
  EXPECT_EQ(asts[3].span(), span_of(6, 8));
}

}  // namespace
}  // namespace zk::regex::syntax::ast
