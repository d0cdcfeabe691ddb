// The line buffer filled from a child's output: every line arrives whole
// through a small buffer, the unterminated last line included, and a child
// that fails turns the fill that meets the end into the child's error.
#include "cli/line_fill.h"

#include "cli/testing/child_tests.h"

#include <string>

#include <gtest/gtest.h>

namespace zk::cli {
namespace {

using testing::shell;

// The searchable windows of every fill, concatenated, and the fill error.
struct Filled {
  std::string windows;
  std::string error;
};

template <typename Reader, typename Fill>
Filled fill_all(Reader& inner, Fill fill) {
  searcher::LineBuffer buffer(8, searcher::BufferGrowth::unbounded(), searcher::BinaryPolicy::none(), '\n');
  char work[64];
  searcher::encoding::TranscodingReader<Reader> reader(inner, searcher::encoding::DecodeSettings{}, work);
  Filled filled;
  for (;;) {
    auto more = fill(buffer, reader);
    if (!more.ok()) {
      filled.error = more.error().display();
      return filled;
    }
    if (!more.value()) return filled;
    const std::string_view window = buffer.buffer();
    // Every window ends at a line boundary or at the end of input.
    filled.windows += std::string(window) + "|";
    buffer.consume(window.size());
  }
}

TEST(LineFill, FromACommand) {
  auto reader = CommandReaderBuilder().read_stderr_async(true).spawn(shell("printf 'one\\ntwo three\\nfour'"));
  ASSERT_TRUE(reader.ok());
  Filled filled = fill_all(reader.value(), fill_from_command_reader);
  EXPECT_EQ(filled.windows, "one\n|two three\n|four|");
  EXPECT_EQ(filled.error, "");

  auto failing = CommandReaderBuilder().spawn(shell("echo line; echo bad >&2; exit 1"));
  ASSERT_TRUE(failing.ok());
  Filled failed = fill_all(failing.value(), fill_from_command_reader);
  EXPECT_EQ(failed.windows, "line\n|");
  EXPECT_EQ(failed.error, "\n" + std::string(79, '-') + "\nbad\n" + std::string(79, '-'));
}

}  // namespace
}  // namespace zk::cli
