// Parsing of bracketed classes: items and ranges, ASCII classes and nesting,
// unclosed brackets, and the spans of every part.
#include <gtest/gtest.h>

#include "regex/syntax/ast/parser_rows.h"

namespace zk::regex::syntax::ast {
namespace {

using testing::check_rows;
using testing::kIgnoreWhitespace;
using testing::parse_pattern;
using testing::span_of;

// Each row gives a label, a pattern, the expected printed tree or error, and sometimes parser
// options. In the tree U(...) is a union, a class with a single item prints that item bare, and a
// suffix as in Lit(A:hexX) records how the literal was written. Error spans are half-open, so
// [1,4) for [z-a] covers z-a without the brackets.
TEST(ParserClasses, ItemsAndRanges) {
  // A dash makes a range only when it stands between two usable ends, so the second dash of
  // [a-b-c] is a literal because a-b is already complete. A closing bracket is a literal only
  // directly after the opening or the caret: [-]a] ends at its first ] and leaves a and ] outside.
  // Ends are compared by character value, so [a-[:alpha:]] fails as a range from a (0x61) down to
  // [ (0x5B), not as a class used as an end.
  check_rows({
      {"one literal", "[a]", "[Lit(a)]"},
      {"negated", "[^a]", "[^Lit(a)]"},
      {"union", "[ab]", "[U(Lit(a),Lit(b))]"},
      {"range", "[a-z]", "[Lit(a)-Lit(z)]"},
      {"hexadecimal range", "[\\x41-\\x5A]", "[Lit(A:hexX)-Lit(Z:hexX)]"},
      {"mixed range", "[\\u0041-Z]", "[Lit(A:hexu)-Lit(Z)]"},
      {"single-character range", "[a-a]", "[Lit(a)-Lit(a)]"},
      {"trailing dash", "[a-]", "[U(Lit(a),Lit(-))]"},
      {"leading dash", "[-a]", "[U(Lit(-),Lit(a))]"},
      {"range then dash", "[a-b-c]", "[U(Lit(a)-Lit(b),Lit(-),Lit(c))]"},
      {"only a dash", "[-]", "[Lit(-)]"},
      {"two leading dashes", "[--a]", "[U(Lit(-),Lit(-),Lit(a))]"},
      {"leading bracket", "[]a]", "[U(Lit(]),Lit(a))]"},
      {"negated leading bracket", "[^]]", "[^Lit(])]"},
      {"dash before bracket", "[-]a]", "Cat([Lit(-)],Lit(a),Lit(]))"},
      {"perl and unicode items", "[\\d\\pL]", "[U(\\d,\\pL)]"},
      {"perl then dash", "[\\d-]", "[U(\\d,Lit(-))]"},
      {"escaped bracket", "[\\]]", "[Lit(]:meta)]"},
      {"top-level colon class", "[:alpha:]", "[U(Lit(:),Lit(a),Lit(l),Lit(p),Lit(h),Lit(a),Lit(:))]"},
      {"spaces between range parts", "[ a - z ]", "[Lit(a)-Lit(z)]", kIgnoreWhitespace},
      {"comment before the closing bracket", "[a- # c\n]", "[U(Lit(a),Lit(-))]", kIgnoreWhitespace},
      {"range start above end", "[z-a]", "error: ClassRangeInvalid at [1,4)"},
      {"class as range end", "[a-\\d]", "error: ClassRangeLiteral at [3,5)"},
      {"class as range start", "[\\w-z]", "error: ClassRangeLiteral at [1,3)"},
      {"assertion in class", "[\\b]", "error: ClassEscapeInvalid at [1,3)"},
      {"text start in class", "[a\\A]", "error: ClassEscapeInvalid at [2,4)"},
      {"negated leading bracket then more", "[^]a]", "[^U(Lit(]),Lit(a))]"},
      {"negated leading dash", "[^-a]", "[^U(Lit(-),Lit(a))]"},
      {"leading bracket starts no range", "[]-a]", "[U(Lit(]),Lit(-),Lit(a))]"},
      {"control escapes as range ends", "[\\n-\\r]", "[Lit(U+000A:lf)-Lit(U+000D:cr)]"},
      {"octal range ends", "[\\101-\\132]", "[Lit(A:octal)-Lit(Z:octal)]", testing::kOctal},
      {"braced hexadecimal range ends", "[\\x{41}-\\u{5A}]", "[Lit(A:{hexX})-Lit(Z:{hexu})]"},
      {"escaped range start above end", "[\\x5A-A]", "error: ClassRangeInvalid at [1,7)"},
      {"bracket as a range end", "[a-[:alpha:]]", "error: ClassRangeInvalid at [1,4)"},
      {"escape error inside a class", "[\\x{}]", "error: EscapeHexEmpty at [3,5)"},
      {"backreference inside a class", "[\\1]", "error: UnsupportedBackreference at [1,3)"},
      {"backslash ends the pattern in a class", "[\\", "error: EscapeUnexpectedEof at [1,2)"},
      {"comment hides a bracket", "[a#]\n]", "[Lit(a)]", kIgnoreWhitespace},
  });
}

// An ASCII class needs a known lower-case name. Otherwise the inner bracket is read again as an
// ordinary nested class, which is why [[:foo:]] yields the literals : f o o : inside a second pair
// of brackets.
TEST(ParserClasses, AsciiClassesAndNesting) {
  // The three set operators share one precedence and group to the left, while neighbouring items
  // join into a union first. A missing operand prints as E. Operators take the first two
  // characters of a run: [a---b] is a, the operator --, then a right side holding the literals -
  // and b. White space between two ampersands keeps them literals even when white space is
  // ignored.
  check_rows({
      {"ascii class", "[[:alpha:]]", "[[:alpha:]]"},
      {"negated ascii class", "[[:^alpha:]]", "[[:^alpha:]]"},
      {"ascii classes in a union", "[[:digit:]a[:upper:]]", "[U([:digit:],Lit(a),[:upper:])]"},
      {"unknown name is a nested class", "[[:foo:]]", "[[U(Lit(:),Lit(f),Lit(o),Lit(o),Lit(:))]]"},
      {"nested class", "[a[bc]d]", "[U(Lit(a),[U(Lit(b),Lit(c))],Lit(d))]"},
      {"nested negated class", "[[^a]]", "[[^Lit(a)]]"},
      {"intersection", "[a&&b]", "[(Lit(a)&&Lit(b))]"},
      {"difference", "[a--b]", "[(Lit(a)--Lit(b))]"},
      {"symmetric difference", "[a~~b]", "[(Lit(a)~~Lit(b))]"},
      {"left-associative", "[a-z&&b-y--c]", "[((Lit(a)-Lit(z)&&Lit(b)-Lit(y))--Lit(c))]"},
      {"unions bind tighter", "[ab&&cd]", "[(U(Lit(a),Lit(b))&&U(Lit(c),Lit(d)))]"},
      {"empty right side", "[a&&]", "[(Lit(a)&&E)]"},
      {"operation with nested class", "[a-z&&[^aeiou]]",
       "[(Lit(a)-Lit(z)&&[^U(Lit(a),Lit(e),Lit(i),Lit(o),Lit(u))])]"},
      {"operation in nested class", "[x[a&&b]]", "[U(Lit(x),[(Lit(a)&&Lit(b))])]"},
      {"ascii class minus a range", "[[:alpha:]--[a-f]]", "[([:alpha:]--[Lit(a)-Lit(f)])]"},
      {"spaced ampersands are literals", "[a& &b]", "[U(Lit(a),Lit(&),Lit(&),Lit(b))]", kIgnoreWhitespace},
      {"lone ampersand", "[a&b]", "[U(Lit(a),Lit(&),Lit(b))]"},
      {"operator first", "[&&a]", "[(E&&Lit(a))]"},
      {"operator last", "[a--]", "[(Lit(a)--E)]"},
      {"dash before a difference", "[!--]", "[(Lit(!)--E)]"},
      {"third dash starts the right side", "[a---b]", "[(Lit(a)--U(Lit(-),Lit(b)))]"},
      {"third tilde starts the right side", "[a~~~b]", "[(Lit(a)~~U(Lit(~),Lit(b)))]"},
      {"two intersections in a row", "[a&&&&b]", "[((Lit(a)&&E)&&Lit(b))]"},
      {"ascii names are lower-case", "[[:ALPHA:]]", "[[U(Lit(:),Lit(A),Lit(L),Lit(P),Lit(H),Lit(A),Lit(:))]]"},
      {"empty ascii name", "[[::]]", "[[U(Lit(:),Lit(:))]]"},
      {"ascii class is no range start", "[[:alpha:]-z]", "[U([:alpha:],Lit(-),Lit(z))]"},
      {"negated ascii class in a negated class", "[^[:^digit:]]", "[^[:^digit:]]"},
  });
}

// The error points at the innermost class still open, not at the end of the pattern: [a[b reports
// the inner bracket at [2,3), but [a[b] reports the outer one at [0,1) because the inner class was
// closed.
TEST(ParserClasses, Unclosed) {
  // How wide the span is depends on how far the opening was read: a caret or a leading literal ]
  // is included, while running out among leading dashes gives the empty span [0,0). In [[:alpha
  // the name never completes, so the inner bracket counts as an open nested class at [1,2). With
  // white space ignored, the ] of [ ] still comes first in the class and is therefore a literal.
  check_rows({
      {"open bracket", "[", "error: ClassUnclosed at [0,1)"},
      {"open negated", "[^", "error: ClassUnclosed at [0,2)"},
      {"open with bracket", "[]", "error: ClassUnclosed at [0,2)"},
      {"open with dash", "[-", "error: ClassUnclosed at [0,0)"},
      {"after an item", "x[a", "error: ClassUnclosed at [1,2)"},
      {"innermost open class", "[a[b", "error: ClassUnclosed at [2,3)"},
      {"ascii class without closing", "[[:alpha:]", "error: ClassUnclosed at [0,1)"},
      {"range without end", "[a-", "error: ClassUnclosed at [0,1)"},
      {"after an operator", "[a&&", "error: ClassUnclosed at [0,1)"},
      {"unclosed ascii class name", "[[:alpha", "error: ClassUnclosed at [1,2)"},
      {"outer class after a closed nested one", "[a[b]", "error: ClassUnclosed at [0,1)"},
      {"nested negated class", "[[^a", "error: ClassUnclosed at [1,3)"},
      {"after a leading bracket", "[]-", "error: ClassUnclosed at [0,2)"},
      {"among dashes after a caret", "[^-", "error: ClassUnclosed at [0,0)"},
      {"only white space inside", "[ ]", "error: ClassUnclosed at [0,3)", kIgnoreWhitespace},
      {"white space after an item", "[a ", "error: ClassUnclosed at [0,1)", kIgnoreWhitespace},
  });
}

TEST(ParserClasses, Spans) {
  // The trailing x turns the result into a concatenation, hence the lookup through asts[0]. The
  // later patterns hold one class and nothing else, so there the class itself is the root.
  const auto parsed = parse_pattern("[a[bc]d]x");
  ASSERT_TRUE(parsed.ok());
  const AstBracketedClass& outer = *parsed.value().as_concat()->asts[0].as_bracketed_class();
  EXPECT_EQ(outer.span, span_of(0, 8));
  const AstClassUnion& items = *outer.kind.as_item()->as_union();
  // The union covers the items from a to d, offsets 1 to 7, and leaves out the brackets of its own
  // class.
  EXPECT_EQ(items.span, span_of(1, 7));
  // A nested class keeps its brackets in its span: [bc] runs from offset 2 to 6.
  EXPECT_EQ(items.items[1].span(), span_of(2, 6));

  const auto operation = parse_pattern("[ab&&cd]");
  ASSERT_TRUE(operation.ok());
  // The span of an operation reaches from the start of its left operand to the end of its right
  // one, here ab&&cd without the outer brackets.
  EXPECT_EQ(operation.value().as_bracketed_class()->kind.span(), span_of(1, 7));

  const auto ascii = parse_pattern("[[:^word:]]");
  ASSERT_TRUE(ascii.ok());
  // The inner brackets and colons belong to the ASCII class, so [:^word:] spans offsets 1 to 10.
  EXPECT_EQ(ascii.value().as_bracketed_class()->kind.span(), span_of(1, 10));

  const auto range = parse_pattern("[\\x41-Z]");
  ASSERT_TRUE(range.ok());
  // An escaped range start counts from its backslash at offset 1, not from the x or the digits.
  EXPECT_EQ(range.value().as_bracketed_class()->kind.span(), span_of(1, 7));
}

}  // namespace
}  // namespace zk::regex::syntax::ast
