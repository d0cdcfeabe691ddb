// The nesting-depth check of a finished syntax tree.
//
// The parser builds trees of any depth without recursion, so the depth is
// bounded afterwards: the last step of a parse walks the tree (with the
// heap stacks of `walk_ast`) and fails with NestLimitExceeded at the first
// construct, in walk order, that would make a chain of nested constructs
// longer than the parser's `nest_limit`. Counted as one level each: the
// BracketedClass, Repetition, Group, Alternation and Concat nodes, and inside
// classes the nested classes, unions and set operations.
#pragma once

#include <cstdint>

#include "regex/syntax/ast/ast.h"
#include "regex/syntax/ast/error.h"
#include "platform/result.h"

namespace zk::regex::syntax::ast {

class Parser;

class NestDepthChecker {
 public:
  using Output = void;
  using Error = AstError;

  // Success when `ast` nests no deeper than `parser.nest_limit`; else the
  // error, made with the parser (so it carries the pattern being parsed).
  static platform::Result<void, AstError> check(const Parser& parser, const Ast& ast);

  platform::Result<void, AstError> before_node(const Ast& node);
  platform::Result<void, AstError> after_node(const Ast& node);
  platform::Result<void, AstError> between_alternatives() { return {}; }
  platform::Result<void, AstError> before_class_item(const AstClassItem& item);
  platform::Result<void, AstError> after_class_item(const AstClassItem& item);
  platform::Result<void, AstError> before_class_op(const AstClassSetOp& op);
  platform::Result<void, AstError> between_class_operands(const AstClassSetOp&) { return {}; }
  platform::Result<void, AstError> after_class_op(const AstClassSetOp& op);
  platform::Result<void, AstError> finish_traversal() && { return {}; }

 private:
  explicit NestDepthChecker(const Parser& parser) : parser_(&parser) {}
  platform::Result<void, AstError> enter(Span span);

  const Parser* parser_;
  std::uint32_t depth_ = 0;
};

}  // namespace zk::regex::syntax::ast
