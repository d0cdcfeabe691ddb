// The syntax tree's small types: debug forms of positions and spans, every
// error display text, ASCII class names, flag lists, and the conversions of
// concatenations and class unions into nodes.
#include "regex/syntax/ast/ast.h"

#include <gtest/gtest.h>

#include <string>

#include "regex/syntax/ast/error.h"

namespace zk::regex::syntax::ast {
namespace {

// Pins down what the small syntax tree types return, mostly with hand-built values rather than
// parsed patterns. Two helpers make one-line spans and literals whose column is the offset plus
// one, and the later tests use them as input. The error tests compare a full table of kinds with
// the texts the library gives. The remaining tests cover how containers turn into nodes, when they
// collapse to a single child, and what a move out of a node's own subtree must leave behind.
TEST(PositionSpan, DebugForms) {
  const Position start{3, 1, 4};
  const Position end{5, 2, 1};
  EXPECT_EQ(debug(start), "Position(o: 3, l: 1, c: 4)");
  EXPECT_EQ(debug(Span{start, end}), "Span(Position(o: 3, l: 1, c: 4), Position(o: 5, l: 2, c: 1))");
  EXPECT_TRUE(Span::at(start).is_empty());
}

TEST(AstErrorKind, EveryDisplayText) {
  struct Row {
    AstErrorKind kind;
    const char* text;
  };
  // Shared by the three kinds that carry an earlier span. Their display text has no place for it,
  // so its value doesn't affect the expected strings.
  const Span original{Position{1, 1, 2}, Position{2, 1, 3}};
  // The rows must follow the order of the Code enum, because the loop below compares each row's
  // index with its code. FlagDuplicate, for example, has to be row 13.
  const Row rows[] = {
      {AstErrorKind::CaptureLimitExceeded, "exceeded the maximum number of capturing groups (4294967295)"},
      {AstErrorKind::ClassEscapeInvalid, "invalid escape sequence found in character class"},
      {AstErrorKind::ClassRangeInvalid, "invalid character class range, the start must be <= the end"},
      {AstErrorKind::ClassRangeLiteral, "invalid range boundary, must be a literal"},
      {AstErrorKind::ClassUnclosed, "unclosed character class"},
      {AstErrorKind::DecimalEmpty, "decimal literal empty"},
      {AstErrorKind::DecimalInvalid, "decimal literal invalid"},
      {AstErrorKind::EscapeHexEmpty, "hexadecimal literal empty"},
      {AstErrorKind::EscapeHexInvalid, "hexadecimal literal is not a Unicode scalar value"},
      {AstErrorKind::EscapeHexInvalidDigit, "invalid hexadecimal digit"},
      {AstErrorKind::EscapeUnexpectedEof, "incomplete escape sequence, reached end of pattern prematurely"},
      {AstErrorKind::EscapeUnrecognized, "unrecognized escape sequence"},
      {AstErrorKind::FlagDanglingNegation, "dangling flag negation operator"},
      {AstErrorKind::flag_duplicate(original), "duplicate flag"},
      {AstErrorKind::flag_repeated_negation(original), "flag negation operator repeated"},
      {AstErrorKind::FlagUnexpectedEof, "expected flag but got end of regex"},
      {AstErrorKind::FlagUnrecognized, "unrecognized flag"},
      {AstErrorKind::group_name_duplicate(original), "duplicate capture group name"},
      {AstErrorKind::GroupNameEmpty, "empty capture group name"},
      {AstErrorKind::GroupNameInvalid, "invalid capture group character"},
      {AstErrorKind::GroupNameUnexpectedEof, "unclosed capture group name"},
      {AstErrorKind::GroupUnclosed, "unclosed group"},
      {AstErrorKind::GroupUnopened, "unopened group"},
      {AstErrorKind::nest_limit_exceeded(250), "exceed the maximum number of nested parentheses/brackets (250)"},
      {AstErrorKind::RepetitionCountInvalid, "invalid repetition count range, the start must be <= the end"},
      {AstErrorKind::RepetitionCountDecimalEmpty, "repetition quantifier expects a valid decimal"},
      {AstErrorKind::RepetitionCountUnclosed, "unclosed counted repetition"},
      {AstErrorKind::RepetitionMissing, "repetition operator missing expression"},
      {AstErrorKind::SpecialWordBoundaryUnclosed,
       "special word boundary assertion is either unclosed or contains an invalid character"},
      {AstErrorKind::SpecialWordBoundaryUnrecognized,
       "unrecognized special word boundary assertion, valid choices are: start, end, start-half or end-half"},
      {AstErrorKind::SpecialWordOrRepetitionUnexpectedEof,
       "found either the beginning of a special word boundary or a bounded repetition on a \\b with an "
       "opening brace, but no closing brace"},
      {AstErrorKind::UnicodeClassInvalid, "invalid Unicode character class"},
      {AstErrorKind::UnsupportedBackreference, "backreferences are not supported"},
      {AstErrorKind::UnsupportedLookAround, "look-around, including look-ahead and look-behind, is not supported"},
  };
  // Ties the table to kCount, so raising the count without adding a row here stops the build.
  static_assert(sizeof rows / sizeof rows[0] == AstErrorKind::kCount);
  for (int i = 0; i < AstErrorKind::kCount; ++i) {
    EXPECT_EQ(static_cast<int>(rows[i].kind.code()), i);
    // The kind's name is added to the failure message, since the loop index alone would not tell
    // which text differs.
    EXPECT_EQ(rows[i].kind.text(), rows[i].text) << rows[i].kind.name();
  }
  // A limit of zero is a real payload and is printed as 0, not treated as absent.
  EXPECT_EQ(AstErrorKind::nest_limit_exceeded(0).text(),
            "exceed the maximum number of nested parentheses/brackets (0)");
}

// Equality covers the payload as well as the code, so tests elsewhere that compare an error kind
// also check its limit or its earlier span.
TEST(AstErrorKind, PayloadTakesPartInEquality) {
  const Span a{Position{0, 1, 1}, Position{1, 1, 2}};
  const Span b{Position{2, 1, 3}, Position{3, 1, 4}};
  EXPECT_EQ(AstErrorKind::flag_duplicate(a), AstErrorKind::flag_duplicate(a));
  EXPECT_NE(AstErrorKind::flag_duplicate(a), AstErrorKind::flag_duplicate(b));
  EXPECT_NE(AstErrorKind::nest_limit_exceeded(1), AstErrorKind::nest_limit_exceeded(2));
  // The right side is a bare Code, which converts implicitly to a kind with an empty payload
  // before the comparison.
  EXPECT_EQ(AstErrorKind(AstErrorKind::GroupUnclosed), AstErrorKind::GroupUnclosed);

  const AstError with_original{AstErrorKind::group_name_duplicate(a), "x", b};
  // The result is the span inside the kind (a), not the place of the error itself (b).
  EXPECT_EQ(with_original.auxiliary_span(), a);
  const AstError without{AstErrorKind::nest_limit_exceeded(3), "x", b};
  // A kind without an earlier occurrence gives no span at all, rather than the default value of
  // the unused field.
  EXPECT_EQ(without.auxiliary_span(), std::nullopt);
}

// The lookup is case-sensitive and matches the whole name: "Alpha" fails on its capital, and
// "alphab" fails although it begins with a valid name.
TEST(AstAsciiKind, ByName) {
  EXPECT_EQ(ascii_kind_by_name("xdigit"), AstAsciiKind::Xdigit);
  EXPECT_EQ(ascii_kind_by_name("word"), AstAsciiKind::Word);
  EXPECT_EQ(ascii_kind_by_name("alnum"), AstAsciiKind::Alnum);
  EXPECT_EQ(ascii_kind_by_name("Alpha"), std::nullopt);
  EXPECT_EQ(ascii_kind_by_name("alphab"), std::nullopt);
  EXPECT_EQ(ascii_kind_by_name(""), std::nullopt);
}

Span span_at(std::uint64_t offset) { return Span::at(Position{offset, 1, offset + 1}); }

// Builds the flag list "i-x" item by item. push_unique returns nothing when it appends, and the
// index of the earlier equal item when it refuses a duplicate.
TEST(AstFlags, PushUniqueAndStateOf) {
  AstFlags flags;
  EXPECT_EQ(flags.push_unique({span_at(0), AstFlagItemKind::of(AstFlag::CaseInsensitive)}), std::nullopt);
  EXPECT_EQ(flags.push_unique({span_at(1), AstFlagItemKind::negation()}), std::nullopt);
  EXPECT_EQ(flags.push_unique({span_at(2), AstFlagItemKind::of(AstFlag::IgnoreWhitespace)}), std::nullopt);
  // The span differs from that of the first item (offset 3 against 0), so duplicates are judged by
  // kind alone. The answer 0 is the index of the earlier item.
  EXPECT_EQ(flags.push_unique({span_at(3), AstFlagItemKind::of(AstFlag::CaseInsensitive)}), 0u);
  EXPECT_EQ(flags.push_unique({span_at(4), AstFlagItemKind::negation()}), 1u);
  // Five pushes leave three items, since the two refused ones are not stored.
  EXPECT_EQ(flags.items.size(), 3u);
  // A flag's state depends on its side of the negation: "i" stands before it and is on, "x" stands
  // after it and is off, and a flag not listed has no state.
  EXPECT_EQ(flags.state_of(AstFlag::CaseInsensitive), true);
  EXPECT_EQ(flags.state_of(AstFlag::IgnoreWhitespace), false);
  EXPECT_EQ(flags.state_of(AstFlag::MultiLine), std::nullopt);
}

// A plain literal one byte and one column wide. For offset 1 the span runs from column 2 to column
// 3.
AstLiteral literal(char32_t c, std::uint64_t offset) {
  return AstLiteral{Span{Position{offset, 1, offset + 1}, Position{offset + 1, 1, offset + 2}},
                    AstLiteralKind::plain(), c};
}

// into_ast consumes the container and picks the node by child count: none gives Empty with the
// container's span, one gives the child itself, and two or more keep the container as a node.
TEST(AstConcat, IntoAstByChildCount) {
  const Span whole{Position{0, 1, 1}, Position{2, 1, 3}};
  // The extra parentheses are needed because the preprocessor would otherwise split the macro
  // arguments at the comma inside the braces.
  EXPECT_EQ((AstConcat{whole, {}}.into_ast().kind()), AstKind::Empty);
  EXPECT_EQ((AstConcat{whole, {}}.into_ast().span()), whole);

  AstConcat one{whole, {}};
  one.asts.push_back(Ast::literal(literal('a', 0)));
  const Ast single = std::move(one).into_ast();
  // The wrapper is gone, so code that reads the tree never finds a one-child concatenation
  // produced by this path.
  ASSERT_EQ(single.kind(), AstKind::Literal);
  EXPECT_EQ(single.as_literal()->ch, U'a');

  AstAlternation two{whole, {}};
  two.asts.push_back(Ast::literal(literal('a', 0)));
  two.asts.push_back(Ast::dot(Span{Position{1, 1, 2}, Position{2, 1, 3}}));
  const Ast both = std::move(two).into_ast();
  ASSERT_EQ(both.kind(), AstKind::Alternation);
  EXPECT_EQ(both.as_alternation()->asts.size(), 2u);
  EXPECT_EQ(both.span(), whole);
}

// The union's span follows its items, and the number of items decides what into_item returns.
TEST(AstClassUnion, PushMovesSpanAndIntoItemByCount) {
  AstClassUnion items{span_at(5), {}};
  // Converts a separate empty union with the same span, because into_item consumes its object and
  // the pushes below still need items.
  EXPECT_EQ((AstClassUnion{items.span, {}}.into_item().kind()), AstClassItemKind::Empty);
  items.push(AstClassItem::literal(literal('a', 1)));
  // The first push replaces the start as well as the end: the span moves from offset 5 back to 1,
  // where the first item begins.
  EXPECT_EQ(items.span, (Span{Position{1, 1, 2}, Position{2, 1, 3}}));
  items.push(AstClassItem::literal(literal('b', 2)));
  // Later pushes move only the end, so the span now covers offsets 1 to 3.
  EXPECT_EQ(items.span, (Span{Position{1, 1, 2}, Position{3, 1, 4}}));
  const AstClassItem two = std::move(items).into_item();
  ASSERT_EQ(two.kind(), AstClassItemKind::Union);
  EXPECT_EQ(two.as_union()->items.size(), 2u);

  AstClassUnion single{span_at(0), {}};
  single.push(AstClassItem::literal(literal('z', 0)));
  EXPECT_EQ(std::move(single).into_item().kind(), AstClassItemKind::Literal);
}

TEST(AstMove, TakingAChildOutOfItsOwnParentIsSafe) {
  AstConcat concat{span_at(0), {}};
  concat.asts.push_back(Ast::literal(literal('a', 0)));
  concat.asts.push_back(Ast::literal(literal('b', 1)));
  Ast tree = Ast::concat(std::move(concat));
  // The source lives inside the tree being overwritten. The assignment must take the child out
  // before it releases the old contents, or it would read freed memory.
  tree = std::move(tree.as_concat()->asts[1]);
  ASSERT_EQ(tree.kind(), AstKind::Literal);
  EXPECT_EQ(tree.as_literal()->ch, U'b');

  AstClassSetOp op{span_at(0), AstClassSetOpKind::Difference,
                   std::make_unique<ClassSetExpr>(AstClassItem::literal(literal('x', 0))),
                   std::make_unique<ClassSetExpr>(AstClassItem::literal(literal('y', 1)))};
  ClassSetExpr expr(std::move(op));
  // The same hazard for class sets: the right operand is owned by the very operation that this
  // assignment replaces.
  expr = std::move(*expr.as_operation()->rhs);
  ASSERT_TRUE(expr.is_item());
  EXPECT_EQ(expr.as_item()->as_literal()->ch, U'y');
}

}  // namespace
}  // namespace zk::regex::syntax::ast
