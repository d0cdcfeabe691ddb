// The parser as a whole: trees of literals, groups and alternations, the
// ignore-whitespace mode, group and flag errors with their spans, positions in
// characters and lines, comments, the capture limit, and malformed UTF-8.
#include "regex/syntax/ast/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/syntax/ast/parser_rows.h"
#include "regex/syntax/ast/test_support.h"

namespace zk::regex::syntax::ast {
namespace {

using testing::check_rows;
using testing::parse_pattern;
using testing::span_of;

const testing::Options kX = testing::kIgnoreWhitespace;

// Capturing groups are numbered by their opening parenthesis, so in "((a)(?<n>b))" the outer group
// is 1 and the inner ones 2 and 3. A non-capturing group uses no number. An alternative with
// nothing in it still yields an Empty node, so a lone bar has two children.
TEST(Parser, TreesOfLiteralsGroupsAndAlternations) {
  // The first character of a name is held to a stricter rule than the rest: U+00B2 is accepted
  // after "a" but refused at the start, while the letter number U+2163 may stand in either place.
  // Refused non-ASCII characters have spans two wide here because offsets count bytes.
  check_rows({
      {"empty pattern", "", "Empty"},
      {"one literal", "a", "Lit(a)"},
      {"sequence", "ab.", "Cat(Lit(a),Lit(b),Dot)"},
      {"anchors", "^a$", "Cat(^,Lit(a),$)"},
      {"closing brackets are literals", "]}", "Cat(Lit(]),Lit(}))"},
      {"empty alternative", "a|", "Alt(Lit(a)|Empty)"},
      {"three alternatives", "a|b|c", "Alt(Lit(a)|Lit(b)|Lit(c))"},
      {"lone bar", "|", "Alt(Empty|Empty)"},
      {"empty middle", "a||b", "Alt(Lit(a)|Empty|Lit(b))"},
      {"empty group", "()", "Group1(Empty)"},
      {"alternation in group", "(a|b)c", "Cat(Group1(Alt(Lit(a)|Lit(b))),Lit(c))"},
      {"nested groups", "((a))", "Group1(Group2(Lit(a)))"},
      {"flags directive in sequence", "(?i)ab", "Cat(Flags(i),Lit(a),Lit(b))"},
      {"flags directive alone", "(?i)", "Flags(i)"},
      {"negated flags", "(?i-sU)", "Flags(i-sU)"},
      {"every flag", "(?imsUuRx)", "Flags(imsUuRx)"},
      {"non-capturing group", "(?:)", "NonCap()(Empty)"},
      {"non-capturing group with flags", "(?i-s:a)", "NonCap(i-s)(Lit(a))"},
      {"named group", "(?<a>b)", "Named1<a>(Lit(b))"},
      {"named group with P", "(?P<a>b)", "NamedP1<a>(Lit(b))"},
      {"capture numbering", "(a)(?:b)(?P<n>c)(d)",
       "Cat(Group1(Lit(a)),NonCap()(Lit(b)),NamedP2<n>(Lit(c)),Group3(Lit(d)))"},
      {"dotted name", "(?<a.b[0]>x)", "Named1<a.b[0]>(Lit(x))"},
      {"underscore name", "(?<_x>y)", "Named1<_x>(Lit(y))"},
      {"alphabetic name", "(?<\u00e9t\u00e9>x)", "Named1<\u00e9t\u00e9>(Lit(x))"},
      {"decimal digit in name", "(?<a\u0663>x)", "Named1<a\u0663>(Lit(x))"},
      {"letter number in name", "(?<a\u2163>x)", "Named1<a\u2163>(Lit(x))"},
      {"other number in name", "(?<a\u00b2>x)", "Named1<a\u00b2>(Lit(x))"},
      {"other number cannot start", "(?<\u00b2>x)", "error: GroupNameInvalid at [3,5)"},
      {"symbol in name", "(?<a\u00a9>x)", "error: GroupNameInvalid at [4,6)"},
      {"non-ASCII literal", "é.", "Cat(Lit(U+00E9),Dot)"},
      {"letter number can start a name", "(?<\u2163>x)", "Named1<\u2163>(Lit(x))"},
      {"numbering through nesting", "((a)(?<n>b))", "Group1(Cat(Group2(Lit(a)),Named3<n>(Lit(b))))"},
      {"directive in an alternative", "a|(?i)b", "Alt(Lit(a)|Cat(Flags(i),Lit(b)))"},
      {"empty alternatives in a group", "(|)", "Group1(Alt(Empty|Empty))"},
  });
}

// The mode belongs to the enclosing group: a directive changes it up to that group's ")", where
// the saved mode comes back. In "((?x)a b)c d" the space inside the group is dropped and the one
// after it is a literal.
TEST(Parser, IgnoreWhitespaceMode) {
  // In "(a#)\n)" the first parenthesis is part of the comment, so the one after the line feed
  // closes the group. The literal "a\x1c" "b" is split because a hex escape takes as many hex
  // digits as follow, and the "b" would be read as one of them.
  check_rows({
      {"spaces skipped", "a b # note", "Cat(Lit(a),Lit(b))", kX},
      {"spaces kept without the mode", "a b # note",
       "Cat(Lit(a),Lit(U+0020),Lit(b),Lit(U+0020),Lit(#),Lit(U+0020),Lit(n),Lit(o),Lit(t),Lit(e))"},
      {"directive switches on", "(?x)a b", "Cat(Flags(x),Lit(a),Lit(b))"},
      {"scoped to its group", "(?x:a b)c d", "Cat(NonCap(x)(Cat(Lit(a),Lit(b))),Lit(c),Lit(U+0020),Lit(d))"},
      {"directive lasts to the group's end", "((?x)a b)c d",
       "Cat(Group1(Cat(Flags(x),Lit(a),Lit(b))),Lit(c),Lit(U+0020),Lit(d))"},
      {"switched off inside", "(?-x:a b)c d", "Cat(NonCap(-x)(Cat(Lit(a),Lit(U+0020),Lit(b))),Lit(c),Lit(d))", kX},
      {"space after paren", "( ?:a)", "NonCap()(Lit(a))", kX},
      {"unicode white space", "a\u3000\u0085b", "Cat(Lit(a),Lit(b))", kX},
      {"comment to line feed", "a#x\nb", "Cat(Lit(a),Lit(b))", kX},
      {"flags take no space", "(?i x)", "error: FlagUnrecognized at [3,4)", kX},
      {"comment inside a group", "(a#)\n)", "Group1(Lit(a))", kX},
      {"only a comment", "#only", "Empty", kX},
      {"space before an operator", "a *", "Rep*(Lit(a))", kX},
      {"directive switches off", "(?-x)a b", "Cat(Flags(-x),Lit(a),Lit(U+0020),Lit(b))", kX},
      {"non-breaking space is white space", "a\u00a0b", "Cat(Lit(a),Lit(b))", kX},
      {"information separator is not", "a\x1c" "b", "Cat(Lit(a),Lit(U+001C),Lit(b))", kX},
      {"zero-width space is not", "a\u200bb", "Cat(Lit(a),Lit(U+200B),Lit(b))", kX},
  });
}

// An unclosed group is reported at the opening parenthesis of the innermost open one, "(a(b"
// giving [2,3). This holds when an alternation lies on top of the group on the stack, as in
// "(a|b".
TEST(Parser, GroupAndFlagErrors) {
  // "(?)" is a missing repetition at [1,1), since the "?" is treated as an operator with nothing
  // before it. A flag may appear once across both sides of the dash, so "(?i-i)" is a duplicate.
  // White space ignored between "(" and "?" still counts in the span: "( ?=a)" reports [0,4) where
  // "(?=a)" reports [0,3).
  check_rows({
      {"unopened", "a)", "error: GroupUnopened at [1,2)"},
      {"unopened after alternation", "a|b)", "error: GroupUnopened at [3,4)"},
      {"unclosed", "(a", "error: GroupUnclosed at [0,1)"},
      {"unclosed outer", "((a)", "error: GroupUnclosed at [0,1)"},
      {"unclosed innermost", "(a(b", "error: GroupUnclosed at [2,3)"},
      {"unclosed with alternation", "(a|b", "error: GroupUnclosed at [0,1)"},
      {"question mark at end", "(?", "error: GroupUnclosed at [0,1)"},
      {"empty flags", "(?)", "error: RepetitionMissing at [1,1)"},
      {"look-ahead", "(?=a)", "error: UnsupportedLookAround at [0,3)"},
      {"negative look-ahead", "(?!a)", "error: UnsupportedLookAround at [0,3)"},
      {"look-behind", "(?<=a)", "error: UnsupportedLookAround at [0,4)"},
      {"negative look-behind", "(?<!a)", "error: UnsupportedLookAround at [0,4)"},
      {"dangling negation", "(?i-)", "error: FlagDanglingNegation at [3,4)"},
      {"dangling negation before colon", "(?-:a)", "error: FlagDanglingNegation at [2,3)"},
      {"repeated negation", "(?-i-m)", "error: FlagRepeatedNegation at [4,5)"},
      {"duplicate flag", "(?ii)", "error: FlagDuplicate at [3,4)"},
      {"unrecognized flag", "(?i x)", "error: FlagUnrecognized at [3,4)"},
      {"unrecognized letter", "(?z)", "error: FlagUnrecognized at [2,3)"},
      {"flags at end", "(?i", "error: FlagUnexpectedEof at [3,3)"},
      {"name invalid start", "(?<1a>x)", "error: GroupNameInvalid at [3,4)"},
      {"name invalid later", "(?<a-b>x)", "error: GroupNameInvalid at [4,5)"},
      {"name empty", "(?<>x)", "error: GroupNameEmpty at [3,3)"},
      {"name unclosed", "(?<a", "error: GroupNameUnexpectedEof at [4,4)"},
      {"name at end", "(?<", "error: GroupNameUnexpectedEof at [3,3)"},
      {"name duplicate", "(?P<n>a)(?<n>b)", "error: GroupNameDuplicate at [11,12)"},
      {"name duplicate after others", "(?<a>a)(?<b>b)(?<a>c)", "error: GroupNameDuplicate at [17,18)"},
      {"negation twice in a row", "(?--i)", "error: FlagRepeatedNegation at [3,4)"},
      {"flag set and cleared", "(?i-i)", "error: FlagDuplicate at [4,5)"},
      {"negation alone", "(?-)", "error: FlagDanglingNegation at [2,3)"},
      {"unclosed non-capturing group", "(?i:", "error: GroupUnclosed at [0,1)"},
      {"empty name after P", "(?P<>a)", "error: GroupNameEmpty at [4,4)"},
      {"no named backreference group", "(?P=n)", "error: FlagUnrecognized at [2,3)"},
      {"P at the end", "(?P", "error: FlagUnrecognized at [2,3)"},
      {"look-ahead after white space", "( ?=a)", "error: UnsupportedLookAround at [0,4)", kX},
      {"no white space after the question mark", "(? i)", "error: FlagUnrecognized at [2,3)", kX},
      {"name with a space", "(?<a b>x)", "error: GroupNameInvalid at [4,5)", kX},
      {"decimal digit cannot start a name", "(?<\u0663>x)", "error: GroupNameInvalid at [3,5)"},
      {"unopened in a nested alternation", "(a|b))", "error: GroupUnopened at [5,6)"},
      {"unopened at the start", ")", "error: GroupUnopened at [0,1)"},
      {"comment hides the closing parenthesis", "(a#)", "error: GroupUnclosed at [0,1)", kX},
  });
}

// Errors about a repeated item point at two places: the main span marks the later occurrence and
// the kind carries the span of the first. Comparing with a kind built from a span checks that
// carried span too, which the error texts in the tables do not show.
TEST(Parser, ErrorsCarryThePatternAndAuxiliarySpan) {
  const auto duplicate = parse_pattern("(?P<n>a)(?<n>b)");
  ASSERT_FALSE(duplicate.ok());
  EXPECT_EQ(duplicate.error().pattern, "(?P<n>a)(?<n>b)");
  EXPECT_EQ(duplicate.error().kind, AstErrorKind::group_name_duplicate(span_of(4, 5)));
  EXPECT_EQ(duplicate.error().auxiliary_span(), span_of(4, 5));

  // The first "i" is at offset 2 and the second at 5, after the dash and "m", so flags before and
  // after the dash are checked against each other.
  const auto flag = parse_pattern("(?i-mi)");
  ASSERT_FALSE(flag.ok());
  EXPECT_EQ(flag.error().kind, AstErrorKind::flag_duplicate(span_of(2, 3)));
  EXPECT_EQ(flag.error().span, span_of(5, 6));

  // The dashes are at offsets 2 and 4; the kind must carry the first of them.
  const auto negation = parse_pattern("(?-i-m)");
  ASSERT_FALSE(negation.ok());
  EXPECT_EQ(negation.error().kind, AstErrorKind::flag_repeated_negation(span_of(2, 3)));
}

TEST(Parser, SpansOfNodes) {
  // The bar is at offset 8, so the first alternative ends there and the second starts at 9; the
  // bar itself is only in the alternation's span. The group's span includes both parentheses, its
  // flags' span leaves out the "?" and the colon, and its child covers just "bc" at [5,7).
  const auto parsed = parse_pattern("a(?i:bc)|d");
  ASSERT_TRUE(parsed.ok());
  const AstAlternation& alternation = *parsed.value().as_alternation();
  EXPECT_EQ(alternation.span, span_of(0, 10));
  const AstConcat& first = *alternation.asts[0].as_concat();
  EXPECT_EQ(first.span, span_of(0, 8));
  const AstGroup& group = *first.asts[1].as_group();
  EXPECT_EQ(group.span, span_of(1, 8));
  EXPECT_EQ(group.kind.flags.span, span_of(3, 4));
  EXPECT_EQ(group.ast.span(), span_of(5, 7));
  EXPECT_EQ(alternation.asts[1].span(), span_of(9, 10));

  // The name's span leaves out the angle brackets.
  const auto name = parse_pattern("(?<ab>x)");
  ASSERT_TRUE(name.ok());
  EXPECT_EQ(name.value().as_group()->kind.name.span, span_of(3, 5));

  // A directive's span covers the whole "(?s)", parentheses included, unlike the span of a group's
  // flags.
  const auto directive = parse_pattern("x(?s)");
  ASSERT_TRUE(directive.ok());
  EXPECT_EQ(directive.value().as_concat()->asts[1].span(), span_of(1, 5));
}

// A position holds a byte offset, a line and a column, the column counting characters. "é" takes
// two bytes in UTF-8, so the dot after it is at offset 2 but column 2, and its end is offset 3,
// column 3.
TEST(Parser, PositionsCountCharactersAndLines) {
  const auto wide = parse_pattern("é.");
  ASSERT_TRUE(wide.ok());
  const Span dot = wide.value().as_concat()->asts[1].span();
  EXPECT_EQ(dot.start, (Position{2, 1, 2}));
  EXPECT_EQ(dot.end, (Position{3, 1, 3}));

  // Outside the ignore-whitespace mode the line feed is a literal of its own, which makes "b" the
  // third child. Reading past it raises the line to 2 and resets the column to 1.
  const auto lines = parse_pattern("a\nb");
  ASSERT_TRUE(lines.ok());
  EXPECT_EQ(lines.value().as_concat()->asts[2].span().start, (Position{2, 2, 1}));

  // Error spans count lines and characters the same way.
  const auto second_line = parse_pattern("a\n(?z)");
  ASSERT_FALSE(second_line.ok());
  EXPECT_EQ(second_line.error().span, (Span{Position{4, 2, 3}, Position{5, 2, 4}}));
  const auto after_wide = parse_pattern("\u00e9)");
  ASSERT_FALSE(after_wide.ok());
  EXPECT_EQ(after_wide.error().span, (Span{Position{2, 1, 2}, Position{3, 1, 3}}));

  // Offsets start at 0, lines and columns at 1, and an empty pattern still gives a node with an
  // empty span there.
  const auto empty = parse_pattern("");
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value().span(), Span::at(Position{0, 1, 1}));
}

TEST(Parser, CommentsAreKeptInOrder) {
  Parser parser;
  parser.ignore_whitespace = true;
  const auto parsed = parser.parse_keeping_comments(*PatternText::from_utf8("a # one\nb #two"));
  ASSERT_TRUE(parsed.ok());
  const auto& comments = parsed.value().comments;
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(comments[0].text, " one");
  EXPECT_EQ(comments[0].span, (Span{Position{2, 1, 3}, Position{8, 2, 1}}));
  EXPECT_EQ(comments[1].text, "two");
  EXPECT_EQ(comments[1].span.end.offset, 14u);
}

}  // namespace

// Reaches the parser's private cursor and counters for the few checks that
// cannot be made through a whole pattern.
struct ParserTestAccess {
  // The cursor of a new parser stands on the pattern's first character, and the peek looks beyond
  // that one. The current mode is set directly because no parse is run here.
  static std::optional<char32_t> peek_past_space(std::string_view pattern, bool ignore_whitespace) {
    Parser parser;
    parser.pattern_ = pattern;
    parser.ignoring_whitespace_ = ignore_whitespace;
    return parser.peek_char_past_space();
  }
  // Must be called before parse, which counts on from the value left here.
  static void set_capture_index(Parser& parser, std::uint32_t index) { parser.capture_index_ = index; }
  static bool stacks_empty(const Parser& parser) {
    return parser.group_stack_.empty() && parser.class_stack_.empty();
  }
};

namespace {

// With the mode on, the peek passes the space and the whole comment to reach "]"; with it off, the
// space itself is the next character. A comment that runs to the end leaves nothing to return,
// just like a pattern with no second character.
TEST(Parser, PeekPastSpaceSkipsWhiteSpaceAndComments) {
  EXPECT_EQ(ParserTestAccess::peek_past_space("a # comment\n]", true), U']');
  EXPECT_EQ(ParserTestAccess::peek_past_space("a # comment\n]", false), U' ');
  EXPECT_EQ(ParserTestAccess::peek_past_space("a  # c", true), std::nullopt);
  EXPECT_EQ(ParserTestAccess::peek_past_space("a", false), std::nullopt);
}

// The pattern mixes nested classes, a set operation, a group and an alternation, so both stacks
// are put to use. An entry left behind would mean some construct was opened without being taken
// off again.
TEST(Parser, StacksAreEmptyAfterAParse) {
  Parser parser;
  const auto parsed = parser.parse(*PatternText::from_utf8("[a[b]&&[^c]](y|[z[:digit:]])x"));
  ASSERT_TRUE(parsed.ok());
  EXPECT_TRUE(ParserTestAccess::stacks_empty(parser));
}

// Starting one below the maximum lets the first group take UINT32_MAX, the last number that fits.
// The second group then has none left and is refused at its opening parenthesis, offset 3, rather
// than wrapping round to 0.
TEST(Parser, CaptureLimit) {
  Parser parser;
  ParserTestAccess::set_capture_index(parser, UINT32_MAX - 1);
  const auto parsed = parser.parse(*PatternText::from_utf8("(a)(b)"));
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().kind, AstErrorKind::CaptureLimitExceeded);
  EXPECT_EQ(parsed.error().span, span_of(3, 4));
}

// The first parse runs in the test process and must succeed, so that the abort seen by
// EXPECT_DEATH can come only from the second use. A parser keeps state from its parse, so every
// pattern needs a new one.
TEST(ParserDeathTest, SecondParseIsRefused) {
  Parser parser;
  ASSERT_TRUE(parser.parse(*PatternText::from_utf8("a")).ok());
  EXPECT_DEATH((void)parser.parse(*PatternText::from_utf8("a")), "parser can only be used once");
}

TEST(PatternText, RefusesMalformedUtf8) {
  // These break UTF-8 in different ways: a continuation byte with no lead, overlong forms, an
  // encoded surrogate, a value above U+10FFFF, a five-byte form, a sequence cut short, and a byte
  // that UTF-8 never uses.
  const char* const invalid[] = {"\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                 "\xF8\x88\x80\x80\x80", "a\xE2\x82", "\xFF"};
  for (const char* bytes : invalid) EXPECT_FALSE(PatternText::from_utf8(bytes).has_value()) << bytes;
  // The last entry is U+10FFFF, the highest code point, next to the refused value just above it.
  const char* const valid[] = {"", "abc", "\xC2\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF"};
  for (const char* bytes : valid) EXPECT_TRUE(PatternText::from_utf8(bytes).has_value()) << bytes;
}

// Looping over a string literal also visits its terminating null, so both loops let zero pass
// without testing it. ASCII letters, digits, angle brackets and a non-ASCII letter must be
// refused, while the punctuation, white space and control characters listed may be escaped.
TEST(EscapeAllowed, ByCharacterClass) {
  for (char32_t c : U"#$&()*+-.?[\\]^{|}~!%/_ \n\t\x7F") EXPECT_TRUE(c == 0 || escape_allowed(c)) << (int)c;
  for (char32_t c : U"azAZ09<>\u00E9") EXPECT_TRUE(c == 0 || !escape_allowed(c)) << (int)c;
}

}  // namespace
}  // namespace zk::regex::syntax::ast
