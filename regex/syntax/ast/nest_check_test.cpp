// The nesting depth check: depth per pattern, a zero limit, the first group
// past the limit named in the error, nested classes, and the largest limit.
#include "regex/syntax/ast/nest_check.h"

#include <gtest/gtest.h>

#include <string>

#include "regex/syntax/ast/test_support.h"

namespace zk::regex::syntax::ast {
namespace {

using testing::parse_pattern;
using testing::span_of;

// A pattern's depth is the smallest nest limit it passes.
struct DepthRow {
  const char* pattern;
  std::uint32_t depth;
};

// Depth follows the longest chain, not the total: "(a)(b)" is a concatenation plus one group, so
// 2. In "a(b|cd)" the chain is concatenation, group, alternation, concatenation, so 4. In
// "[a[b&&c]]" it is class, union, class, set operation, also 4.
const DepthRow kDepths[] = {
    {"a", 0},      {"", 0},        {"ab", 1},   {"(ab)", 2}, {"(a)", 1},       {"a|b", 1},
    {"a|bc", 2},   {"(?i)a", 1},   {"(?i)", 0}, {"((a))", 2}, {"(a)(b)", 2},  {"a(b|cd)", 4},
    {"a{2}", 1},   {"a*b", 2},     {"[a]", 1},  {"[ab]", 2},  {"[[a]]", 2},   {"[a&&b]", 2},
    {"[[ab]]", 3}, {"[a[b&&c]]", 4}, {"[a&&b--c]", 3}, {"[[:alpha:]]", 1}, {"\\pL+", 1},
};

// Each pattern must pass at its depth and fail at one less, which pins the exact value from both
// sides.
TEST(NestDepthChecker, DepthOfEachPattern) {
  for (const DepthRow& row : kDepths) {
    EXPECT_TRUE(parse_pattern(row.pattern, {.nest_limit = row.depth}).ok()) << row.pattern;
    // No smaller limit exists, and the unsigned subtraction below would wrap to UINT32_MAX.
    if (row.depth == 0) continue;
    const auto refused = parse_pattern(row.pattern, {.nest_limit = row.depth - 1});
    ASSERT_FALSE(refused.ok()) << row.pattern;
    EXPECT_EQ(refused.error().kind, AstErrorKind::nest_limit_exceeded(row.depth - 1)) << row.pattern;
  }
}

TEST(NestDepthChecker, LimitZeroRefusesTheWholeSequence) {
  EXPECT_TRUE(parse_pattern("a", {.nest_limit = 0}).ok());
  const auto refused = parse_pattern("ab", {.nest_limit = 0});
  ASSERT_FALSE(refused.ok());
  // The refused construct is the concatenation, so the span covers both literals.
  EXPECT_EQ(refused.error().span, span_of(0, 2));
}

TEST(NestDepthChecker, TheFirstGroupPastTheLimitIsNamed) {
  const std::string passes = std::string(250, '(') + "a" + std::string(250, ')');
  EXPECT_TRUE(parse_pattern(passes).ok());

  const std::string fails = std::string(251, '(') + "a" + std::string(251, ')');
  const auto refused = parse_pattern(fails);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, AstErrorKind::nest_limit_exceeded(250));
  // The pattern has 503 bytes, so the span is 250 to 253, the innermost "(a)".
  EXPECT_EQ(refused.error().span, span_of(250, fails.size() - 250));
  EXPECT_EQ(refused.error().pattern, fails);
}

// A class with one item adds no union level, so 251 brackets are 251 levels.
TEST(NestDepthChecker, NestedClassesCountEachBracket) {
  const std::string fails = std::string(251, '[') + "a" + std::string(251, ']');
  const auto refused = parse_pattern(fails);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, AstErrorKind::nest_limit_exceeded(250));
  EXPECT_EQ(refused.error().span, span_of(250, fails.size() - 250));
}

// The 300 groups exceed the default limit of 250, so the parse passes only because of the raised
// limit.
TEST(NestDepthChecker, LargestLimitAllowsAnyDepth) {
  const std::string deep = std::string(300, '(') + std::string(300, ')');
  EXPECT_TRUE(parse_pattern(deep, {.nest_limit = UINT32_MAX}).ok());
}

}  // namespace
}  // namespace zk::regex::syntax::ast
