// Table-driven parser expectations shared by the parser tests: each row a
// pattern, its options and the expected tree text or error with its span.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "regex/syntax/ast/test_support.h"

namespace zk::regex::syntax::ast::testing {

struct Row {
  const char* name;
  const char* pattern;
  const char* expected;  // tree text, or "error: Kind at [start,end)"
  Options options = {};
};

inline void check_rows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(outcome_text(parse_pattern(row.pattern, row.options)), row.expected)
        << row.name << ": pattern '" << row.pattern << "'";
  }
}

inline constexpr Options kIgnoreWhitespace{.ignore_whitespace = true};
inline constexpr Options kOctal{.octal = true};
inline constexpr Options kEmptyMin{.empty_min_allowed = true};

}  // namespace zk::regex::syntax::ast::testing
