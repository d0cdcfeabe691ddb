// Internal state types of the pattern parser, shared by its source files.
#pragma once

#include <utility>
#include <variant>

#include "regex/syntax/ast/ast.h"
#include "regex/syntax/ast/parser.h"
#include "platform/fatal.h"

namespace zk::regex::syntax::ast {

// Stops the program on a broken internal invariant or a misuse of the
// parser; no pattern text reaches this.
using platform::fatal_internal_error;

// A group that is open: the sequence outside it, the group itself (with a
// placeholder child) and the ignore-whitespace mode to restore at its ")".
struct GroupEntry {
  AstConcat concat;
  AstGroup group;
  bool saved_ignoring_whitespace = false;
};

// An entry of the group stack: an open group, or the alternatives finished
// so far at the current level. An alternation is either the bottom entry or
// sits directly on a group, never on another alternation.
struct GroupStackEntry {
  std::variant<GroupEntry, AstAlternation> entry;
};

// An open bracketed class: the items read so far at the enclosing level and
// the class being read, its contents still to be filled in.
struct ClassBracket {
  AstClassUnion union_items;
  AstBracketedClass set;
};

// A set operation whose right-hand side is still to come.
struct ClassPendingOp {
  AstClassSetOpKind kind;
  ClassSetExpr lhs;
};

// An entry of the class stack. The bottom entry is a bracket; an operation
// always sits directly on a bracket.
struct ClassState {
  std::variant<ClassBracket, ClassPendingOp> state;
};

// What reading one primitive gives, before it becomes a node or class item.
struct Atom {
  std::variant<AstLiteral, AstAssertion, Span, AstPerlClass, AstUnicodeClass> value;

  static Atom dot(Span span) { return Atom{decltype(value)(std::in_place_index<2>, span)}; }
  Span span() const;
  void set_span_start(Position start);
  Ast into_ast() &&;
};

// The opening of a bracketed class: the class (contents still a
// placeholder) and the union that starts its items.
struct Parser::OpenedClass {
  AstBracketedClass set;
  AstClassUnion union_items;
};

}  // namespace zk::regex::syntax::ast

// Evaluates `expr` (a Result); on error returns the error from the caller,
// otherwise assigns the value to `target` (which must be declared).
#define ZK_TRY_ASSIGN(target, expr)                              \
  do {                                                           \
    auto zk_try_result = (expr);                                 \
    if (!zk_try_result.ok()) return std::move(zk_try_result).take_error(); \
    target = std::move(zk_try_result).value();                   \
  } while (0)

// Evaluates `expr` (a platform::Result<void, E>); on error returns the error.
#define ZK_TRY(expr)                                             \
  do {                                                           \
    auto zk_try_result = (expr);                                 \
    if (!zk_try_result.ok()) return std::move(zk_try_result).take_error(); \
  } while (0)
