// Pattern errors as the user sees them: the "regex parse error:" block that
// repeats the pattern, marks the offending part with carets and ends with the
// error's message.
//
// A one-line pattern is shown indented by four spaces with a caret row under
// it. A pattern with line feeds is shown between two dividers of 79 "~",
// every line numbered; a span that crosses lines gets no carets but a note
// naming its lines and columns after the second divider. Columns count
// characters, not bytes. The block has no final line feed.
//
// A display only reads the error; any number of threads may display errors
// at once.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "regex/syntax/ast/ast.h"
#include "regex/syntax/ast/error.h"
#include "regex/syntax/hir/translate.h"

namespace zk::regex::syntax {

// `n` copies of `c`.
std::string char_run(char c, std::size_t n);

// The spans of one display arranged by line.
struct ErrorSpans {
  std::string_view pattern;
  // 0 for a pattern of at most one line (no numbers shown), else the number
  // of decimal digits of the line count.
  std::uint64_t number_width = 0;
  // Per line (index 0 is line 1), the spans starting and ending on it, sorted
  // by start offset, then end offset.
  std::vector<std::vector<ast::Span>> single_line_spans;
  // The spans whose start and end lines differ, sorted the same way.
  std::vector<ast::Span> multi_line_spans;

  // The arrangement of the primary span and, when given, the auxiliary one.
  static ErrorSpans make(std::string_view pattern, ast::Span primary, std::optional<ast::Span> auxiliary);

  void add(ast::Span span);

  // The pattern's lines, each with its prefix, and a caret row under every
  // line that has spans; every row ends with a line feed.
  std::string render() const;
};

// What a display is made from.
struct SyntaxErrorFormatter {
  std::string_view pattern;
  std::string_view kind_text;
  ast::Span span;
  std::optional<ast::Span> auxiliary_span;

  // Appends the block to `out`.
  void fmt_display(std::string& out) const;
};

// The blocks of a parse error (with the earlier occurrence of a duplicate
// flag, negation or group name drawn too) and of a translation error.
void fmt_display(const ast::AstError& error, std::string& out);
void fmt_display(const hir::HirError& error, std::string& out);
std::string display(const ast::AstError& error);
std::string display(const hir::HirError& error);

// The error of one pattern: a parse error or a translation error.
class SyntaxError {
 public:
  static SyntaxError parse(ast::AstError error) { return SyntaxError(std::move(error)); }
  static SyntaxError translate(hir::HirError error) { return SyntaxError(std::move(error)); }

  bool is_parse() const { return value_.index() == 0; }
  const ast::AstError* parse_error() const { return std::get_if<ast::AstError>(&value_); }
  const hir::HirError* translate_error() const { return std::get_if<hir::HirError>(&value_); }

  // Appends the block of the held error to `out`.
  void fmt_display(std::string& out) const;
  std::string display() const;

 private:
  explicit SyntaxError(std::variant<ast::AstError, hir::HirError> value) : value_(std::move(value)) {}
  std::variant<ast::AstError, hir::HirError> value_;
};

// Writes the display block.
std::ostream& operator<<(std::ostream& out, const SyntaxError& error);

}  // namespace zk::regex::syntax
