// Trees far deeper than a call stack allows: parsing, walking and releasing
// them keeps a bounded call depth. This file also runs under a small stack
// limit (see CMakeLists.txt), where any recursion per level would overflow.

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "regex/syntax/ast/test_support.h"

namespace zk::regex::syntax::ast {
namespace {

using testing::parse_pattern;
using testing::span_of;

// Builds trees by nesting groups, classes, set operations and repetitions up to a million levels,
// then checks the reported error or destroys the tree on another thread. Tests that expect a
// refusal keep the default nest limit of 250, while those that need a finished tree raise it to
// UINT32_MAX. The helper writes balanced groups around one literal, so a depth of 2 gives "((a))".
std::string nested_groups(std::size_t depth) {
  return std::string(depth, '(') + "a" + std::string(depth, ')');
}

TEST(DeepTree, MillionNestedGroupsReachTheNestLimit) {
  const std::size_t depth = 1'000'000;
  const std::string pattern = nested_groups(depth);
  const auto refused = parse_pattern(pattern);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, AstErrorKind::nest_limit_exceeded(250));
  // The groups at offsets 0 to 249 use up the limit, so the one at offset 250 is refused. Its span
  // leaves out the 250 closing parentheses of the groups around it.
  EXPECT_EQ(refused.error().span, span_of(250, pattern.size() - 250));
}

// An unclosed construct fails while parsing, before the depth check runs, so the error is not
// NestLimitExceeded even at this depth.
TEST(DeepTree, UnclosedGroupsAndClassesReportTheInnermost) {
  const struct {
    char open;
    AstErrorKind kind;
  } rows[] = {{'(', AstErrorKind::GroupUnclosed}, {'[', AstErrorKind::ClassUnclosed}};
  for (const auto& row : rows) {
    const auto refused = parse_pattern(std::string(100'000, row.open));
    ASSERT_FALSE(refused.ok()) << row.open;
    EXPECT_EQ(refused.error().kind, row.kind) << row.open;
    EXPECT_EQ(refused.error().span, span_of(99'999, 100'000)) << row.open;
  }
}

TEST(DeepTree, HundredThousandLevelsDropOnAThread) {
  const std::size_t depth = 100'000;
  auto parsed = parse_pattern(nested_groups(depth) + "|" + nested_groups(depth), {.nest_limit = UINT32_MAX});
  ASSERT_TRUE(parsed.ok());
  // The lambda is mutable so that it can move its captured tree into a local, which is destroyed
  // on the new thread's stack before join returns.
  std::thread([tree = std::move(parsed).value()]() mutable { Ast released = std::move(tree); }).join();
}

TEST(DeepTree, NestedClassesReachTheNestLimit) {
  const std::size_t depth = 100'000;
  const std::string pattern = std::string(depth, '[') + "a" + std::string(depth, ']');
  const auto refused = parse_pattern(pattern);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, AstErrorKind::nest_limit_exceeded(250));
  EXPECT_EQ(refused.error().span, span_of(250, pattern.size() - 250));
}

TEST(DeepTree, HundredThousandParsedClassesAndRepetitionsDrop) {
  const std::size_t depth = 100'000;
  std::string pattern;
  for (std::size_t i = 0; i < depth; ++i) pattern += "[a&&";
  pattern += "b";
  for (std::size_t i = 0; i < depth; ++i) pattern += "]";
  // With a depth of 2 the whole pattern is "[a&&[a&&b]](?:xx**)". The stars all stack on the last
  // x, giving a chain of nested repetitions beside the nested set operations.
  pattern += "(?:" + std::string(depth, 'x') + std::string(depth, '*') + ")";
  auto parsed = parse_pattern(pattern, {.nest_limit = UINT32_MAX});
  ASSERT_TRUE(parsed.ok());
  std::thread([tree = std::move(parsed).value()]() mutable { Ast released = std::move(tree); }).join();
}

// Builds the classes from the inside out without the parser. Even levels hold a union directly and
// odd levels put it under a Difference, so release has to pass through both shapes.
TEST(DeepTree, HundredThousandNestedClassesDrop) {
  const Span span{};
  ClassSetExpr contents(AstClassItem::empty(span));
  for (int level = 0; level < 100'000; ++level) {
    AstClassUnion items{span, {}};
    items.push(AstClassItem::literal(AstLiteral{span, AstLiteralKind::plain(), U'a'}));
    // This leaves contents moved-from; both branches below assign it again before the next round
    // reads it.
    items.push(AstClassItem::bracketed(AstBracketedClass{span, false, std::move(contents)}));
    if (level % 2 == 0) {
      contents = ClassSetExpr(std::move(items).into_item());
    } else {
      contents = ClassSetExpr(AstClassSetOp{span, AstClassSetOpKind::Difference,
                                            std::make_unique<ClassSetExpr>(std::move(items).into_item()),
                                            std::make_unique<ClassSetExpr>(AstClassItem::empty(span))});
    }
  }
  Ast tree = Ast::bracketed_class(AstBracketedClass{span, false, std::move(contents)});
  std::thread([owned = std::move(tree)]() mutable { Ast released = std::move(owned); }).join();
}

}  // namespace
}  // namespace zk::regex::syntax::ast
