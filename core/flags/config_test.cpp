// The configuration reader against the cases a user writes: comments,
// CRLF lines, a missing final newline, lines longer than the read buffer,
// bad UTF-8 with its offset, every White_Space character trimmed at both
// ends and characters without the property kept; each file read in one
// piece and in random small pieces, which must give the same result.
#include "core/flags/config.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/trim.h"
#include "platform/testing/chunked_reader.h"

namespace zk::core::flags {
namespace {

using Strings = std::vector<std::string>;

// Every code point with the White_Space property, UTF-8 encoded.
const char* const kWhiteSpace[] = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

ConfigContents read_all(std::string_view data, std::size_t max_read, std::uint64_t seed) {
  platform::testing::ChunkedReader reader(data, max_read, seed);
  auto contents = parse_config_reader(reader);
  EXPECT_TRUE(contents.ok());
  return contents.ok() ? std::move(contents).value() : ConfigContents{};
}

TEST(ConfigReader, Files) {
  const std::string long_argument = "--glob=" + std::string(20000, 'g');
  struct Row {
    const char* name;
    std::string data;
    Strings arguments;
    Strings line_errors;
    std::uint64_t lines;
  };
  const Row rows[] = {
      {"comment after spaces", "--smart-case\n  # word\n", {"--smart-case"}, {}, 2},
      {"spaces around a glob", "   --glob=*.rs \t\n", {"--glob=*.rs"}, {}, 1},
      {"crlf", "-i\r\n--max-count\r\n5\r\n", {"-i", "--max-count", "5"}, {}, 3},
      {"no final newline", "-i\n-n", {"-i", "-n"}, {}, 2},
      {"only comments and empty lines", "# a\n\n   \n\t#b\n\r\n", {}, {}, 5},
      {"inner spaces kept", "-j 4\n", {"-j 4"}, {}, 1},
      {"hash inside kept", "-e#x\n", {"-e#x"}, {}, 1},
      {"bad third byte", "-i\nab\xFF" "cd\n-n\n", {"-i", "-n"}, {"2: invalid UTF-8 found at byte offset 2"}, 3},
      {"offset after trimming", "  \xC3\xA9\xC3\n", {}, {"1: invalid UTF-8 found at byte offset 2"}, 1},
      {"bad byte at the end stops trimming", "x \xFF \n", {}, {"1: invalid UTF-8 found at byte offset 2"}, 1},
      {"longer than the buffer", "-i\n" + long_argument + "\r\n-n", {"-i", long_argument, "-n"}, {}, 3},
      {"empty file", "", {}, {}, 0},
      {"lone newline", "\n", {}, {}, 1},
  };
  for (const Row& row : rows) {
    for (std::size_t max_read : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
      const ConfigContents contents = read_all(row.data, max_read, 42);
      EXPECT_EQ(contents.arguments, row.arguments) << row.name << ", reads of at most " << max_read;
      EXPECT_EQ(contents.line_errors, row.line_errors) << row.name << ", reads of at most " << max_read;
      EXPECT_EQ(contents.line_number, row.lines) << row.name << ", reads of at most " << max_read;
    }
  }
}

TEST(ConfigReader, TrimsEveryWhiteSpaceCharacterAtBothEnds) {
  for (const char* space : kWhiteSpace) {
    const std::string line = std::string(space) + "-i" + space + "x" + space;
    ConfigContents contents;
    config_file_line(line, contents);
    ASSERT_EQ(contents.arguments.size(), 1u) << "line " << testing::PrintToString(line);
    // Inner white space stays; a "\n" inside cannot occur in a real line.
    EXPECT_EQ(contents.arguments[0], std::string("-i") + space + "x") << testing::PrintToString(line);
    EXPECT_EQ(cli::trim_white_space(std::string(space) + space), "") << testing::PrintToString(space);
  }
}

TEST(ConfigReader, KeepsCharactersWithoutTheProperty) {
  // ZERO WIDTH SPACE, MONGOLIAN VOWEL SEPARATOR, ZERO WIDTH NO-BREAK SPACE and
  // NUL look blank but are not White_Space.
  const std::string kept[] = {"\xE2\x80\x8B", "\xE1\xA0\x8E", "\xEF\xBB\xBF", std::string(1, '\0')};
  for (const std::string& c : kept) {
    const std::string line = " " + c + "-i" + c + " ";
    ConfigContents contents;
    config_file_line(line, contents);
    ASSERT_EQ(contents.arguments.size(), 1u) << testing::PrintToString(line);
    EXPECT_EQ(contents.arguments[0], c + "-i" + c) << testing::PrintToString(line);
  }
}

TEST(ConfigReader, ReadErrorIsTheResult) {
  platform::testing::FailingReader reader("-i\n-n", platform::IoError::other("disk on fire"));
  auto contents = parse_config_reader(reader);
  ASSERT_FALSE(contents.ok());
  EXPECT_EQ(contents.error().display(), "disk on fire");
}

}  // namespace
}  // namespace zk::core::flags
