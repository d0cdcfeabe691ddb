// Pattern lists as a user writes them: line ends of both kinds, empty
// lines, a missing final newline, lines longer than the read buffer, bad
// UTF-8 with its offset and escaped bytes, and the location each error
// names for a file and for standard input.
#include "cli/patterns.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zk::cli {
namespace {

using Patterns = std::vector<std::string>;

// A file under a name of this process's own, removed again at the end.
class TempFile {
 public:
  // The process id keeps parallel test processes apart and the counter keeps files within one
  // process apart, so a test can hold several at once.
  explicit TempFile(std::string_view contents) {
    static int counter = 0;
    path_ = "/tmp/zk_patterns_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const int fd = ::open(path_.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    // One write must take the whole contents; a short write fails the test here instead of showing
    // up later as missing patterns.
    EXPECT_EQ(::write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    ::close(fd);
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The fixed tail of each UTF-8 message. Spelled out here again, so a change to the wording in the
// code makes these tests fail.
const std::string kHint =
    " (disable Unicode mode and use hex escape sequences to match arbitrary bytes in a pattern, e.g., "
    "'(?-u)\\xFF')";

TEST(BytesToPattern, ValidAndInvalid) {
  auto good = bytes_to_pattern("a\xC3\xA9z");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(good.value(), "a\xC3\xA9z");
  struct Row {
    std::string bytes;
    std::size_t valid_up_to;
    std::string escaped;
  };
  // The offset is where the first bad sequence starts, even if that sequence is merely cut off, as
  // in the last row. The third row needs its explicit length of 6 because it contains a zero byte;
  // its five valid bytes include the two of one accented letter, which stays readable in the
  // escaped form.
  const Row rows[] = {
      {"a\xFF ", 1, "a\\xFF\\x20"},
      {"\xFF", 0, "\\xFF"},
      {std::string("\xC3\xA9\0\t\\\x80", 6), 5, "\xC3\xA9\\0\\t\\\\\\x80"},
      {"ab\xE2\x82", 2, "ab\\xE2\\x82"},
  };
  for (const Row& row : rows) {
    auto bad = bytes_to_pattern(row.bytes);
    ASSERT_FALSE(bad.ok()) << row.escaped;
    EXPECT_EQ(bad.error().valid_up_to, row.valid_up_to) << row.escaped;
    EXPECT_EQ(bad.error().escaped, row.escaped);
    EXPECT_EQ(bad.error().display(), "found invalid UTF-8 in pattern at byte offset " +
                                         std::to_string(row.valid_up_to) + ": " + row.escaped + kHint);
  }
}

TEST(PatternsFromFile, Lines) {
  // More than twice the 8192-byte read buffer, so the line has to be put together from at least
  // three reads.
  const std::string long_line(20000, 'x');
  struct Row {
    const char* name;
    std::string contents;
    Patterns patterns;
  };
  // An empty file gives no pattern, but a single newline gives one empty pattern. In the carriage
  // return row only the "\n" splits, so the second pattern keeps all three of its "\r" characters.
  const Row rows[] = {
      {"no final newline", "a\n\nb", {"a", "", "b"}},
      {"final newline", "a\n\nb\n", {"a", "", "b"}},
      {"crlf", "a\r\n\r\nb\r\n", {"a", "", "b"}},
      {"lone carriage return stays", "a\r\nb\r\rc\r", {"a", "b\r\rc\r"}},
      {"empty file", "", {}},
      {"one newline", "\n", {""}},
      {"longer than the buffer", "a\n" + long_line + "\r\nb", {"a", long_line, "b"}},
      {"inner spaces kept", " x y \n", {" x y "}},
  };
  for (const Row& row : rows) {
    const TempFile file(row.contents);
    auto patterns = patterns_from_file(file.path());
    ASSERT_TRUE(patterns.ok()) << row.name << ": " << patterns.error().display();
    EXPECT_EQ(patterns.value(), row.patterns) << row.name;
  }
}

TEST(PatternsFromFile, Errors) {
  // The third line is bad after its first byte, hence ":3:" and offset 1 below. Its trailing space
  // appears as \x20 but its newline does not, since the terminator is stripped before the check.
  // The good fourth line is not reached.
  const TempFile bad("one\ntwo\n\x61\xFF\x20\nfour\n");
  auto patterns = patterns_from_file(bad.path());
  ASSERT_FALSE(patterns.ok());
  EXPECT_EQ(patterns.error().kind(), platform::IoErrorKind::Other);
  EXPECT_EQ(patterns.error().display(),
            bad.path() + ":3: found invalid UTF-8 in pattern at byte offset 1: a\\xFF\\x20" + kHint);

  const std::string missing = "/tmp/zk_patterns_test_missing_" + std::to_string(::getpid());
  patterns = patterns_from_file(missing);
  ASSERT_FALSE(patterns.ok());
  EXPECT_EQ(patterns.error().kind(), platform::IoErrorKind::Other);
  // A failed open puts ": " after the path, while a failed read, as for the directory below, puts
  // only ":".
  EXPECT_EQ(patterns.error().display(), missing + ": No such file or directory (os error 2)");

  // A directory opens but cannot be read.
  patterns = patterns_from_file("/tmp");
  ASSERT_FALSE(patterns.ok());
  EXPECT_EQ(patterns.error().display(), "/tmp:Is a directory (os error 21)");
}

// Runs `patterns_from_stdin` with standard input read from `fd`.
platform::Result<Patterns, platform::IoError> from_stdin(int fd) {
  // Keeps the real standard input so that it can be put back after the call; otherwise later tests
  // in this process would read from the temporary file.
  const int saved = ::dup(STDIN_FILENO);
  EXPECT_EQ(::dup2(fd, STDIN_FILENO), STDIN_FILENO);
  // Held in a variable so that descriptor 0 is restored before returning, whether reading worked
  // or not.
  auto patterns = patterns_from_stdin();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  return patterns;
}

TEST(PatternsFromStdin, LinesAndErrors) {
  const TempFile good("a\r\n\nb");
  int fd = ::open(good.path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  auto patterns = from_stdin(fd);
  ::close(fd);
  ASSERT_TRUE(patterns.ok()) << patterns.error().display();
  EXPECT_EQ(patterns.value(), (Patterns{"a", "", "b"}));

  const TempFile bad("ok\n\xFF");
  fd = ::open(bad.path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  patterns = from_stdin(fd);
  ::close(fd);
  ASSERT_FALSE(patterns.ok());
  EXPECT_EQ(patterns.error().kind(), platform::IoErrorKind::Other);
  EXPECT_EQ(patterns.error().display(), "<stdin>:2: found invalid UTF-8 in pattern at byte offset 0: \\xFF" + kHint);
}

}  // namespace
}  // namespace zk::cli
