// The print-buffer writer over a pipe read to its end by a second thread:
// where the separator goes (only between printed buffers, never before the
// first, never for an empty buffer), the buffer kinds the colour choices
// give, the broken-pipe kind once the reader has gone, and, with many
// threads printing at once, every buffer arriving whole. The threaded case
// also runs under ThreadSanitizer.
#include "printer/print_buffer_writer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "printer/color_writer.h"

namespace zk::printer {
namespace {

// A pipe whose read end a thread drains into a string until every writer
// has closed.
class DrainedPipe {
 public:
  DrainedPipe() {
    auto pipe = platform::make_pipe();
    if (!pipe.ok()) ADD_FAILURE() << "no pipe: " << pipe.error().display();
    ends_ = pipe.value();
    reader_ = std::thread([this] {
      char chunk[65536];
      for (;;) {
        auto count = platform::read_retrying(ends_.read_end, std::span<char>(chunk, sizeof chunk));
        if (!count.ok() || count.value() == 0) return;
        text_.append(chunk, count.value());
      }
    });
  }
  ~DrainedPipe() { (void)finish(); }

  int writer() const { return ends_.write_end; }

  // Closes the write end and gives everything that came through.
  const std::string& finish() {
    if (ends_.write_end >= 0) platform::close_descriptor(ends_.write_end);
    ends_.write_end = -1;
    if (reader_.joinable()) reader_.join();
    if (ends_.read_end >= 0) platform::close_descriptor(ends_.read_end);
    ends_.read_end = -1;
    return text_;
  }

 private:
  platform::PipeDescriptors ends_{-1, -1};
  std::thread reader_;
  std::string text_;
};

TEST(PrintBufferWriter, SeparatorOnlyBetweenPrintedBuffers) {
  struct Row {
    const char* name;
    std::optional<std::string> separator;
    std::vector<std::string> buffers;
    std::string expected;
  };
  const Row rows[] = {
      {"no separator", std::nullopt, {"a:1\n", "b:2\n"}, "a:1\nb:2\n"},
      {"first printed has none", std::string("--"), {"a:1\n"}, "a:1\n"},
      {"between two", std::string("--"), {"a:1\n", "b:2\n"}, "a:1\n--\nb:2\n"},
      {"empty buffers leave no trace", std::string("--"), {"", "a:1\n", "", "", "b:2\n", ""}, "a:1\n--\nb:2\n"},
      {"only empty buffers", std::string("--"), {"", ""}, ""},
      {"empty separator still gives its newline", std::string(""), {"a\n", "b\n"}, "a\n\nb\n"},
      {"separator bytes as given", std::string("\xff=="), {"a\n", "b\n", "c\n"}, "a\n\xff==\nb\n\xff==\nc\n"},
  };
  for (const Row& row : rows) {
    DrainedPipe pipe;
    PrintBufferWriter writer(pipe.writer(), ColorChoice::Never);
    if (row.separator) writer.set_separator(*row.separator);
    PrintBuffer buffer = writer.buffer();
    for (const std::string& text : row.buffers) {
      buffer.clear();
      buffer.append(byte_span(text));
      auto printed = writer.print(buffer);
      EXPECT_TRUE(printed.ok()) << row.name << ": " << printed.error().display();
    }
    EXPECT_EQ(pipe.finish(), row.expected) << row.name;
  }
}

TEST(PrintBufferWriter, BuffersFollowTheColourChoice) {
  struct Row {
    ColorChoice choice;
    bool ansi;
  };
  const Row rows[] = {{ColorChoice::Never, false},
                      {ColorChoice::Auto, auto_color_allowed()},
                      {ColorChoice::Always, true},
                      {ColorChoice::Ansi, true}};
  for (const Row& row : rows) {
    PrintBufferWriter writer(platform::kStdoutDescriptor, row.choice);
    PrintBuffer buffer = writer.buffer();
    EXPECT_EQ(buffer.size(), 0u);
    EXPECT_EQ(writer.writes_ansi(), row.ansi) << static_cast<int>(row.choice);
    EXPECT_EQ(buffer.writes_ansi(), row.ansi) << static_cast<int>(row.choice);
  }
}

TEST(PrintBufferWriter, ColouredBytesArriveAsWritten) {
  DrainedPipe pipe;
  PrintBufferWriter writer(pipe.writer(), ColorChoice::Always);
  PrintBuffer buffer = writer.buffer();
  ColorSpec spec;
  spec.bold = true;
  ASSERT_TRUE(buffer.set_color(spec).ok());
  buffer.append(byte_span("x"));
  ASSERT_TRUE(buffer.reset_color().ok());
  const std::string expected(buffer.text());
  ASSERT_TRUE(writer.print(buffer).ok());
  EXPECT_EQ(pipe.finish(), expected);
  EXPECT_NE(expected, "x") << "an always-colour buffer should hold the colour sequences";
}

TEST(PrintBufferWriter, GoneReaderIsABrokenPipeAndNothingCountsAsPrinted) {
  platform::ignore_broken_pipe_signal();
  auto pipe = platform::make_pipe();
  ASSERT_TRUE(pipe.ok());
  platform::close_descriptor(pipe.value().read_end);
  PrintBufferWriter writer(pipe.value().write_end, ColorChoice::Never);
  writer.set_separator("--");
  PrintBuffer buffer = writer.buffer();
  buffer.append(byte_span("a\n"));
  auto printed = writer.print(buffer);
  ASSERT_FALSE(printed.ok());
  EXPECT_EQ(printed.error().kind(), platform::IoErrorKind::BrokenPipe) << printed.error().display();
  platform::close_descriptor(pipe.value().write_end);
}

// Eight threads print 300 buffers each, every buffer a few lines naming its
// thread and number: each must arrive whole, once, with one separator
// between neighbours.
TEST(PrintBufferWriterThreads, EveryBufferArrivesWholeBetweenSeparators) {
  constexpr int kThreads = 8;
  constexpr int kBuffers = 300;
  DrainedPipe pipe;
  PrintBufferWriter writer(pipe.writer(), ColorChoice::Never);
  writer.set_separator("--");
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&writer, t] {
      PrintBuffer buffer = writer.buffer();
      for (int b = 0; b < kBuffers; ++b) {
        buffer.clear();
        // Empty buffers mixed in must not disturb the separators.
        if (b % 7 == 3) {
          EXPECT_TRUE(writer.print(buffer).ok());
          continue;
        }
        for (int line = 0; line < 1 + b % 5; ++line) {
          const std::string text = "t" + std::to_string(t) + " b" + std::to_string(b) + " l" +
                                   std::to_string(line) + " " + std::string(200, 'x') + "\n";
          buffer.append(byte_span(text));
        }
        EXPECT_TRUE(writer.print(buffer).ok());
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  const std::string& text = pipe.finish();

  // Split on separator lines; each piece is one buffer, its lines from one
  // thread and buffer number, in order.
  std::vector<std::string> pieces(1);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "output ends without a newline";
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line == "--") {
      pieces.emplace_back();
    } else {
      pieces.back() += line + "\n";
    }
  }
  int printed = 0;
  for (int b = 0; b < kBuffers; ++b) printed += b % 7 == 3 ? 0 : 1;
  ASSERT_EQ(pieces.size(), static_cast<std::size_t>(kThreads * printed));
  std::vector<std::vector<bool>> seen(kThreads, std::vector<bool>(kBuffers, false));
  for (const std::string& piece : pieces) {
    int t = -1, b = -1;
    ASSERT_EQ(std::sscanf(piece.c_str(), "t%d b%d", &t, &b), 2) << "piece: " << piece.substr(0, 80);
    ASSERT_TRUE(t >= 0 && t < kThreads && b >= 0 && b < kBuffers) << piece.substr(0, 80);
    EXPECT_FALSE(seen[t][b]) << "printed twice: t" << t << " b" << b;
    seen[t][b] = true;
    std::string expected;
    for (int line = 0; line < 1 + b % 5; ++line) {
      expected += "t" + std::to_string(t) + " b" + std::to_string(b) + " l" + std::to_string(line) + " " +
                  std::string(200, 'x') + "\n";
    }
    EXPECT_EQ(piece, expected) << "buffer t" << t << " b" << b << " arrived torn";
  }
}

}  // namespace
}  // namespace zk::printer
