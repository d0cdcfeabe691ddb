// The tree walk: the order of visitor calls for built and parsed trees, the
// first error ending the walk, leaves and empty lists, class unions and
// nested set operations.
#include "regex/syntax/ast/walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "regex/syntax/ast/test_support.h"

namespace zk::regex::syntax::ast {
namespace {

// Checks the order in which walk_ast calls a visitor, by recording each call as a line of text.
// Recorder builds the lines from node_label and item_label, keeps them in a vector, and either
// hands that vector back at the end of the walk or fails at a chosen call. The tests run it over
// trees built by hand and trees parsed from patterns, then compare the lines with a full expected
// list. The labels are therefore part of every expectation, and changing one means changing the
// lists.
std::string node_label(const Ast& node) {
  switch (node.kind()) {
    case AstKind::Literal:
      return testing::char_text(node.as_literal()->ch);
    case AstKind::Concat:
      return "concat";
    case AstKind::Alternation:
      return "alternation";
    case AstKind::Group:
      return "group";
    case AstKind::Repetition:
      return "repetition";
    case AstKind::BracketedClass:
      return "class";
    default:
      return "node";
  }
}

std::string item_label(const AstClassItem& item) {
  // A literal is labelled with its character so that the lists can tell siblings apart. Kinds
  // without a label of their own share "item".
  if (const AstLiteral* literal = item.as_literal()) return testing::char_text(literal->ch);
  if (item.kind() == AstClassItemKind::Bracketed) return "nested";
  if (item.kind() == AstClassItemKind::Union) return "union";
  return "item";
}

// Records every call; fails at the call whose number is `fail_at`.
struct Recorder {
  using Output = std::vector<std::string>;
  using Error = std::string;

  std::vector<std::string> calls;
  // The default never matches, because the count is at least 1 when it is compared, so a plain
  // Recorder{} runs to the end.
  int fail_at = -1;

  platform::Result<void, Error> note(std::string call) {
    // The call is stored before the count is compared, which makes call numbers start at 1 and
    // lets the error carry the text of the very call that failed.
    calls.push_back(std::move(call));
    if (static_cast<int>(calls.size()) == fail_at) return platform::make_err(calls.back());
    return {};
  }
  platform::Result<void, Error> before_node(const Ast& node) { return note("before_node " + node_label(node)); }
  platform::Result<void, Error> after_node(const Ast& node) { return note("after_node " + node_label(node)); }
  platform::Result<void, Error> between_alternatives() { return note("between_alternatives"); }
  platform::Result<void, Error> before_class_item(const AstClassItem& item) {
    return note("before_class_item " + item_label(item));
  }
  platform::Result<void, Error> after_class_item(const AstClassItem& item) {
    return note("after_class_item " + item_label(item));
  }
  platform::Result<void, Error> before_class_op(const AstClassSetOp&) { return note("before_class_op"); }
  platform::Result<void, Error> between_class_operands(const AstClassSetOp&) { return note("between_class_operands"); }
  platform::Result<void, Error> after_class_op(const AstClassSetOp&) { return note("after_class_op"); }
  // Callable only on an rvalue, as walk_ast does at its end, so the list can be moved out instead
  // of copied. It doesn't go through note, so fail_at can't make this last call fail.
  platform::Result<Output, Error> finish_traversal() && {
    calls.push_back("finish_traversal");
    return std::move(calls);
  }
};
// Checks the operations and their exact return types here, so a mismatch is reported at the
// visitor and not at each use of walk_ast.
static_assert(AstVisitor<Recorder>);

// One default span serves every hand-built node, since neither the walk nor the labels read
// positions.
const Span kSpan{};

AstLiteral literal(char32_t c) { return AstLiteral{kSpan, AstLiteralKind::plain(), c}; }

// a(b|c)*[x&&[^y]], built node by node.
Ast order_example() {
  // The tree is built from the inside out, because each node is moved into its parent and must be
  // complete by then.
  AstAlternation alternation{kSpan, {}};
  alternation.asts.push_back(Ast::literal(literal('b')));
  alternation.asts.push_back(Ast::literal(literal('c')));
  AstGroup group{kSpan, AstGroupKind::numbered(1), Ast::alternation(std::move(alternation))};
  AstRepetition repetition{kSpan, AstRepetitionOp{kSpan, AstRepetitionKind::of(AstRepetitionKind::Star)}, true,
                           Ast::group(std::move(group))};
  // The contents are a lone literal and not a union of one, so the walk reports y directly inside
  // the nested class.
  AstBracketedClass negated{kSpan, true, ClassSetExpr(AstClassItem::literal(literal('y')))};
  AstClassSetOp op{kSpan, AstClassSetOpKind::Intersection,
                   std::make_unique<ClassSetExpr>(AstClassItem::literal(literal('x'))),
                   std::make_unique<ClassSetExpr>(AstClassItem::bracketed(std::move(negated)))};
  AstConcat concat{kSpan, {}};
  concat.asts.push_back(Ast::literal(literal('a')));
  concat.asts.push_back(Ast::repetition(std::move(repetition)));
  // The operation is the contents of the class itself, with no item around it. That is why
  // before_class_op directly follows "before_node class" in the expected order.
  concat.asts.push_back(Ast::bracketed_class(AstBracketedClass{kSpan, false, ClassSetExpr(std::move(op))}));
  return Ast::concat(std::move(concat));
}

// FirstErrorEndsTheWalk picks entries of this list by position, so a line added or removed here
// also shifts which calls that test makes fail.
const std::vector<std::string> kExampleOrder = {
    "before_node concat",
    "before_node a",
    "after_node a",
    "before_node repetition",
    "before_node group",
    "before_node alternation",
    "before_node b",
    "after_node b",
    "between_alternatives",
    "before_node c",
    "after_node c",
    "after_node alternation",
    "after_node group",
    "after_node repetition",
    "before_node class",
    "before_class_op",
    "before_class_item x",
    "after_class_item x",
    "between_class_operands",
    "before_class_item nested",
    "before_class_item y",
    "after_class_item y",
    "after_class_item nested",
    "after_class_op",
    "after_node class",
    "after_node concat",
    "finish_traversal",
};

TEST(WalkAst, OrderOfCalls) {
  const Ast tree = order_example();
  // The recorder is passed by value and used up by the walk, so its lines can be had only from the
  // result.
  auto walked = walk_ast(tree, Recorder{});
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(walked.value(), kExampleOrder);
}

TEST(WalkAst, OrderOfCallsForTheParsedPattern) {
  // The expected list is the one for the hand-built tree, so this also shows that the parser gives
  // the same shape: one concat of three items, and no union around the single items x and y.
  const auto parsed = testing::parse_pattern("a(b|c)*[x&&[^y]]");
  ASSERT_TRUE(parsed.ok());
  // The walk keeps pointers into the tree, so the parse result stays in a named variable while it
  // runs.
  auto walked = walk_ast(parsed.value(), Recorder{});
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(walked.value(), kExampleOrder);
}

TEST(WalkAst, FirstErrorEndsTheWalk) {
  const Ast tree = order_example();
  // The numbers cover different places where a visitor can fail: the first call, the end of a
  // leaf, between branches, the start of a set operation, between its operands, and the last
  // after_node.
  for (int fail_at : {1, 3, 9, 16, 19, 26}) {
    auto walked = walk_ast(tree, Recorder{{}, fail_at});
    ASSERT_FALSE(walked.ok());
    // Call numbers start at 1 and the list at 0: failing at 9 must give entry 8,
    // "between_alternatives".
    EXPECT_EQ(walked.error(), kExampleOrder[fail_at - 1]) << fail_at;
  }
}

TEST(WalkAst, LeavesAndEmptyLists) {
  // The temporary tree lives until the end of this statement, which is long enough because the
  // walk is over by then and the result holds only strings.
  auto leaf = walk_ast(Ast::dot(kSpan), Recorder{});
  ASSERT_TRUE(leaf.ok());
  EXPECT_EQ(leaf.value(), (std::vector<std::string>{"before_node node", "after_node node", "finish_traversal"}));

  // A concat without items gets no entry on the walk's stack and is finished at once like a leaf,
  // so no first item is read from the empty list.
  auto empty_concat = walk_ast(Ast::concat(AstConcat{kSpan, {}}), Recorder{});
  ASSERT_TRUE(empty_concat.ok());
  EXPECT_EQ(empty_concat.value(),
            (std::vector<std::string>{"before_node concat", "after_node concat", "finish_traversal"}));
}

TEST(WalkAst, UnionItemsAndNestedOperations) {
  // [ab[c&&d]--e]: an operation whose left side is a union holding a nested
  // class whose contents are an operation.
  AstClassSetOp inner{kSpan, AstClassSetOpKind::Intersection,
                      std::make_unique<ClassSetExpr>(AstClassItem::literal(literal('c'))),
                      std::make_unique<ClassSetExpr>(AstClassItem::literal(literal('d')))};
  AstClassUnion items{kSpan, {}};
  items.push(AstClassItem::literal(literal('a')));
  items.push(AstClassItem::literal(literal('b')));
  // The nested class comes last in the union, so the walk has to climb out of the inner operation,
  // the nested class and the union before it reaches the right operand e.
  items.push(AstClassItem::bracketed(AstBracketedClass{kSpan, false, ClassSetExpr(std::move(inner))}));
  AstClassSetOp outer{kSpan, AstClassSetOpKind::Difference,
                      std::make_unique<ClassSetExpr>(AstClassItem::union_of(std::move(items))),
                      std::make_unique<ClassSetExpr>(AstClassItem::literal(literal('e')))};
  const Ast tree = Ast::bracketed_class(AstBracketedClass{kSpan, false, ClassSetExpr(std::move(outer))});
  auto walked = walk_ast(tree, Recorder{});
  ASSERT_TRUE(walked.ok());
  // between_class_operands appears twice: first between c and d, then for the outer operation once
  // "after_class_item union" has closed its left side.
  EXPECT_EQ(walked.value(), (std::vector<std::string>{
                                "before_node class",         "before_class_op",
                                "before_class_item union",   "before_class_item a",
                                "after_class_item a",        "before_class_item b",
                                "after_class_item b",        "before_class_item nested",
                                "before_class_op",           "before_class_item c",
                                "after_class_item c",        "between_class_operands",
                                "before_class_item d",       "after_class_item d",
                                "after_class_op",            "after_class_item nested",
                                "after_class_item union",    "between_class_operands",
                                "before_class_item e",       "after_class_item e",
                                "after_class_op",            "after_node class",
                                "finish_traversal",
                            }));
}

TEST(WalkAst, NestedLeftOperationIsWalkedBeforeTheOuterOperands) {
  // The operators group from the left, as (a&&b)--c, so the left operand is itself an operation.
  // Two before_class_op calls come in a row, with no item call between them, and the inner one
  // ends before c is visited.
  const auto parsed = testing::parse_pattern("[a&&b--c]");
  ASSERT_TRUE(parsed.ok());
  auto walked = walk_ast(parsed.value(), Recorder{});
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(walked.value(), (std::vector<std::string>{
                                "before_node class",      "before_class_op",     "before_class_op",
                                "before_class_item a",    "after_class_item a",  "between_class_operands",
                                "before_class_item b",    "after_class_item b",  "after_class_op",
                                "between_class_operands", "before_class_item c", "after_class_item c",
                                "after_class_op",         "after_node class",    "finish_traversal",
                            }));
}

TEST(WalkAst, ParsedAlternationsCallBetweenBranchesOnly) {
  // Three branches give two between_alternatives calls. Only bc is wrapped in a concat; a branch
  // of one item, such as a or the group, hangs directly under the alternation.
  const auto parsed = testing::parse_pattern("a|bc|(d)");
  ASSERT_TRUE(parsed.ok());
  auto walked = walk_ast(parsed.value(), Recorder{});
  ASSERT_TRUE(walked.ok());
  EXPECT_EQ(walked.value(), (std::vector<std::string>{
                                "before_node alternation", "before_node a",       "after_node a",
                                "between_alternatives",    "before_node concat",  "before_node b",
                                "after_node b",            "before_node c",       "after_node c",
                                "after_node concat",       "between_alternatives", "before_node group",
                                "before_node d",           "after_node d",        "after_node group",
                                "after_node alternation",  "finish_traversal",
                            }));
}

}  // namespace
}  // namespace zk::regex::syntax::ast
