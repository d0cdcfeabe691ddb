// Quoted debug text: every byte that could break a debug form's one line,
// or its quotes, is escaped; everything else, non-ASCII bytes included, is
// written as it is.
#include "platform/debug_text.h"

#include <gtest/gtest.h>

namespace zk::platform {
namespace {

TEST(DebugText, QuotesAndEscapes) {
  struct Row {
    std::string_view text, quoted;
  };
  const Row rows[] = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\n\t\r", "\"\\n\\t\\r\""},
      {std::string_view("\0\x01\x1f\x7f", 4), "\"\\u{0}\\u{1}\\u{1f}\\u{7f}\""},
      {"caf\xC3\xA9 \xE9", "\"caf\xC3\xA9 \xE9\""},
  };
  for (const Row& row : rows) {
    std::string out = "x=";
    append_debug_quoted(row.text, out);
    EXPECT_EQ(out, "x=" + std::string(row.quoted)) << "for \"" << row.text << "\"";
  }
}

}  // namespace
}  // namespace zk::platform
