// Escaping of meta characters.

#include "regex/syntax/unicode/escape.h"

#include <gtest/gtest.h>

#include <string>

namespace zk::regex::syntax::unicode {
namespace {

TEST(Escape, MetaCharactersGetABackslash) {
  struct Row {
    const char* text;
    const char* escaped;
  };
  const Row rows[] = {
      {"", ""},
      {"a.b*c", "a\\.b\\*c"},
      {"x-y", "x\\-y"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\\.+*?()|[]{}^$#&-~", "\\\\\\.\\+\\*\\?\\(\\)\\|\\[\\]\\{\\}\\^\\$\\#\\&\\-\\~"},
      {"plain text, 42!", "plain text, 42!"},
  };
  for (const Row& row : rows) EXPECT_EQ(escape(row.text), row.escaped) << row.text;
}

TEST(Escape, IntoAppendsToTheBuffer) {
  std::string buffer = "^";
  escape_into("a|b", buffer);
  EXPECT_EQ(buffer, "^a\\|b");
}

TEST(Escape, ExactlyEighteenMetaBytes) {
  int count = 0;
  for (int b = 0; b < 256; ++b) count += is_escaped_meta(static_cast<char>(b)) ? 1 : 0;
  EXPECT_EQ(count, 18);
}

}  // namespace
}  // namespace zk::regex::syntax::unicode
