// Depth-first traversal of a syntax tree without recursion.
//
// `walk_ast` calls a visitor's operations in a fixed order: `before_node`
// for every node before its children and `after_node` after them,
// `between_alternatives` before every branch of an alternation but the
// first, and, inside bracketed classes, `before_class_item`/`after_class_item`
// around items (and around the contents of nested classes and unions),
// `before_class_op`, `between_class_operands` and `after_class_op` around set
// operations; `finish_traversal` once at the end. The path from the root to
// the current node lives in two heap vectors (nodes, and class contents),
// so the call depth stays bounded whatever the tree's depth. The first error
// a visitor operation reports ends the walk; nothing else is called after it.
//
// A visitor is a compile-time interface (the `AstVisitor` concept): each
// visitor is its own instantiation of the walk, without virtual calls.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "regex/syntax/ast/ast.h"
#include "platform/result.h"

namespace zk::regex::syntax::ast {

template <typename V>
concept AstVisitor = requires(V& visitor, V&& consumed, const Ast& node, const AstClassItem& item,
                              const AstClassSetOp& op) {
  typename V::Output;
  typename V::Error;
  { visitor.before_node(node) } -> std::same_as<platform::Result<void, typename V::Error>>;
  { visitor.after_node(node) } -> std::same_as<platform::Result<void, typename V::Error>>;
  { visitor.between_alternatives() } -> std::same_as<platform::Result<void, typename V::Error>>;
  { visitor.before_class_item(item) } -> std::same_as<platform::Result<void, typename V::Error>>;
  { visitor.after_class_item(item) } -> std::same_as<platform::Result<void, typename V::Error>>;
  { visitor.before_class_op(op) } -> std::same_as<platform::Result<void, typename V::Error>>;
  { visitor.between_class_operands(op) } -> std::same_as<platform::Result<void, typename V::Error>>;
  { visitor.after_class_op(op) } -> std::same_as<platform::Result<void, typename V::Error>>;
  { std::move(consumed).finish_traversal() } -> std::same_as<platform::Result<typename V::Output, typename V::Error>>;
};

namespace walk_detail {

enum class NodeFrame : unsigned char { RepetitionChild, GroupChild, ConcatItems, AlternationItems };

// A node on the path and the walk's state inside it; for the item lists,
// `next` is the index of the first item still to walk (the rest).
struct NodeEntry {
  const Ast* node;
  NodeFrame frame;
  std::size_t next;
};

// A class item or a set operation; exactly one is set.
struct ClassNode {
  const AstClassItem* item = nullptr;
  const AstClassSetOp* op = nullptr;
};

enum class ClassNodeFrame : unsigned char { UnionItems, NestedOperation, LeftOperand, RightOperand };

struct ClassEntry {
  ClassNode node;
  ClassNodeFrame frame;
  std::size_t next;
};

inline ClassNode class_node_of(const ClassSetExpr& expr) {
  if (const AstClassItem* item = expr.as_item()) return ClassNode{item, nullptr};
  return ClassNode{nullptr, expr.as_operation()};
}

#define ZK_WALK_TRY(expr)                                                 \
  do {                                                                    \
    auto zk_walk_result = (expr);                                         \
    if (!zk_walk_result.ok()) return std::move(zk_walk_result).take_error(); \
  } while (0)

template <typename V>
platform::Result<void, typename V::Error> before_class(V& visitor, ClassNode node) {
  return node.item ? visitor.before_class_item(*node.item) : visitor.before_class_op(*node.op);
}

template <typename V>
platform::Result<void, typename V::Error> after_class(V& visitor, ClassNode node) {
  return node.item ? visitor.after_class_item(*node.item) : visitor.after_class_op(*node.op);
}

// Walks the contents of one bracketed class; `stack` is empty on entry and
// on a normal exit.
template <typename V>
platform::Result<void, typename V::Error> walk_class(const ClassSetExpr& contents, V& visitor,
                                           std::vector<ClassEntry>& stack) {
  ClassNode current = class_node_of(contents);
  for (;;) {
    ZK_WALK_TRY(before_class(visitor, current));
    // Step into the node when it has children.
    std::optional<ClassNode> child;
    if (current.op != nullptr) {
      stack.push_back(ClassEntry{current, ClassNodeFrame::LeftOperand, 0});
      child = class_node_of(*current.op->lhs);
    } else if (const AstBracketedClass* nested = current.item->as_bracketed()) {
      if (const AstClassSetOp* op = nested->kind.as_operation()) {
        stack.push_back(ClassEntry{current, ClassNodeFrame::NestedOperation, 0});
        child = ClassNode{nullptr, op};
      } else {
        stack.push_back(ClassEntry{current, ClassNodeFrame::UnionItems, 1});
        child = ClassNode{nested->kind.as_item(), nullptr};
      }
    } else if (const AstClassUnion* items = current.item->as_union(); items && !items->items.empty()) {
      stack.push_back(ClassEntry{current, ClassNodeFrame::UnionItems, 1});
      child = ClassNode{&items->items[0], nullptr};
    }
    if (child) {
      current = *child;
      continue;
    }
    // A leaf: finish it, then unwind until a node has another child.
    ZK_WALK_TRY(after_class(visitor, current));
    for (;;) {
      if (stack.empty()) return {};
      const ClassEntry entry = stack.back();
      stack.pop_back();
      if (entry.frame == ClassNodeFrame::UnionItems) {
        const AstClassUnion* items = entry.node.item->as_union();
        if (items != nullptr && entry.next < items->items.size()) {
          stack.push_back(ClassEntry{entry.node, ClassNodeFrame::UnionItems, entry.next + 1});
          child = ClassNode{&items->items[entry.next], nullptr};
          break;
        }
      } else if (entry.frame == ClassNodeFrame::LeftOperand) {
        ZK_WALK_TRY(visitor.between_class_operands(*entry.node.op));
        stack.push_back(ClassEntry{entry.node, ClassNodeFrame::RightOperand, 0});
        child = class_node_of(*entry.node.op->rhs);
        break;
      }
      ZK_WALK_TRY(after_class(visitor, entry.node));
    }
    current = *child;
  }
}

// The children of a Concat or Alternation node.
inline const std::vector<Ast>& items_of(const Ast& node) {
  if (const AstConcat* concat = node.as_concat()) return concat->asts;
  return node.as_alternation()->asts;
}

}  // namespace walk_detail

// Walks `root` depth first in text order, calling `visitor`; gives what
// `finish_traversal` gives, or the first error a visitor operation reports.
template <AstVisitor V>
platform::Result<typename V::Output, typename V::Error> walk_ast(const Ast& root, V visitor) {
  using namespace walk_detail;
  std::vector<NodeEntry> stack;
  std::vector<ClassEntry> class_stack;
  const Ast* current = &root;
  for (;;) {
    ZK_WALK_TRY(visitor.before_node(*current));
    const Ast* child = nullptr;
    switch (current->kind()) {
      case AstKind::BracketedClass:
        ZK_WALK_TRY(walk_class(current->as_bracketed_class()->kind, visitor, class_stack));
        break;
      case AstKind::Repetition:
        stack.push_back(NodeEntry{current, NodeFrame::RepetitionChild, 0});
        child = &current->as_repetition()->ast;
        break;
      case AstKind::Group:
        stack.push_back(NodeEntry{current, NodeFrame::GroupChild, 0});
        child = &current->as_group()->ast;
        break;
      case AstKind::Concat:
      case AstKind::Alternation: {
        const std::vector<Ast>& items = items_of(*current);
        if (!items.empty()) {
          const NodeFrame frame =
              current->kind() == AstKind::Concat ? NodeFrame::ConcatItems : NodeFrame::AlternationItems;
          stack.push_back(NodeEntry{current, frame, 1});
          child = &items[0];
        }
        break;
      }
      default:
        break;
    }
    if (child != nullptr) {
      current = child;
      continue;
    }
    // A leaf: finish it, then unwind until a node has another child.
    ZK_WALK_TRY(visitor.after_node(*current));
    for (;;) {
      if (stack.empty()) return std::move(visitor).finish_traversal();
      const NodeEntry entry = stack.back();
      stack.pop_back();
      if (entry.frame == NodeFrame::ConcatItems || entry.frame == NodeFrame::AlternationItems) {
        const std::vector<Ast>& items = items_of(*entry.node);
        if (entry.next < items.size()) {
          if (entry.frame == NodeFrame::AlternationItems) ZK_WALK_TRY(visitor.between_alternatives());
          stack.push_back(NodeEntry{entry.node, entry.frame, entry.next + 1});
          child = &items[entry.next];
          break;
        }
      }
      ZK_WALK_TRY(visitor.after_node(*entry.node));
    }
    current = child;
  }
}

#undef ZK_WALK_TRY

}  // namespace zk::regex::syntax::ast
