// Translation of a syntax tree into the intermediate representation.
//
// The `Translator` settles what the syntax means: inline flags are resolved
// and scoped to their groups, every construct gets its Unicode or its byte
// meaning, case-insensitive literals become classes, assertions become look
// kinds, repetitions get bounds and greediness, groups become captures or
// vanish, classes are built with their set operations, folding and negation,
// and the rules tying a pattern to UTF-8 and to the line terminator are
// enforced.
//
// The tree is walked with `walk_ast`, without recursion; partial results wait
// on a heap work stack of frames (finished expressions, literal runs, class
// accumulators and markers) and are combined bottom-up, so nesting depth
// costs no call-stack depth. A run of adjacent literals grows one byte string
// in place.
//
// A translator serves one pattern and belongs to one thread: the current
// flags are not reset after a translation, and a failed one leaves frames
// behind. Make a fresh one per pattern.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/syntax/ast/ast.h"
#include "platform/result.h"
#include "regex/syntax/hir/hir.h"

namespace zk::regex::syntax::hir {

// The pattern flags the translator tracks, each unset, off or on. A field's
// effective value is its state or, when unset, its default: off for all but
// `unicode`, which is on.
struct Flags {
  std::optional<bool> case_insensitive;      // i
  std::optional<bool> multi_line;            // m
  std::optional<bool> dot_matches_new_line;  // s
  std::optional<bool> swap_greed;            // U
  std::optional<bool> unicode;               // u
  std::optional<bool> crlf;                  // R

  bool is_case_insensitive() const { return case_insensitive.value_or(false); }
  bool is_multi_line() const { return multi_line.value_or(false); }
  bool is_dot_matches_new_line() const { return dot_matches_new_line.value_or(false); }
  bool is_swap_greed() const { return swap_greed.value_or(false); }
  bool is_unicode() const { return unicode.value_or(true); }
  bool is_crlf() const { return crlf.value_or(false); }

  // The flags a flag list gives: its items applied in order ("-" turns the
  // following letters off; "x" is the parser's), every field it leaves unset
  // taken from `current`.
  static Flags from_ast(const ast::AstFlags& list, const Flags& current);

  friend bool operator==(const Flags&, const Flags&) = default;
};

// The translation error kinds, in this order.
enum class HirErrorKind : std::uint8_t {
  UnicodeNotAllowed,
  InvalidUtf8,
  InvalidLineTerminator,
  UnicodePropertyNotFound,
  UnicodePropertyValueNotFound,
  UnicodePerlClassNotFound,
  UnicodeCaseUnavailable,
};

// The display text of a kind, shown after "error: ".
std::string_view hir_error_text(HirErrorKind kind);
// The kind's name, such as "InvalidUtf8".
std::string_view hir_error_name(HirErrorKind kind);

// A translation error: its kind, a copy of the whole pattern and the span of
// the construct at fault. The full display block is in regex/syntax/error.h.
struct HirError {
  HirErrorKind kind = HirErrorKind::UnicodeNotAllowed;
  std::string pattern;
  ast::Span span;

  friend bool operator==(const HirError&, const HirError&) = default;
};

// The debug form: Error { kind: ..., pattern: "...", span: Span(...) }.
std::ostream& operator<<(std::ostream& out, const HirError& error);
std::ostream& operator<<(std::ostream& out, HirErrorKind kind);

// One entry of the work stack.
struct HirFrame {
  enum Kind : std::uint8_t {
    Expr,               // `expr`: a finished expression
    Literal,            // `literal`: a run of literal bytes, grown while on top
    ClassUnicode,       // `unicode_class`: an accumulator (Unicode on)
    ClassBytes,         // `byte_class`: an accumulator (Unicode off)
    Repetition,         // marker
    Group,              // marker; `old_flags` are restored at the group's end
    Concat,             // marker
    Alternation,        // marker
    AlternationBranch,  // marker
  };
  Kind kind = Expr;
  std::optional<Hir> expr;
  std::vector<std::uint8_t> literal;
  hir::ClassUnicode unicode_class;
  hir::ClassBytes byte_class;
  Flags old_flags;
};

class Translator {
 public:
  // Settings, filled directly before the translation.
  Flags flags;                       // the initial flags; changed while translating
  bool utf8 = true;                  // refuse what could match invalid UTF-8
  std::uint8_t line_terminator = '\n';  // what the dot leaves out without `s` and `R`

  // The expression of `root`, parsed from `pattern`, or the first error.
  // `pattern` is only copied into errors.
  platform::Result<Hir, HirError> translate(std::string_view pattern, const ast::Ast& root);

  // The expression of a pattern in which every character stands for
  // itself (valid UTF-8 holding no meta character, or the parse of its
  // escape): what `translate` gives for its parse, built from the text
  // without a syntax tree. Large word lists, case-insensitive above all,
  // are translated this way.
  Hir translate_literal_text(std::string_view text);

 private:
  friend class TranslatorVisitor;
  std::vector<HirFrame> stack_;
};

}  // namespace zk::regex::syntax::hir
