// The error display block, byte for byte.

#include "regex/syntax/error.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "regex/syntax/ast/parser.h"

namespace zk::regex::syntax {
namespace {

using ast::Position;
using ast::Span;

// Checks the display block against full expected texts. Some tests run real patterns through the
// parser and the translator with error_of, so that the spans are those the library reports; others
// pass hand-made spans to the formatter with span and formatted, to reach shapes such as empty,
// overlapping or line-crossing spans. The last two look at the arranged spans and at the error
// holder directly.
const std::string kDivider(79, '~');

// The parse error of `pattern`, or its translation error with `utf8` on.
SyntaxError error_of(std::string_view pattern) {
  ast::Parser parser;
  platform::Result<ast::Ast, ast::AstError> parsed = parser.parse(*ast::PatternText::from_utf8(pattern));
  // A parse error ends the attempt; the translator runs only on a tree that parsed.
  if (!parsed.ok()) return SyntaxError::parse(std::move(parsed).error());
  hir::Translator translator;
  // Without this the rows expecting "pattern can match invalid UTF-8" would have no error to show.
  translator.utf8 = true;
  platform::Result<hir::Hir, hir::HirError> translated = translator.translate(pattern, parsed.value());
  if (translated.ok()) {
    ADD_FAILURE() << "no error for " << pattern;
    // The failure is already recorded; this value only lets the function return so that the
    // remaining rows still run.
    return SyntaxError::translate(hir::HirError{});
  }
  return SyntaxError::translate(std::move(translated).error());
}

// Lines and columns start at 1, offsets at 0, and the end is exclusive: the first character of a
// pattern is span(0, 1, 1, 1, 1, 2).
Span span(std::uint64_t start_offset, std::uint64_t start_line, std::uint64_t start_column,
          std::uint64_t end_offset, std::uint64_t end_line, std::uint64_t end_column) {
  return Span{Position{start_offset, start_line, start_column}, Position{end_offset, end_line, end_column}};
}

std::string formatted(std::string_view pattern, Span primary, std::optional<Span> auxiliary = std::nullopt) {
  std::string out;
  SyntaxErrorFormatter{pattern, "kind text", primary, auxiliary}.fmt_display(out);
  return out;
}

// In the row with the two-byte character the caret stands in column 2, not 3, which shows that
// columns count characters. A tab likewise takes a single column of the caret row.
TEST(ErrorDisplay, ExamplesFromRealErrors) {
  struct Row {
    const char* pattern;
    std::string expected;
  };
  const Row rows[] = {
      {"a(b", "regex parse error:\n    a(b\n     ^\nerror: unclosed group"},
      {"(?ii)", "regex parse error:\n    (?ii)\n      ^^\nerror: duplicate flag"},
      {"a\n(b", "regex parse error:\n" + kDivider + "\n1: a\n2: (b\n   ^\n" + kDivider + "\nerror: unclosed group"},
      {"\xC3\xA9(", "regex parse error:\n    \xC3\xA9(\n     ^\nerror: unclosed group"},
      {"\t(", "regex parse error:\n    \t(\n     ^\nerror: unclosed group"},
      {"\\p{Foo}", "regex parse error:\n    \\p{Foo}\n    ^^^^^^^\nerror: Unicode property not found"},
      {"(?-u)\\xFF", "regex parse error:\n    (?-u)\\xFF\n         ^^^^\nerror: pattern can match invalid UTF-8"},
      // A class spanning two lines: no carets, a note after the divider.
      {"(?-u)[^\na]", "regex parse error:\n" + kDivider + "\n1: (?-u)[^\n2: a]\n" + kDivider +
                          "\non line 1 (column 6) through line 2 (column 2)\nerror: pattern can match invalid UTF-8"},
      // The earlier name on its own line gets its own caret row.
      {"(?P<n>a)\n(?P<n>b)", "regex parse error:\n" + kDivider + "\n1: (?P<n>a)\n       ^\n2: (?P<n>b)\n       ^\n" +
                                  kDivider + "\nerror: duplicate capture group name"},
      {"a\r\n(b", "regex parse error:\n" + kDivider + "\n1: a\n2: (b\n   ^\n" + kDivider + "\nerror: unclosed group"},
  };
  for (const Row& row : rows) {
    const SyntaxError error = error_of(row.pattern);
    EXPECT_EQ(error.display(), row.expected) << row.pattern;
    // The stream operator must write the same bytes as display().
    std::ostringstream out;
    out << error;
    EXPECT_EQ(out.str(), row.expected) << row.pattern;
  }
}

// Offset 3 of "abc" is just past the last character, so the caret stands in column 4, one place
// beyond the text.
TEST(ErrorDisplay, ZeroWidthSpanGetsOneCaret) {
  EXPECT_EQ(formatted("abc", span(3, 1, 4, 3, 1, 4)), "regex parse error:\n    abc\n       ^\nerror: kind text");
  EXPECT_EQ(formatted("abc", span(0, 1, 1, 3, 1, 4)), "regex parse error:\n    abc\n    ^^^\nerror: kind text");
}

TEST(ErrorDisplay, OverlappingSpansContinueTheCarets) {
  // The second span starts inside the first: its carets follow on.
  EXPECT_EQ(formatted("abcdef", span(0, 1, 1, 3, 1, 4), span(1, 1, 2, 2, 1, 3)),
            "regex parse error:\n    abcdef\n    ^^^^\nerror: kind text");
}

TEST(ErrorDisplay, TenLinesPadTheNumbers) {
  std::string pattern;
  for (int i = 0; i < 10; ++i) pattern += i == 0 ? "a" : "\na";
  // Line 3 col 1.
  const std::string shown = formatted(pattern, span(4, 3, 1, 5, 3, 2));
  std::string expected = "regex parse error:\n" + kDivider + "\n";
  for (int i = 1; i <= 10; ++i) {
    expected += (i < 10 ? " " : "") + std::to_string(i) + ": a\n";
    if (i == 3) expected += "    ^\n";
  }
  expected += kDivider + "\nerror: kind text";
  EXPECT_EQ(shown, expected);
}

// Nine rows are drawn, yet the count is 10 and the numbers are padded for two digits.
TEST(ErrorDisplay, FinalLineFeedCountsOneMoreLine) {
  std::string pattern;
  for (int i = 0; i < 9; ++i) pattern += "a\n";
  const std::string shown = formatted(pattern, span(0, 1, 1, 1, 1, 2));
  std::string expected = "regex parse error:\n" + kDivider + "\n";
  for (int i = 1; i <= 9; ++i) {
    expected += " " + std::to_string(i) + ": a\n";
    if (i == 1) expected += "    ^\n";
  }
  expected += kDivider + "\nerror: kind text";
  EXPECT_EQ(shown, expected);
  // One line and its line feed: numbered, one row.
  EXPECT_EQ(formatted("a\n", span(0, 1, 1, 1, 1, 2)),
            "regex parse error:\n" + kDivider + "\n1: a\n   ^\n" + kDivider + "\nerror: kind text");
}

// A span within one line keeps its carets even when the other span crosses lines and gets a note.
TEST(ErrorDisplay, MultiLineSpanNotes) {
  // Ends at the start of line 3: the note's last column is 0.
  const std::string shown = formatted("ab\ncd\nef", span(1, 1, 2, 6, 3, 1), span(3, 2, 1, 4, 2, 2));
  EXPECT_EQ(shown, "regex parse error:\n" + kDivider + "\n1: ab\n2: cd\n   ^\n3: ef\n" + kDivider +
                       "\non line 1 (column 2) through line 3 (column 0)\nerror: kind text");
  // The auxiliary span starts earlier, at offset 0 against 3, so its note comes first although it
  // was added second.
  const std::string two = formatted("ab\ncd\nef", span(3, 2, 1, 8, 3, 3), span(0, 1, 1, 4, 2, 2));
  EXPECT_EQ(two, "regex parse error:\n" + kDivider + "\n1: ab\n2: cd\n3: ef\n" + kDivider +
                     "\non line 1 (column 1) through line 2 (column 1)\non line 2 (column 1) through line 3 (column "
                     "2)\nerror: kind text");
}

// The final line feed gives a third, empty entry. The primary span at offset 4 is added first but
// sorted behind the auxiliary one at offset 3.
TEST(ErrorDisplay, SpansArrangedByLine) {
  const ErrorSpans spans = ErrorSpans::make("ab\ncd\n", span(4, 2, 2, 5, 2, 3), span(3, 2, 1, 4, 2, 2));
  EXPECT_EQ(spans.number_width, 1u);
  ASSERT_EQ(spans.single_line_spans.size(), 3u);
  ASSERT_EQ(spans.single_line_spans[1].size(), 2u);
  EXPECT_EQ(spans.single_line_spans[1][0].start.offset, 3u);
  EXPECT_TRUE(spans.multi_line_spans.empty());
  EXPECT_EQ(ErrorSpans::make("abc", span(0, 1, 1, 1, 1, 2), std::nullopt).number_width, 0u);
  EXPECT_EQ(char_run('~', 3), "~~~");
}

// The first pattern fails in the parser, the second parses and fails in the translator. The free
// display function and the member must agree on the same error.
TEST(ErrorDisplay, SyntaxErrorHoldsEither) {
  const SyntaxError parse = error_of("(");
  ASSERT_TRUE(parse.is_parse());
  EXPECT_NE(parse.parse_error(), nullptr);
  const SyntaxError translate = error_of("(?-u).");
  ASSERT_FALSE(translate.is_parse());
  EXPECT_EQ(translate.translate_error()->kind, hir::HirErrorKind::InvalidUtf8);
  EXPECT_EQ(display(*translate.translate_error()), translate.display());
}

}  // namespace
}  // namespace zk::regex::syntax
