// The pattern parser: UTF-8 pattern text to a syntax tree or a parse error.
//
// The parser reads the text once, left to right, one character at a time,
// and never recurses on nesting: open groups and alternations wait on
// `group_stack_`, open bracketed classes on `class_stack_`, so a pattern
// nested a million levels deep parses with a bounded call depth. How deep a
// pattern may nest is checked afterwards, on the finished tree.
//
// The work is split by construct: this file's implementation holds the
// state, the cursor, the main loop, groups, flags and names; escapes and
// numbers, bracketed classes, and repetitions each have a file of their own.
//
// A `Parser` parses one pattern; make a new one for each. It belongs to one
// thread for the duration of the parse.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "regex/syntax/ast/ast.h"
#include "regex/syntax/ast/error.h"
#include "regex/syntax/ast/pattern_text.h"
#include "platform/result.h"

namespace zk::regex::syntax::ast {

struct GroupStackEntry;
struct ClassState;
struct Atom;

// A tree together with the comments of ignore-whitespace mode, in text order.
struct AstWithComments {
  Ast ast;
  std::vector<AstComment> comments;
};

// Whether a backslash may precede `c` to make a literal of it: the
// metacharacters and every other ASCII character except letters, digits,
// "<" and ">".
bool escape_allowed(char32_t c);

// Whether `c` is one of the 18 metacharacters: \ . + * ? ( ) | [ ] { } ^ $ # & - ~
bool is_meta_character(char32_t c);

class Parser {
 public:
  // Options, set field by field before the parse.
  std::uint32_t nest_limit = 250;  // the deepest nesting allowed
  bool octal = false;              // a backslash and an octal digit is an octal escape
  bool ignore_whitespace = false;  // ignore-whitespace mode at the start
  bool empty_min_allowed = false;  // {,n} means {0,n}

  Parser();
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // The tree of `pattern`, or the first error. Comments are discarded.
  platform::Result<Ast, AstError> parse(PatternText pattern);
  // The tree of `pattern` with its comments, or the first error. A second
  // parse after one that moved the position is a fatal internal error.
  platform::Result<AstWithComments, AstError> parse_keeping_comments(PatternText pattern);

  // An error of `kind` at `span` with a copy of the pattern being parsed.
  AstError make_error(AstErrorKind kind, Span span) const;

 private:
  friend struct ParserTestAccess;

  // Cursor.
  char32_t current_char() const;
  bool at_end() const { return pos_.offset >= pattern_.size(); }
  bool advance();
  bool advance_over(std::string_view prefix);
  void skip_space();
  bool advance_and_skip_space();
  std::optional<char32_t> peek_char() const;
  std::optional<char32_t> peek_char_past_space() const;
  Span here() const { return Span::at(pos_); }
  Span char_span() const;
  Position position_after_current() const;

  // Main loop, atoms, alternation and groups.
  platform::Result<Atom, AstError> parse_atom();
  AstConcat begin_alternative(AstConcat concat);
  platform::Result<AstConcat, AstError> begin_group(AstConcat concat);
  platform::Result<std::variant<AstFlagsDirective, AstGroup>, AstError> open_group();
  platform::Result<AstConcat, AstError> end_group(AstConcat concat);
  platform::Result<Ast, AstError> finish_groups(AstConcat concat);
  platform::Result<std::uint32_t, AstError> next_group_index(Span open_paren);
  platform::Result<AstCaptureName, AstError> parse_group_name(std::uint32_t index);
  platform::Result<void, AstError> register_group_name(const AstCaptureName& name);
  platform::Result<AstFlags, AstError> parse_flag_list();
  platform::Result<AstFlag, AstError> parse_flag_letter();

  // Repetitions and braced word boundaries.
  platform::Result<AstConcat, AstError> parse_repetition_operator(AstConcat concat, AstRepetitionKind::Tag kind);
  platform::Result<AstConcat, AstError> parse_brace_repetition(AstConcat concat);
  platform::Result<std::optional<AstAssertionKind>, AstError> parse_word_boundary_braces(Position backslash);

  // Escapes and numbers.
  platform::Result<Atom, AstError> read_escape();
  platform::Result<std::uint32_t, AstError> read_decimal();
  AstLiteral read_octal_escape();
  platform::Result<AstLiteral, AstError> read_hex_escape();
  platform::Result<AstLiteral, AstError> read_hex_digits(AstHexKind kind);
  platform::Result<AstLiteral, AstError> read_hex_braced(AstHexKind kind);
  AstPerlClass read_perl_class();
  platform::Result<AstUnicodeClass, AstError> read_unicode_class();

  // Bracketed classes and the class stack.
  platform::Result<AstBracketedClass, AstError> read_bracketed_class();
  struct OpenedClass;
  platform::Result<OpenedClass, AstError> open_bracketed_class();
  platform::Result<AstClassUnion, AstError> open_nested_class(AstClassUnion parent_union);
  AstClassUnion begin_class_set_op(AstClassSetOpKind kind, AstClassUnion current_union);
  std::variant<AstClassUnion, AstBracketedClass> close_class(AstClassUnion current_union);
  ClassSetExpr apply_pending_class_op(ClassSetExpr rhs);
  AstError unclosed_bracket_error() const;
  platform::Result<Atom, AstError> parse_class_atom();
  platform::Result<AstClassItem, AstError> read_class_range();
  std::optional<AstAsciiClass> try_ascii_class();

  std::string_view pattern_;  // the text being parsed; valid during a parse
  Position pos_;
  std::uint32_t capture_index_ = 0;
  bool ignoring_whitespace_ = false;
  std::vector<AstComment> comments_;
  std::vector<GroupStackEntry> group_stack_;
  std::vector<ClassState> class_stack_;
  // Capture names seen so far, ordered by their bytes, each with the span
  // of its first occurrence. A balanced tree keeps insertion logarithmic
  // however many groups a pattern names.
  std::map<std::string, Span, std::less<>> capture_names_;
  std::string scratch_;
};

}  // namespace zk::regex::syntax::ast
