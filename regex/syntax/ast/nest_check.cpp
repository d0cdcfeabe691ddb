// The nesting-depth check, as a visitor of the tree walk.

#include "regex/syntax/ast/nest_check.h"

#include "regex/syntax/ast/parser.h"
#include "regex/syntax/ast/walk.h"

namespace zk::regex::syntax::ast {

namespace {

// Keeps the number of currently open nested constructs while the tree walk calls the before and
// after methods. The two counts overloads choose which nodes and class items form a level, and
// both sides of a visit must use the same choice to keep depth_ balanced. The first refused level
// ends the walk with an error.
bool counts(const Ast& node) {
  switch (node.kind()) {
    case AstKind::BracketedClass:
    case AstKind::Repetition:
    case AstKind::Group:
    case AstKind::Alternation:
    case AstKind::Concat:
      return true;
    default:
      return false;
  }
}

bool counts(const AstClassItem& item) {
  return item.kind() == AstClassItemKind::Bracketed || item.kind() == AstClassItemKind::Union;
}

}  // namespace

platform::Result<void, AstError> NestDepthChecker::check(const Parser& parser, const Ast& ast) {
  static_assert(AstVisitor<NestDepthChecker>);
  return walk_ast(ast, NestDepthChecker(parser));
}

// Tests before counting: with a limit of 2, constructs entered at depths 0 and 1 pass and the
// third is refused. Both tests return before the increment, so depth_ cannot wrap to 0.
platform::Result<void, AstError> NestDepthChecker::enter(Span span) {
  if (depth_ == UINT32_MAX) {
    return platform::make_err(parser_->make_error(AstErrorKind::nest_limit_exceeded(UINT32_MAX), span));
  }
  if (depth_ >= parser_->nest_limit) {
    return platform::make_err(parser_->make_error(AstErrorKind::nest_limit_exceeded(parser_->nest_limit), span));
  }
  ++depth_;
  return {};
}

platform::Result<void, AstError> NestDepthChecker::before_node(const Ast& node) {
  if (!counts(node)) return {};
  return enter(node.span());
}

platform::Result<void, AstError> NestDepthChecker::after_node(const Ast& node) {
  if (counts(node)) --depth_;
  return {};
}

platform::Result<void, AstError> NestDepthChecker::before_class_item(const AstClassItem& item) {
  if (!counts(item)) return {};
  return enter(item.span());
}

platform::Result<void, AstError> NestDepthChecker::after_class_item(const AstClassItem& item) {
  if (counts(item)) --depth_;
  return {};
}

// Set operations count without a predicate, so after_class_op also decrements unconditionally.
platform::Result<void, AstError> NestDepthChecker::before_class_op(const AstClassSetOp& op) { return enter(op.span); }

platform::Result<void, AstError> NestDepthChecker::after_class_op(const AstClassSetOp&) {
  --depth_;
  return {};
}

}  // namespace zk::regex::syntax::ast
