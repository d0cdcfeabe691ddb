// Parse errors of the pattern syntax.
//
// An `AstError` is a kind, an owned copy of the whole pattern and the span
// where the problem is. Three kinds carry the span of an earlier occurrence
// (`original`), and NestLimitExceeded carries the limit. Each kind's display
// text is part of the program's interface: the error display prints it after
// "error: ".
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "regex/syntax/ast/ast.h"

namespace zk::regex::syntax::ast {

class AstErrorKind {
 public:
  enum Code : std::uint8_t {
    CaptureLimitExceeded,
    ClassEscapeInvalid,
    ClassRangeInvalid,
    ClassRangeLiteral,
    ClassUnclosed,
    DecimalEmpty,
    DecimalInvalid,
    EscapeHexEmpty,
    EscapeHexInvalid,
    EscapeHexInvalidDigit,
    EscapeUnexpectedEof,
    EscapeUnrecognized,
    FlagDanglingNegation,
    FlagDuplicate,         // original
    FlagRepeatedNegation,  // original
    FlagUnexpectedEof,
    FlagUnrecognized,
    GroupNameDuplicate,  // original
    GroupNameEmpty,
    GroupNameInvalid,
    GroupNameUnexpectedEof,
    GroupUnclosed,
    GroupUnopened,
    NestLimitExceeded,  // limit
    RepetitionCountInvalid,
    RepetitionCountDecimalEmpty,
    RepetitionCountUnclosed,
    RepetitionMissing,
    SpecialWordBoundaryUnclosed,
    SpecialWordBoundaryUnrecognized,
    SpecialWordOrRepetitionUnexpectedEof,
    UnicodeClassInvalid,
    UnsupportedBackreference,
    UnsupportedLookAround,
  };
  static constexpr int kCount = 34;

  // A kind without payload (for the payload kinds, an empty one).
  constexpr AstErrorKind(Code code) : code_(code) {}  // NOLINT: implicit on purpose
  static AstErrorKind flag_duplicate(Span original);
  static AstErrorKind flag_repeated_negation(Span original);
  static AstErrorKind group_name_duplicate(Span original);
  static AstErrorKind nest_limit_exceeded(std::uint32_t limit);

  Code code() const { return code_; }
  // The earlier occurrence, for FlagDuplicate, FlagRepeatedNegation and
  // GroupNameDuplicate.
  std::optional<Span> original() const;
  std::uint32_t limit() const { return limit_; }

  // The display text, with the payload number filled in.
  std::string text() const;
  // The kind's name, such as "ClassUnclosed".
  std::string_view name() const;

  // Compares the kind and its payload.
  friend bool operator==(const AstErrorKind&, const AstErrorKind&) = default;

 private:
  Code code_;
  Span original_{};
  std::uint32_t limit_ = 0;
};

std::ostream& operator<<(std::ostream& out, const AstErrorKind& kind);

struct AstError {
  AstErrorKind kind;
  std::string pattern;  // the whole pattern text
  Span span;

  // The `original` span of the three kinds that have one, else none.
  std::optional<Span> auxiliary_span() const { return kind.original(); }
};

std::ostream& operator<<(std::ostream& out, const AstError& error);

}  // namespace zk::regex::syntax::ast
