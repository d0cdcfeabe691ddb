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
  // The fifth row holds all 18 meta characters once, so each one is seen to gain its backslash.
  // The two-byte character must come through unchanged.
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
  // The "^" already in the buffer stays bare: only the appended text is escaped.
  escape_into("a|b", buffer);
  EXPECT_EQ(buffer, "^a\\|b");
}

TEST(Escape, ExactlyEighteenMetaBytes) {
  int count = 0;
  // Runs over all 256 byte values; where char is signed, the upper half arrives as negative
  // values, which must not match either.
  for (int b = 0; b < 256; ++b) count += is_escaped_meta(static_cast<char>(b)) ? 1 : 0;
  EXPECT_EQ(count, 18);
}

TEST(EscapeBytes, EachKindOfByte) {
  struct Row {
    // A std::string rather than a C string, so that a row can hold a NUL byte.
    std::string bytes;
    std::string escaped;
  };
  // C0 AF is an overlong form of "/", and ED A0 80 would encode the surrogate U+D800. Neither is
  // valid UTF-8.
  const Row rows[] = {
      {"", ""},
      {"abc!~", "abc!~"},
      {std::string("\0", 1), "\\0"},
      {"\t\n\r\\", "\\t\\n\\r\\\\"},
      {"a b", "a\\x20b"},
      {"a\xFF\x20", "a\\xFF\\x20"},
      {"\x01\x1f\x7f\x0b", "\\x01\\x1F\\x7F\\x0B"},
      // Valid multi-byte characters stay; a broken or overlong sequence is
      // escaped byte by byte.
      {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\xC3", "\\xC3"},
      {"\xE2\x82x", "\\xE2\\x82x"},
      {"\xC0\xAF", "\\xC0\\xAF"},
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(escape_bytes(row.bytes), row.escaped) << "for the bytes " << escape_bytes(row.bytes);
  }
  std::string out = "x";
  // The explicit length is needed, since a bare literal would end at the NUL and give empty input.
  escape_bytes_into(std::string("\0", 1), out);
  EXPECT_EQ(out, "x\\0");
}

}  // namespace
}  // namespace zk::regex::syntax::unicode
