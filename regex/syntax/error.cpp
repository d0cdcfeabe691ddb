// The error display block.

#include "regex/syntax/error.h"

#include <algorithm>
#include <ostream>

namespace zk::regex::syntax {

namespace {

// Turns a pattern error into the text block shown to the user. ErrorSpans::make sizes a per-line
// table from the pattern before it adds the spans, and render then walks the same lines and draws
// carets from that table. SyntaxErrorFormatter::fmt_display frames the rows with the heading, the
// dividers, the notes for spans that cross lines and the message. The free functions and
// SyntaxError only choose what to feed it. ErrorSpans and the formatter hold views, so the pattern
// and the message must outlive them.
constexpr std::size_t kDividerWidth = 79;

// The pattern cut after every line feed; the line feed ending a line is
// removed with a carriage return just before it. The empty text after a
// final line feed is no line.
std::vector<std::string_view> lines_of(std::string_view pattern) {
  std::vector<std::string_view> lines;
  while (!pattern.empty()) {
    const std::size_t lf = pattern.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back(pattern);
      break;
    }
    std::string_view line = pattern.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    pattern.remove_prefix(lf + 1);
  }
  return lines;
}

// The number of lines, counting the empty one after a final line feed.
std::size_t line_count(std::string_view pattern) {
  const std::size_t cut = lines_of(pattern).size();
  // "a\nb\n" is cut into 2 lines but counts 3; an empty pattern counts 0.
  return cut + (!pattern.empty() && pattern.back() == '\n' ? 1 : 0);
}

std::size_t decimal_digits(std::uint64_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Offsets decide the order, so spans of one line come out from left to right, and of two with the
// same start the shorter comes first.
bool span_less(const ast::Span& a, const ast::Span& b) {
  if (a.start.offset != b.start.offset) return a.start.offset < b.start.offset;
  return a.end.offset < b.end.offset;
}

}  // namespace

std::string char_run(char c, std::size_t n) { return std::string(n, c); }

ErrorSpans ErrorSpans::make(std::string_view pattern, ast::Span primary, std::optional<ast::Span> auxiliary) {
  ErrorSpans spans;
  spans.pattern = pattern;
  const std::size_t count = line_count(pattern);
  // Only a pattern without a line feed counts 0 or 1, so the numbers appear together with the
  // dividers of fmt_display. Nine lines with a final line feed count 10, which gives width 2.
  spans.number_width = count <= 1 ? 0 : decimal_digits(count);
  // Must come before the first add, which drops a single-line span that has no entry here.
  spans.single_line_spans.resize(count);
  spans.add(primary);
  if (auxiliary) spans.add(*auxiliary);
  return spans;
}

void ErrorSpans::add(ast::Span span) {
  if (span.start.line != span.end.line) {
    multi_line_spans.push_back(span);
    std::sort(multi_line_spans.begin(), multi_line_spans.end(), span_less);
    return;
  }
  // Every span of an error lies within its pattern, so its line exists; one
  // that did not would have no row to be drawn on.
  const std::uint64_t index = span.start.line - 1;
  if (span.start.line == 0 || index >= single_line_spans.size()) return;
  std::vector<ast::Span>& line = single_line_spans[index];
  line.push_back(span);
  std::sort(line.begin(), line.end(), span_less);
}

std::string ErrorSpans::render() const {
  std::string out;
  const std::vector<std::string_view> lines = lines_of(pattern);
  // As wide as the prefix of a pattern row: the padded number and ": ", or four spaces.
  const std::string caret_indent = number_width > 0 ? char_run(' ', number_width + 2) : char_run(' ', 4);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (number_width > 0) {
      const std::string number = std::to_string(i + 1);
      out += char_run(' ', number_width > number.size() ? number_width - number.size() : 0);
      out += number;
      out += ": ";
    } else {
      out += "    ";
    }
    out += lines[i];
    out += '\n';
    if (i >= single_line_spans.size() || single_line_spans[i].empty()) continue;
    out += caret_indent;
    // A running count, so a span starting inside an earlier one continues
    // its carets where the earlier span's ended.
    std::uint64_t written = 0;
    for (const ast::Span& span : single_line_spans[i]) {
      // Columns start at 1 and the count at 0, so a span at column 4 is preceded by 3 spaces.
      while (written + 1 < span.start.column) {
        out += ' ';
        ++written;
      }
      // The end column is exclusive: columns 2 to 4 give 2 carets. An empty span still gets one,
      // so that its place can be seen.
      const std::uint64_t width =
          span.end.column > span.start.column ? span.end.column - span.start.column : 1;
      out += char_run('^', width);
      written += width;
    }
    out += '\n';
  }
  return out;
}

void SyntaxErrorFormatter::fmt_display(std::string& out) const {
  const ErrorSpans spans = ErrorSpans::make(pattern, span, auxiliary_span);
  out += "regex parse error:\n";
  if (pattern.find('\n') == std::string_view::npos) {
    out += spans.render();
  } else {
    const std::string divider = char_run('~', kDividerWidth);
    out += divider;
    out += '\n';
    out += spans.render();
    out += divider;
    out += '\n';
    for (std::size_t i = 0; i < spans.multi_line_spans.size(); ++i) {
      const ast::Span& s = spans.multi_line_spans[i];
      if (i > 0) out += '\n';
      // The note names the last column covered, one before the exclusive end; a span ending at
      // column 1 shows 0.
      out += "on line " + std::to_string(s.start.line) + " (column " + std::to_string(s.start.column) +
             ") through line " + std::to_string(s.end.line) + " (column " +
             std::to_string(s.end.column > 0 ? s.end.column - 1 : 0) + ")";
    }
    if (!spans.multi_line_spans.empty()) out += '\n';
  }
  out += "error: ";
  out += kind_text;
}

void fmt_display(const ast::AstError& error, std::string& out) {
  // Kept in a local because the formatter holds only a view of it.
  const std::string text = error.kind.text();
  SyntaxErrorFormatter{error.pattern, text, error.span, error.auxiliary_span()}.fmt_display(out);
}

void fmt_display(const hir::HirError& error, std::string& out) {
  SyntaxErrorFormatter{error.pattern, hir::hir_error_text(error.kind), error.span, std::nullopt}.fmt_display(out);
}

std::string display(const ast::AstError& error) {
  std::string out;
  fmt_display(error, out);
  return out;
}

std::string display(const hir::HirError& error) {
  std::string out;
  fmt_display(error, out);
  return out;
}

void SyntaxError::fmt_display(std::string& out) const {
  // The qualifier is needed: inside this member the plain name finds only the members and hides
  // the free overloads, among which the generic lambda picks by the held type.
  std::visit([&out](const auto& error) { syntax::fmt_display(error, out); }, value_);
}

std::string SyntaxError::display() const {
  std::string out;
  fmt_display(out);
  return out;
}

std::ostream& operator<<(std::ostream& out, const SyntaxError& error) { return out << error.display(); }

}  // namespace zk::regex::syntax
