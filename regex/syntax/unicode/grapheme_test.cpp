// Extended grapheme clusters against every case of the Unicode 16.0 break
// test (grapheme_break_test.txt, written by generate.py), then the byte-level
// rules of our own: malformed UTF-8 sequences, CRLF, and prefixes of a count
// of clusters.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "regex/syntax/unicode/grapheme.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::unicode {
namespace {

// Checks cluster lengths by turning a byte string into the offsets where its clusters end and
// comparing those with a wanted list. The walk calls grapheme_cluster_length on what is left until
// nothing is, so the last offset is the input's size and offset 0 is never listed. The break test
// and the byte-level table both compare through this list, while the prefix test calls its
// function directly.
std::vector<std::size_t> boundaries_of(std::string_view bytes) {
  std::vector<std::size_t> out;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = grapheme_cluster_length(bytes.substr(at));
    if (length == 0) return out;  // reported by the caller as a wrong list
    at += length;
    out.push_back(at);
  }
  return out;
}

std::string hex(std::string_view bytes) {
  std::string out;
  static const char digits[] = "0123456789ABCDEF";
  for (char c : bytes) {
    // char may be signed, and a negative value shifted right would index before the start of
    // `digits`.
    const auto b = static_cast<std::uint8_t>(c);
    if (!out.empty()) out += ' ';
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(GraphemeClusters, EveryCaseOfTheBreakTest) {
  std::ifstream file(ZK_GRAPHEME_BREAK_TEST);
  ASSERT_TRUE(file) << "cannot read " << ZK_GRAPHEME_BREAK_TEST;
  const std::string boundary = "\xC3\xB7";  // the division sign
  const std::string joined = "\xC3\x97";    // the multiplication sign
  std::string line;
  std::size_t cases = 0;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string field;
    std::string text;
    std::vector<std::size_t> want;
    // Fields alternate between marks and hexadecimal code points, starting with a mark. A line
    // with boundary, 0061, joined, 0308, boundary builds the bytes 61 CC 88 and wants {3}.
    bool mark = true;
    while (fields >> field) {
      if (mark) {
        ASSERT_TRUE(field == boundary || field == joined) << line;
        // The mark before the first character is left out because boundaries_of does not list
        // offset 0.
        if (field == boundary && !text.empty()) want.push_back(text.size());
      } else {
        std::vector<std::uint8_t> encoded;
        utf8::append_utf8(static_cast<char32_t>(std::stoul(field, nullptr, 16)), encoded);
        text.append(encoded.begin(), encoded.end());
      }
      mark = !mark;
    }
    EXPECT_EQ(boundaries_of(text), want) << "case: " << line;
    ++cases;
  }
  // A pinned count makes an empty or truncated data file fail.
  EXPECT_EQ(cases, 1093u);
}

TEST(GraphemeClusters, BytesOfTheirOwn) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::size_t> boundaries;
  };
  // Literals such as "\xE2\x82" "a" are split because a hex escape would otherwise swallow the
  // letter as one more digit.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"ascii letters", "ab", {1, 2}},
      {"CRLF is one cluster", "a\r\nb", {1, 3, 4}},
      {"LF CR is two", "\n\r", {1, 2}},
      {"stray continuation byte", "a\x80\xCC\x88", {1, 2, 4}},  // the mark cannot join a malformed byte
      {"truncated three-byte sequence", "\xE2\x82" "a", {2, 3}},
      {"truncated sequence before a mark", "\xE2\x82\xCC\x88", {2, 4}},
      {"overlong lead byte", "\xC0\xAF", {1, 2}},
      {"surrogate encoding", "\xED\xA0\x80", {1, 2, 3}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {1, 2, 3, 4}},
      {"lead byte then a new lead", "\xF0\xE2\x82\xAC", {1, 4}},
      {"mark joins its base", "e\xCC\x81" "x", {3, 4}},
      {"mark after a malformed byte stays apart", "\xFF\xCC\x81", {1, 3}},
      {"flags pair up", "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB", {8, 12}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boundaries_of(c.bytes), c.boundaries) << c.name << ": " << hex(c.bytes);
  }
}

TEST(GraphemeClusters, PrefixOfACount) {
  const std::string text = "e\xCC\x81" "ab\r\nc";
  // The clusters end at 3, 4, 5, 7 and 8, so counts of 6 and 100 ask for more than the five there
  // are and get the whole length.
  const std::vector<std::pair<std::size_t, std::size_t>> cases = {
      {0, 0}, {1, 3}, {2, 4}, {3, 5}, {4, 7}, {5, 8}, {6, 8}, {100, 8}};
  for (auto [count, length] : cases) {
    EXPECT_EQ(grapheme_clusters_prefix_length(text, count), length) << "count " << count;
  }
  EXPECT_EQ(grapheme_clusters_prefix_length("", 3), 0u);
}

}  // namespace
}  // namespace zk::regex::syntax::unicode
