// Display texts and names of the parse error kinds.

#include "regex/syntax/ast/error.h"

#include <array>
#include <ostream>

namespace zk::regex::syntax::ast {

namespace {

// Turns error kinds into text through one constant table, which supplies both the name and the
// message for a code. The factory functions build kinds that carry an earlier span or a limit, and
// the accessors and stream operators show that payload only for the codes that have one. Rows must
// stay in the order of the Code enum, since a code is used as an index without a check.
struct KindText {
  std::string_view name;
  std::string_view text;
};

// Indexed by AstErrorKind::Code. "{}" stands for the payload number.
constexpr std::array<KindText, AstErrorKind::kCount> kKindTexts = {{
    {"CaptureLimitExceeded", "exceeded the maximum number of capturing groups ({})"},
    {"ClassEscapeInvalid", "invalid escape sequence found in character class"},
    {"ClassRangeInvalid", "invalid character class range, the start must be <= the end"},
    {"ClassRangeLiteral", "invalid range boundary, must be a literal"},
    {"ClassUnclosed", "unclosed character class"},
    {"DecimalEmpty", "decimal literal empty"},
    {"DecimalInvalid", "decimal literal invalid"},
    {"EscapeHexEmpty", "hexadecimal literal empty"},
    {"EscapeHexInvalid", "hexadecimal literal is not a Unicode scalar value"},
    {"EscapeHexInvalidDigit", "invalid hexadecimal digit"},
    {"EscapeUnexpectedEof", "incomplete escape sequence, reached end of pattern prematurely"},
    {"EscapeUnrecognized", "unrecognized escape sequence"},
    {"FlagDanglingNegation", "dangling flag negation operator"},
    {"FlagDuplicate", "duplicate flag"},
    {"FlagRepeatedNegation", "flag negation operator repeated"},
    {"FlagUnexpectedEof", "expected flag but got end of regex"},
    {"FlagUnrecognized", "unrecognized flag"},
    {"GroupNameDuplicate", "duplicate capture group name"},
    {"GroupNameEmpty", "empty capture group name"},
    {"GroupNameInvalid", "invalid capture group character"},
    {"GroupNameUnexpectedEof", "unclosed capture group name"},
    {"GroupUnclosed", "unclosed group"},
    {"GroupUnopened", "unopened group"},
    {"NestLimitExceeded", "exceed the maximum number of nested parentheses/brackets ({})"},
    {"RepetitionCountInvalid", "invalid repetition count range, the start must be <= the end"},
    {"RepetitionCountDecimalEmpty", "repetition quantifier expects a valid decimal"},
    {"RepetitionCountUnclosed", "unclosed counted repetition"},
    {"RepetitionMissing", "repetition operator missing expression"},
    {"SpecialWordBoundaryUnclosed",
     "special word boundary assertion is either unclosed or contains an invalid character"},
    {"SpecialWordBoundaryUnrecognized",
     "unrecognized special word boundary assertion, valid choices are: start, end, start-half or "
     "end-half"},
    {"SpecialWordOrRepetitionUnexpectedEof",
     "found either the beginning of a special word boundary or a bounded repetition on a \\b with "
     "an opening brace, but no closing brace"},
    {"UnicodeClassInvalid", "invalid Unicode character class"},
    {"UnsupportedBackreference", "backreferences are not supported"},
    {"UnsupportedLookAround", "look-around, including look-ahead and look-behind, is not supported"},
}};

}  // namespace

// The constructor sets only the code, so the span is filled in afterwards. limit_ stays 0, which
// lets equality depend on the code and the span alone.
AstErrorKind AstErrorKind::flag_duplicate(Span original) {
  AstErrorKind kind(FlagDuplicate);
  kind.original_ = original;
  return kind;
}

AstErrorKind AstErrorKind::flag_repeated_negation(Span original) {
  AstErrorKind kind(FlagRepeatedNegation);
  kind.original_ = original;
  return kind;
}

AstErrorKind AstErrorKind::group_name_duplicate(Span original) {
  AstErrorKind kind(GroupNameDuplicate);
  kind.original_ = original;
  return kind;
}

// The counterpart for the numeric payload: original_ keeps its default, so two such errors are
// equal exactly when their limits are.
AstErrorKind AstErrorKind::nest_limit_exceeded(std::uint32_t limit) {
  AstErrorKind kind(NestLimitExceeded);
  kind.limit_ = limit;
  return kind;
}

// Every kind has an original_ field, but outside these three it holds only a default span. A new
// kind with an earlier span needs a case here, or auxiliary_span and the stream output will leave
// it out. A listed kind made from its bare code returns the default span, not nullopt.
std::optional<Span> AstErrorKind::original() const {
  switch (code_) {
    case FlagDuplicate:
    case FlagRepeatedNegation:
    case GroupNameDuplicate:
      return original_;
    default:
      return std::nullopt;
  }
}

// Copies the table text and replaces its first "{}" with a number. For nest_limit_exceeded(250)
// the message ends in "(250)"; texts without the marker come back unchanged.
std::string AstErrorKind::text() const {
  std::string text(kKindTexts[code_].text);
  const std::size_t hole = text.find("{}");
  if (hole != std::string::npos) {
    // The capture limit is fixed rather than stored, so limit_ would print 0 for that kind.
    const std::uint32_t number = code_ == CaptureLimitExceeded ? UINT32_MAX : limit_;
    text.replace(hole, 2, std::to_string(number));
  }
  return text;
}

// The view points into the constant table, so it stays valid after the kind is gone.
std::string_view AstErrorKind::name() const { return kKindTexts[code_].name; }

// Prints the name and then any payload, for example "NestLimitExceeded(250)" or "FlagDuplicate {
// original: ... }".
std::ostream& operator<<(std::ostream& out, const AstErrorKind& kind) {
  out << kind.name();
  if (const auto original = kind.original()) out << " { original: " << *original << " }";
  // Tests the code and not the number, because 0 is a valid limit and also the default of the
  // other kinds.
  if (kind.code() == AstErrorKind::NestLimitExceeded) out << "(" << kind.limit() << ")";
  return out;
}

// The pattern is left out of this output, although it belongs to the error.
std::ostream& operator<<(std::ostream& out, const AstError& error) {
  return out << "AstError { kind: " << error.kind << ", span: " << error.span << " }";
}

}  // namespace zk::regex::syntax::ast
