// Escape decoding: each escape, and each way a backslash is not an escape.

#include "regex/syntax/unicode/unescape.h"

#include <gtest/gtest.h>

#include <string>

namespace zk::regex::syntax::unicode {
namespace {

// The literals are escaped twice: the compiler turns "\\t" into a backslash and a t, which is what
// unescape_to_bytes receives.
TEST(Unescape, Cases) {
  // Both fields are std::string because decoded bytes may hold a NUL; the explicit length in such
  // rows keeps what follows it, as in FF 00 7A with length 3.
  struct Row {
    std::string text;
    std::string bytes;
  };
  const Row rows[] = {
      {"", ""},
      {"a\\t\\t", "a\t\t"},
      {"\\xFF", "\xFF"},
      {"\\xff\\x00\\x7a", std::string("\xFF\0z", 3)},
      {"\\q", "\\q"},
      {"\\x4", "\\x4"},
      {"\\x", "\\x"},
      {"\\xZ1", "\\xZ1"},
      {"\\x4Z", "\\x4Z"},
      {"\\x4\\n", "\\x4\\n"},
      {"x\\", "x\\"},
      {"\\\\", "\\"},
      {"\\\\n", "\\n"},
      {"\\n\\r\\t\\0", std::string("\n\r\t\0", 4)},
      {"\\\xC3\xA9", "\\\xC3\xA9"},
      {"--", "--"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(unescape_to_bytes(row.text), row.bytes) << "for the text " << row.text;
  }
}

// Starting from "<" checks that existing contents survive the call.
TEST(Unescape, IntoAppends) {
  std::string out = "<";
  unescape_into("\\t>", out);
  EXPECT_EQ(out, "<\t>");
}

}  // namespace
}  // namespace zk::regex::syntax::unicode
