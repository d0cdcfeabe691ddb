// The line buffer against a brute-force reference (random inputs with long
// lines and NULs, read in random short pieces, under every policy, consumed
// whole or in random amounts), its growth and limit cases, and the line
// utilities against brute force.
#include "searcher/line_buffer.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "searcher/lines.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/testing/line_buffer_reference.h"

namespace zk::searcher {
namespace {

using platform::testing::ChunkedReader;

// Builds 0 to 12 lines of the letters a, b and c. About one line in 16 has at least 60,000 bytes,
// so that even a 65536-byte buffer sometimes has to grow, and the last line lacks its newline
// about half the time.
std::string random_input(std::mt19937_64& rng) {
  std::string input;
  const int lines = std::uniform_int_distribution<int>(0, 12)(rng);
  for (int i = 0; i < lines; ++i) {
    std::size_t length = std::uniform_int_distribution<std::size_t>(0, 40)(rng);
    if (std::uniform_int_distribution<int>(0, 15)(rng) == 0) {
      length = std::uniform_int_distribution<std::size_t>(60'000, 200'000)(rng);
    }
    const bool nuls = std::uniform_int_distribution<int>(0, 3)(rng) == 0;
    for (std::size_t j = 0; j < length; ++j) {
      const int pick = std::uniform_int_distribution<int>(0, 30)(rng);
      // In the quarter of lines that may hold NULs, about one byte in 31 is one, so short lines
      // often stay free of them while long ones hold many.
      input += nuls && pick == 0 ? '\0' : static_cast<char>('a' + pick % 3);
    }
    if (i + 1 < lines || std::uniform_int_distribution<int>(0, 1)(rng) == 0) input += '\n';
  }
  return input;
}

// Gives the length and the first 60 bytes with newlines and NULs escaped, so a failure on a very
// long input still prints a readable message.
std::string describe(std::string_view input) {
  std::string text = std::to_string(input.size()) + " bytes: \"";
  for (char c : input.substr(0, 60)) {
    text += c == '\n' ? std::string("\\n") : c == '\0' ? std::string("\\0") : std::string(1, c);
  }
  return text + (input.size() > 60 ? "...\"" : "\"");
}

// The seed is fixed, so a failing round comes back on the next run. Each of the 150 inputs goes
// through five policies, each with whole and partial consumption.
TEST(LineBuffer, AgreesWithTheReferenceOnRandomInputsAndShortReads) {
  std::mt19937_64 rng(22);
  // The last two are the odd cases: converting the terminator into itself, which must change
  // nothing, and quitting on a letter that ordinary text contains, which cuts most inputs early.
  const BinaryPolicy policies[] = {BinaryPolicy::none(), BinaryPolicy::quit(0), BinaryPolicy::convert(0),
                                   BinaryPolicy::convert('\n'), BinaryPolicy::quit('b')};
  for (int round = 0; round < 150; ++round) {
    const std::string input = random_input(rng);
    for (const BinaryPolicy& policy : policies) {
      for (const bool partial : {false, true}) {
        const std::size_t max_read = std::uniform_int_distribution<int>(0, 2)(rng) == 0
                                         ? 0
                                         : std::uniform_int_distribution<std::size_t>(1, 5000)(rng);
        // Capacity 7 is shorter than many of the generated lines, so it makes growing and rolling
        // common; 65536 leaves them mostly to the long lines.
        const std::uint64_t capacity = std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? 65536 : 7;
        LineBuffer buffer(capacity, BufferGrowth::unbounded(), policy, '\n');
        ChunkedReader reader(input, max_read, rng());
        const std::string problem = testing::check_against_reference(
            buffer, reader, testing::expected_lines(input, policy, '\n'), partial, rng());
        EXPECT_EQ(problem, "") << "input of " << describe(input) << ", policy kind "
                               << static_cast<int>(policy.kind) << " byte " << int(policy.byte) << ", reads up to "
                               << max_read << ", capacity " << capacity << (partial ? ", partial consumption" : "");
      }
    }
  }
}

TEST(LineBuffer, TheSameBufferServesOneInputAfterAnother) {
  std::mt19937_64 rng(7);
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::quit(0), '\n');
  for (int round = 0; round < 40; ++round) {
    const std::string input = random_input(rng);
    // Needed under Quit: once a binary offset is recorded, fill() answers from the window without
    // reading, so a leftover offset would keep the next input from being read at all.
    buffer.clear();
    ChunkedReader reader(input, 3000, rng());
    EXPECT_EQ(testing::check_against_reference(buffer, reader,
                                               testing::expected_lines(input, BinaryPolicy::quit(0), '\n'), true,
                                               rng()),
              "")
        << "input of " << describe(input) << " after " << round << " inputs";
  }
}

TEST(LineBuffer, EmptyInputFillsNothing) {
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::none(), '\n');
  ChunkedReader reader("", 0, 1);
  BufferedLineReader<ChunkedReader> lines(reader, buffer);
  // A read of 0 bytes puts the window's end at end_, which is 0 here, so nothing is left to
  // search.
  EXPECT_FALSE(lines.fill().value());
  EXPECT_EQ(buffer.buffer(), "");
}

TEST(LineBuffer, UnterminatedLastLineComesWithTheEndOfInput) {
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::none(), '\n');
  ChunkedReader reader("a\nbc", 0, 1);
  BufferedLineReader<ChunkedReader> lines(reader, buffer);
  ASSERT_TRUE(lines.fill().value());
  // The newline at index 1 ends the window at 2. The bytes of "bc" are held back, because more
  // input could still extend that line.
  EXPECT_EQ(buffer.buffer(), "a\n");
  buffer.consume(2);
  // This fill rolls "bc" to the front and meets the end of input, which releases the line without
  // a terminator. The absolute offset stays 2, since rolling moves bytes but consumes none.
  ASSERT_TRUE(lines.fill().value());
  EXPECT_EQ(buffer.buffer(), "bc");
  EXPECT_EQ(buffer.absolute_byte_offset(), 2u);
  buffer.consume(2);
  EXPECT_FALSE(lines.fill().value());
}

TEST(LineBuffer, LongLineTriplesTheBufferWhichStaysLarge) {
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::none(), '\n');
  // The line has 600,001 bytes with its newline, just more than the 589,824 that two triplings
  // give, so a third is needed and the length ends at 27 times the capacity.
  const std::string input = std::string(600'000, 'x') + "\n";
  ChunkedReader reader(input, 0, 1);
  BufferedLineReader<ChunkedReader> lines(reader, buffer);
  ASSERT_TRUE(lines.fill().value());
  EXPECT_EQ(buffer.buffer().size(), input.size());
  EXPECT_EQ(buffer.size(), 65536u * 27);  // 64 KiB, 192 KiB, 576 KiB, 1728 KiB
  buffer.clear();
  ChunkedReader next("short\n", 0, 1);
  BufferedLineReader<ChunkedReader> next_lines(next, buffer);
  ASSERT_TRUE(next_lines.fill().value());
  EXPECT_EQ(buffer.buffer(), "short\n");
  // clear() resets positions but not the length of the storage, so the short input runs in the
  // large buffer.
  EXPECT_EQ(buffer.size(), 65536u * 27);
}

TEST(LineBuffer, GrowthTriplesAnEmptyBufferToTwoBytes) {
  // Tripling a length of 0 would stay at 0, so grow() takes the length as at least 1 when it works
  // out the increment: 2 * 1 = 2 bytes.
  LineBuffer buffer(0, BufferGrowth::unbounded(), BinaryPolicy::none(), '\n');
  ASSERT_TRUE(buffer.grow().ok());
  EXPECT_EQ(buffer.size(), 2u);
}

TEST(LineBuffer, LimitCases) {
  {
    // grow() comes before the first read. With no storage and no allowance it fails at once,
    // although the input is only two bytes long.
    LineBuffer buffer(0, BufferGrowth::bounded_by(0), BinaryPolicy::none(), '\n');
    ChunkedReader reader("a\n", 0, 1);
    BufferedLineReader<ChunkedReader> lines(reader, buffer);
    auto filled = lines.fill();
    ASSERT_FALSE(filled.ok());
    EXPECT_EQ(filled.error().display(), "configured allocation limit (0) exceeded");
    EXPECT_EQ(filled.error().kind(), platform::IoErrorKind::Other);
  }
  {
    // The first 100 bytes fill the buffer without a terminator, so the next grow() is asked for
    // room it may not give. The limit in the message is capacity plus allowance, 100 + 0.
    LineBuffer buffer(100, BufferGrowth::bounded_by(0), BinaryPolicy::none(), '\n');
    const std::string input = std::string(150, 'x') + "\n";
    ChunkedReader reader(input, 0, 1);
    BufferedLineReader<ChunkedReader> lines(reader, buffer);
    auto filled = lines.fill();
    ASSERT_FALSE(filled.ok());
    EXPECT_EQ(filled.error().display(), "configured allocation limit (100) exceeded");
  }
  {
    // Capacity 4 with an allowance of 10: 4 + 8 bytes, then capped at 14.
    LineBuffer buffer(4, BufferGrowth::bounded_by(10), BinaryPolicy::none(), '\n');
    // Thirteen letters and the newline take exactly the 14 bytes allowed. The terminator is found
    // in the last free byte, so fill() answers before it would have to grow again.
    const std::string input = std::string(13, 'x') + "\n";
    ChunkedReader reader(input, 0, 1);
    BufferedLineReader<ChunkedReader> lines(reader, buffer);
    ASSERT_TRUE(lines.fill().value());
    EXPECT_EQ(buffer.buffer(), input);
    EXPECT_EQ(buffer.size(), 14u);
  }
  EXPECT_EQ(line_buffer_limit_error(12345).display(), "configured allocation limit (12345) exceeded");
}

TEST(LineBuffer, QuitAfterTheFirstReadCutsTheDataAndStopsReading) {
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::quit(0), '\n');
  // The NUL is added as a string of its own, since one inside a plain literal would end the text
  // there. It lands at offset 10, after 8 bytes of whole lines and "th".
  const std::string input = std::string("one\ntwo\n") + "th" + std::string(1, '\0') + "ree\nfour\n";
  // Reads of at most 8 bytes keep the NUL out of the first one, so its offset has to be worked out
  // from bytes already consumed or rolled, not from the index within the read alone.
  ChunkedReader reader(input, 8, 1);  // the first read is exactly "one\ntwo\n" or shorter
  BufferedLineReader<ChunkedReader> lines(reader, buffer);
  std::string seen;
  while (lines.fill().value()) {
    seen += buffer.buffer();
    buffer.consume(buffer.buffer().size());
  }
  // The cut line "th" is still delivered, but neither the NUL nor anything after it.
  EXPECT_EQ(seen, "one\ntwo\nth");
  EXPECT_EQ(buffer.binary_byte_offset(), 10u);
  // Counted after the loop has ended, so that the extra fill() below can be seen to leave the
  // reader alone.
  const std::size_t reads = reader.reads();
  EXPECT_FALSE(lines.fill().value());
  EXPECT_EQ(reader.reads(), reads) << "no read after the binary byte";
}

TEST(LineBuffer, ConvertRecordsOnlyTheFirstBinaryByte) {
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::convert(0), '\n');
  // The length is given because the text holds NULs, at offsets 1, 5 and 6.
  const std::string input("a\0b\nc\0\0d\n", 9);
  // With at most 2 bytes a read, the NULs at 1 and 5 arrive in different reads, so a later one
  // could overwrite the recorded offset if it were not kept once set.
  ChunkedReader reader(input, 2, 5);
  BufferedLineReader<ChunkedReader> lines(reader, buffer);
  std::string seen;
  while (lines.fill().value()) {
    seen += buffer.buffer();
    buffer.consume(buffer.buffer().size());
  }
  // Each NUL became a newline, so the input's two lines now read as five, one of them empty.
  EXPECT_EQ(seen, "a\nb\nc\n\nd\n");
  EXPECT_EQ(buffer.binary_byte_offset(), 1u);
}

TEST(LineBuffer, ConvertOfTheTerminatorByteRecordsNothing) {
  // The binary byte equals its replacement. No byte would change, so the newlines are not reported
  // as binary data.
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::convert('\n'), '\n');
  ChunkedReader reader("a\nb\n", 0, 1);
  BufferedLineReader<ChunkedReader> lines(reader, buffer);
  ASSERT_TRUE(lines.fill().value());
  EXPECT_EQ(buffer.buffer(), "a\nb\n");
  EXPECT_EQ(buffer.binary_byte_offset(), std::nullopt);
}

TEST(LineBuffer, ReadErrorIsReturnedUnchanged) {
  LineBuffer buffer(65536, BufferGrowth::unbounded(), BinaryPolicy::none(), '\n');
  // Without a terminator in the text, fill() cannot answer with a whole line and has to keep
  // reading until the error arrives.
  platform::testing::FailingReader reader("no terminator yet", platform::IoError::from_os_code(5));
  BufferedLineReader<platform::testing::FailingReader> lines(reader, buffer);
  auto filled = lines.fill();
  ASSERT_FALSE(filled.ok());
  EXPECT_EQ(filled.error().os_code(), 5);
}

TEST(LineBuffer, ClearKeepsTheStorageAndForgetsTheInput) {
  LineBuffer buffer(16, BufferGrowth::unbounded(), BinaryPolicy::convert(0), '\n');
  ChunkedReader reader(std::string_view("x\0\n", 3), 0, 1);
  BufferedLineReader<ChunkedReader> lines(reader, buffer);
  ASSERT_TRUE(lines.fill().value());
  // Converting gives "x\n\n", a window of 3 bytes. Consuming 2 leaves a byte in the window, an
  // absolute offset of 2 and a binary offset of 1, so each value checked after clear() differs
  // from its cleared state.
  buffer.consume(2);
  buffer.clear();
  EXPECT_EQ(buffer.buffer(), "");
  EXPECT_EQ(buffer.absolute_byte_offset(), 0u);
  EXPECT_EQ(buffer.binary_byte_offset(), std::nullopt);
  EXPECT_EQ(buffer.binary(), BinaryPolicy::convert(0));
}

TEST(LineBufferDeathTest, ConsumingMoreThanTheWindow) {
  LineBuffer buffer(16, BufferGrowth::unbounded(), BinaryPolicy::none(), '\n');
  // Nothing has been read, so the window is empty and even one byte is too many.
  EXPECT_DEATH(buffer.consume(1), "consumed more than the searchable bytes");
}

// ---------------------------------------------------------------- lines

std::size_t brute_preceding_lines_start(std::string_view bytes, char terminator, std::uint64_t count) {
  // Collects the start of each line. The loop leaves out the last byte, because a terminator there
  // ends the last line and starts no new one: "a\nb\nc\n" gives 0, 2 and 4.
  std::vector<std::size_t> starts = {0};
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i] == terminator) starts.push_back(i + 1);
  }
  const std::size_t last = starts.size() - 1;
  // Counts back from the last line and stops at the first when fewer lines precede it. With starts
  // 0, 2 and 4, a count of 1 gives 2 and a count of 9 gives 0.
  return count >= last ? starts[0] : starts[last - count];
}

TEST(Lines, PrecedingLinesStartTable) {
  // A count of 0 means the start of the last line itself, here "c\n" at 4, not the position after
  // the final newline.
  EXPECT_EQ(preceding_lines_start("a\nb\nc\n", '\n', 0), 4u);
  EXPECT_EQ(preceding_lines_start("a\nb\nc\n", '\n', 1), 2u);
  EXPECT_EQ(preceding_lines_start("a\nb\nc\n", '\n', 2), 0u);
  EXPECT_EQ(preceding_lines_start("a\nb\nc\n", '\n', 9), 0u);
  EXPECT_EQ(preceding_lines_start("abc", '\n', 0), 0u);
  EXPECT_EQ(preceding_lines_start("", '\n', 0), 0u);
}

TEST(Lines, PrecedingLinesStartAgreesWithBruteForce) {
  std::mt19937_64 rng(3);
  for (int round = 0; round < 3000; ++round) {
    // At most 12 bytes, about a third of them newlines, make empty lines, trailing terminators and
    // counts beyond the first line frequent.
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 12)(rng), 'a');
    for (char& c : bytes) c = std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? '\n' : 'a';
    const std::uint64_t count = std::uniform_int_distribution<std::uint64_t>(0, 6)(rng);
    EXPECT_EQ(preceding_lines_start(bytes, '\n', count), brute_preceding_lines_start(bytes, '\n', count))
        << "bytes " << describe(bytes) << ", count " << count;
  }
}

TEST(Lines, TerminatedLinesTable) {
  TerminatedLines lines("a\nb", '\n');
  // The terminator belongs to its line, and a last line without one is still returned. Empty input
  // has no line at all, not one empty line.
  EXPECT_EQ(lines.next(), "a\n");
  EXPECT_EQ(lines.next(), "b");
  EXPECT_EQ(lines.next(), std::nullopt);
  TerminatedLines empty("", '\n');
  EXPECT_EQ(empty.next(), std::nullopt);
}

TEST(Lines, SteppersAgreeWithBruteForce) {
  std::mt19937_64 rng(4);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(std::uniform_int_distribution<std::size_t>(0, 16)(rng), 'a');
    // NUL serves as the terminator here, which shows that the steppers use the byte they are given
    // and not a fixed newline.
    for (char& c : bytes) c = std::uniform_int_distribution<int>(0, 3)(rng) == 0 ? '\0' : 'a';
    const std::size_t start = std::uniform_int_distribution<std::size_t>(0, bytes.size())(rng);
    // Drawn from start upwards, so the range is valid and may be empty, in which case no line is
    // expected.
    const std::size_t end = std::uniform_int_distribution<std::size_t>(start, bytes.size())(rng);
    std::vector<std::string> expected;
    std::string current;
    for (std::size_t i = start; i < end; ++i) {
      current += bytes[i];
      // The exchange hands over the finished line and leaves `current` empty for the next one.
      if (bytes[i] == '\0') expected.push_back(std::exchange(current, ""));
    }
    // Whatever follows the last terminator inside the range is a line too, even when the range
    // cuts it short.
    if (!current.empty()) expected.push_back(current);

    std::vector<std::string> stepped;
    LineStepper stepper(0, start, end);
    while (auto line = stepper.next_line(bytes)) stepped.push_back(bytes.substr(line->first, line->second - line->first));
    EXPECT_EQ(stepped, expected) << "stepper over [" << start << ", " << end << ") of " << describe(bytes);
    // TerminatedLines walks a whole text and takes no range, so it can be compared only when the
    // random range covers all the bytes.
    if (start == 0 && end == bytes.size()) {
      std::vector<std::string> terminated;
      TerminatedLines lines(bytes, 0);
      while (auto line = lines.next()) terminated.emplace_back(*line);
      EXPECT_EQ(terminated, expected) << "terminated lines of " << describe(bytes);
    }
  }
}

TEST(Lines, CountAndReplace) {
  EXPECT_EQ(count_terminators("a\nb\n\n", '\n'), 3u);
  EXPECT_EQ(count_terminators("", '\n'), 0u);
  std::string bytes("a\0\0b\0", 5);
  // Answers the index of the first replaced byte, 1, while the NULs at 2 and 4 are replaced as
  // well.
  EXPECT_EQ(replace_binary_bytes(bytes, 0, '\n'), 1u);
  EXPECT_EQ(bytes, "a\n\nb\n");
  EXPECT_EQ(replace_binary_bytes(bytes, 0, '\n'), std::nullopt);
  // The text does hold newlines, but replacing a byte by itself counts as no replacement. The
  // Convert policy relies on this when its byte is the terminator.
  EXPECT_EQ(replace_binary_bytes(bytes, '\n', '\n'), std::nullopt);
  EXPECT_EQ(bytes, "a\n\nb\n");
}

}  // namespace
}  // namespace zk::searcher
