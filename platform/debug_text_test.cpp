// Quoted debug text: every byte that could break a debug form's one line,
// or its quotes, is escaped; everything else, non-ASCII bytes included, is
// written as it is.
#include "platform/debug_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

TEST(DebugText, EscapedBytes) {
  const std::vector<std::pair<std::uint8_t, std::string>> cases = {
      {' ', "' '"},   {'\t', "\\t"}, {'\n', "\\n"}, {'\r', "\\r"},   {'"', "\\\""},
      {'\'', "\\'"}, {'\\', "\\\\"}, {'a', "a"},    {'~', "~"},     {0, "\\x00"},
      {0x7f, "\\x7F"}, {0xab, "\\xAB"}, {0x1f, "\\x1F"},
  };
  for (const auto& [byte, expected] : cases) {
    std::string out;
    append_escaped_byte(out, byte);
    EXPECT_EQ(out, expected) << int{byte};
  }
}

}  // namespace
}  // namespace zk::platform
