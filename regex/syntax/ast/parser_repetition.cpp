// The parser's repetition operators and braced word boundaries.
//
// "?", "*", "+" and the braced counts {n}, {n,} and {m,n}, each optionally
// followed by "?" to make it lazy, wrap the last node of the sequence being
// built. Anything but nothing, an Empty node or a flags directive may be
// repeated, including assertions, groups and other repetitions. After "\b",
// braces holding a word-boundary name make one of the four braced
// assertions; any other braces are left for a counted repetition of "\b".

#include <string>

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/parser_state.h"

namespace zk::regex::syntax::ast {

namespace {

// A decimal result whose error of kind `from` is renamed to `to`.
platform::Result<std::uint32_t, AstError> rename_error_kind(platform::Result<std::uint32_t, AstError> result,
                                                  AstErrorKind::Code from, AstErrorKind::Code to) {
  if (!result.ok() && result.error().kind.code() == from) result.error().kind = AstErrorKind(to);
  return result;
}

bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the sequence's last node exists and may be repeated.
bool has_repeatable_last(const AstConcat& concat) {
  if (concat.asts.empty()) return false;
  const AstKind kind = concat.asts.back().kind();
  return kind != AstKind::Empty && kind != AstKind::FlagsDirective;
}

}  // namespace

platform::Result<AstConcat, AstError> Parser::parse_repetition_operator(AstConcat concat, AstRepetitionKind::Tag kind) {
  const char32_t c = current_char();
  const bool entered_right = (kind == AstRepetitionKind::Optional && c == '?') ||
                             (kind == AstRepetitionKind::Star && c == '*') ||
                             (kind == AstRepetitionKind::Plus && c == '+');
  if (!entered_right) fatal_internal_error("repetition operator read at a character that is not its own");
  const Position start = pos_;
  if (!has_repeatable_last(concat)) return platform::make_err(make_error(AstErrorKind::RepetitionMissing, here()));
  Ast repeated = std::move(concat.asts.back());
  concat.asts.pop_back();
  advance();
  bool greedy = true;
  if (!at_end() && current_char() == '?') {
    greedy = false;
    advance();
  }
  const Span span{repeated.span().start, pos_};
  concat.asts.push_back(Ast::repetition(AstRepetition{
      span, AstRepetitionOp{Span{start, pos_}, AstRepetitionKind::of(kind)}, greedy, std::move(repeated)}));
  return concat;
}

platform::Result<AstConcat, AstError> Parser::parse_brace_repetition(AstConcat concat) {
  if (current_char() != '{') fatal_internal_error("counted repetition read at a character other than {");
  const Position start = pos_;
  if (!has_repeatable_last(concat)) return platform::make_err(make_error(AstErrorKind::RepetitionMissing, here()));
  Ast repeated = std::move(concat.asts.back());
  concat.asts.pop_back();
  const auto unclosed = [this, start] {
    return platform::make_err(make_error(AstErrorKind::RepetitionCountUnclosed, Span{start, pos_}));
  };
  const auto read_count = [this] {
    return rename_error_kind(read_decimal(), AstErrorKind::DecimalEmpty, AstErrorKind::RepetitionCountDecimalEmpty);
  };

  if (!advance_and_skip_space()) return unclosed();
  auto minimum = read_count();
  if (at_end()) return unclosed();
  AstRepetitionRange range;
  if (current_char() == ',') {
    if (!advance_and_skip_space()) return unclosed();
    if (current_char() == '}') {
      if (!minimum.ok()) return std::move(minimum).take_error();
      range = AstRepetitionRange::minimum(minimum.value());
    } else {
      std::uint32_t low = 0;
      if (minimum.ok()) {
        low = minimum.value();
      } else if (!(empty_min_allowed && minimum.error().kind == AstErrorKind::RepetitionCountDecimalEmpty)) {
        return std::move(minimum).take_error();
      }
      std::uint32_t high = 0;
      ZK_TRY_ASSIGN(high, read_count());
      range = AstRepetitionRange::between(low, high);
    }
  } else {
    if (!minimum.ok()) return std::move(minimum).take_error();
    range = AstRepetitionRange::exact(minimum.value());
  }
  if (at_end() || current_char() != '}') return unclosed();

  bool greedy = true;
  if (advance_and_skip_space() && current_char() == '?') {
    greedy = false;
    advance();
  }
  const Span op_span{start, pos_};
  if (range.kind == AstRepetitionRangeKind::Between && range.end < range.start) {
    return platform::make_err(make_error(AstErrorKind::RepetitionCountInvalid, op_span));
  }
  const Span span{repeated.span().start, pos_};
  concat.asts.push_back(Ast::repetition(AstRepetition{
      span, AstRepetitionOp{op_span, AstRepetitionKind::counted(range)}, greedy, std::move(repeated)}));
  return concat;
}

platform::Result<std::optional<AstAssertionKind>, AstError> Parser::parse_word_boundary_braces(Position backslash) {
  if (current_char() != '{') fatal_internal_error("braced word boundary read at a character other than {");
  const Position brace = pos_;
  // Comments skipped while looking are forgotten when the braces turn out
  // to be a counted repetition, which reads them again.
  const std::size_t comment_count = comments_.size();
  const auto unexpected_end = [this, backslash] {
    return platform::make_err(make_error(AstErrorKind::SpecialWordOrRepetitionUnexpectedEof, Span{backslash, pos_}));
  };
  if (!advance()) return unexpected_end();
  skip_space();
  if (at_end()) return unexpected_end();

  const Position name_start = pos_;
  if (current_char() != '-' && !is_ascii_letter(current_char())) {
    pos_ = brace;
    comments_.resize(comment_count);
    return std::optional<AstAssertionKind>();
  }
  scratch_.clear();
  while (!at_end() && (current_char() == '-' || is_ascii_letter(current_char()))) {
    scratch_.push_back(static_cast<char>(current_char()));
    advance();
    if (!at_end()) skip_space();
  }
  if (at_end() || current_char() != '}') {
    return platform::make_err(make_error(AstErrorKind::SpecialWordBoundaryUnclosed, Span{brace, pos_}));
  }
  const Position name_end = pos_;
  advance();
  if (scratch_ == "start") return std::optional(AstAssertionKind::WordStart);
  if (scratch_ == "end") return std::optional(AstAssertionKind::WordEnd);
  if (scratch_ == "start-half") return std::optional(AstAssertionKind::WordStartHalf);
  if (scratch_ == "end-half") return std::optional(AstAssertionKind::WordEndHalf);
  return platform::make_err(make_error(AstErrorKind::SpecialWordBoundaryUnrecognized, Span{name_start, name_end}));
}

}  // namespace zk::regex::syntax::ast
