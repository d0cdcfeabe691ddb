// The standard output stream over a pipe: when each form hands its bytes to
// the descriptor, colour and hyperlink bytes in the stream, flushing when
// destroyed, and the broken-pipe kind, remembered, once the reader has
// gone. What reached the pipe is seen by writing a marker straight to the
// pipe afterwards: the bytes before the marker are those the stream had
// written.
#include "printer/stdout_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/descriptor.h"
#include "platform/file.h"
#include "printer/counting_writer.h"

namespace zk::printer {
namespace {

using platform::IoErrorKind;

// Gives the tests a real pipe whose reading end shows what a stream has handed to its descriptor.
// Each test declares the pipe before its streams, so a stream's destructor can still flush into an
// open descriptor. The pipe alone closes the ends, since streams borrow the writing end. Small
// outputs are checked on the test's own thread; outputs larger than a pipe may hold need a reader
// thread.
class Pipe {
 public:
  Pipe() {
    auto pipe = platform::make_pipe();
    if (!pipe.ok()) ADD_FAILURE() << "no pipe: " << pipe.error().display();
    ends_ = pipe.value();
  }
  ~Pipe() {
    close_reader();
    close_writer();
  }
  int writer() const { return ends_.write_end; }
  void close_reader() {
    // The -1 check makes closing repeatable: a test may close an end early, and the destructor
    // then skips it.
    if (ends_.read_end >= 0) platform::close_descriptor(ends_.read_end);
    ends_.read_end = -1;
  }
  void close_writer() {
    if (ends_.write_end >= 0) platform::close_descriptor(ends_.write_end);
    ends_.write_end = -1;
  }

  // Everything the pipe holds up to now: writes a marker and reads to it.
  std::string written_so_far() {
    static constexpr std::string_view kMarker = "\x01MARK\x01";
    // The marker bypasses the stream under test, so it lands behind the bytes already written and
    // leaves the stream's buffer alone. It also keeps the read from blocking when the stream has
    // written nothing.
    EXPECT_TRUE(platform::write_to_descriptor(ends_.write_end, byte_span(kMarker)).ok());
    std::string text;
    // One read may return only part of the marker, so the check is made on the gathered text, not
    // on the latest piece.
    while (text.size() < kMarker.size() || text.substr(text.size() - kMarker.size()) != kMarker) {
      text += read_some();
    }
    return text.substr(0, text.size() - kMarker.size());
  }

  // Reads exactly `n` bytes.
  std::string read_exactly(std::size_t n) {
    std::string text;
    while (text.size() < n) text += read_some(n - text.size());
    return text;
  }

  // Reads until every writer is closed.
  std::string read_to_end() {
    std::string text;
    for (;;) {
      const std::string piece = read_some();
      // An empty piece means end of file, which comes only once the writing end is closed.
      if (piece.empty()) return text;
      text += piece;
    }
  }

 private:
  std::string read_some(std::size_t at_most = 65536) {
    char buffer[65536];
    // The request is capped at the local array's size, however many bytes the caller still wants.
    auto count = platform::read_retrying(ends_.read_end, std::span<char>(buffer, std::min(at_most, sizeof buffer)));
    EXPECT_TRUE(count.ok());
    if (!count.ok()) return {};
    return std::string(buffer, count.value());
  }

  platform::PipeDescriptors ends_{-1, -1};
};

// Passes the unaccepted rest again after a partial write, as a direct write may be short.
platform::Result<void, platform::IoError> write_all(StdoutStream& stream, std::string_view text) {
  auto bytes = byte_span(text);
  while (!bytes.empty()) {
    auto written = stream.write(bytes);
    if (!written.ok()) return std::move(written).take_error();
    bytes = bytes.subspan(written.value());
  }
  return {};
}

TEST(StdoutStream, LineBufferedWritesEveryCompleteLineAtOnce) {
  Pipe pipe;
  StdoutStream stream(pipe.writer(), StdoutStream::Buffering::Line, ColorChoice::Never);
  ASSERT_TRUE(write_all(stream, "ab").ok());
  EXPECT_EQ(pipe.written_so_far(), "") << "no line end yet";
  // The newline releases the held "ab" together with "c\n", while "de" waits for the next line
  // end.
  ASSERT_TRUE(write_all(stream, "c\nde").ok());
  EXPECT_EQ(pipe.written_so_far(), "abc\n");
  EXPECT_EQ(stream.buffered_size(), 2u);
  ASSERT_TRUE(write_all(stream, "1\n2\n3").ok());
  EXPECT_EQ(pipe.written_so_far(), "de1\n2\n");
  ASSERT_TRUE(stream.flush().ok());
  EXPECT_EQ(pipe.written_so_far(), "3");
  // A lone newline is a complete line of one byte and goes out at once.
  ASSERT_TRUE(write_all(stream, "\n").ok());
  EXPECT_EQ(pipe.written_so_far(), "\n");
}

TEST(StdoutStream, BlockBufferedWritesWhenFullOrFlushed) {
  Pipe pipe;
  StdoutStream stream(pipe.writer(), StdoutStream::Buffering::Block, ColorChoice::Never);
  ASSERT_TRUE(write_all(stream, "abc\ndef\n").ok());
  EXPECT_EQ(pipe.written_so_far(), "") << "line ends do not flush a block buffer";
  // The 8 bytes already held plus this filler make exactly 65536, the capacity.
  const std::string filler(StdoutStream::kBlockBufferCapacity - 8, 'x');
  ASSERT_TRUE(write_all(stream, filler).ok());
  EXPECT_EQ(pipe.written_so_far(), "") << "exactly full is not yet written";
  ASSERT_TRUE(write_all(stream, "y").ok());
  // The full buffer went out before the byte that did not fit; it fills the
  // pipe, so it is read before the marker is written.
  EXPECT_EQ(stream.buffered_size(), 1u);
  EXPECT_EQ(pipe.read_exactly(StdoutStream::kBlockBufferCapacity), "abc\ndef\n" + filler);
  EXPECT_EQ(pipe.written_so_far(), "");
  ASSERT_TRUE(stream.flush().ok());
  EXPECT_EQ(pipe.written_so_far(), "y");
}

TEST(StdoutStream, LargeWritesGoStraightToTheDescriptor) {
  Pipe pipe;
  std::string received;
  // The writes below can exceed what a pipe holds and would block without someone reading
  // meanwhile.
  std::thread reader([&] { received = pipe.read_to_end(); });
  // 196613 bytes exceed both capacities, so either form must first flush "head" and then write
  // directly.
  const std::string big(3 * StdoutStream::kBlockBufferCapacity + 5, 'z');
  for (auto buffering : {StdoutStream::Buffering::Block, StdoutStream::Buffering::Line}) {
    StdoutStream stream(pipe.writer(), buffering, ColorChoice::Never);
    ASSERT_TRUE(write_all(stream, "head").ok());
    ASSERT_TRUE(write_all(stream, big + "\n").ok());
    if (buffering == StdoutStream::Buffering::Block) {
      // These 4 bytes stay in the buffer until the destructor at the end of this loop pass.
      ASSERT_TRUE(write_all(stream, "tail").ok());
    }
  }  // each stream flushes when it is destroyed
  // Closing the writing end lets read_to_end return. Joining before this would wait forever, and
  // received may be read only after the join.
  pipe.close_writer();
  reader.join();
  EXPECT_EQ(received, "head" + big + "\ntail" + "head" + big + "\n");
}

TEST(StdoutStream, ColourAndHyperlinksTravelThroughTheBuffer) {
  Pipe pipe;
  ColorSpec red;
  red.foreground = Color::named(ColorName::Red);
  red.bold = true;
  {
    StdoutStream stream(pipe.writer(), StdoutStream::Buffering::Line, ColorChoice::Ansi);
    EXPECT_TRUE(stream.supports_color() && stream.writes_ansi() && stream.supports_hyperlinks());
    // The moved-from stream lives on to the end of the block, but its destructor writes nothing.
    CountingWriter<StdoutStream> writer(std::move(stream));
    ASSERT_TRUE(writer.inner().begin_hyperlink(byte_span("file:///a%20b")).ok());
    ASSERT_TRUE(writer.inner().set_color(red).ok());
    ASSERT_TRUE(writer.write_all("a.txt").ok());
    ASSERT_TRUE(writer.inner().reset_color().ok());
    ASSERT_TRUE(writer.inner().end_hyperlink().ok());
    EXPECT_EQ(pipe.written_so_far(), "") << "no line end yet";
    ASSERT_TRUE(writer.write_all(":1\n").ok());
    // Only bytes written through the counting writer count: 5 for "a.txt" and 3 for ":1\n". The
    // sequences went to the inner stream directly.
    EXPECT_EQ(writer.file_count(), 8u);
    EXPECT_EQ(pipe.written_so_far(),
              "\x1b]8;;file:///a%20b\x1b\\\x1b[0m\x1b[1m\x1b[31ma.txt\x1b[0m\x1b]8;;\x1b\\:1\n");
  }
  {
    StdoutStream plain(pipe.writer(), StdoutStream::Buffering::Line, ColorChoice::Never);
    EXPECT_FALSE(plain.supports_color() || plain.writes_ansi() || plain.supports_hyperlinks());
    // Without ANSI output, the link and colour calls succeed and add no bytes.
    ASSERT_TRUE(plain.begin_hyperlink(byte_span("file:///x")).ok());
    ASSERT_TRUE(plain.set_color(red).ok());
    ASSERT_TRUE(write_all(plain, "x\n").ok());
    ASSERT_TRUE(plain.reset_color().ok());
    ASSERT_TRUE(plain.end_hyperlink().ok());
    EXPECT_EQ(pipe.written_so_far(), "x\n");
  }
}

TEST(StdoutStream, AClosedReaderGivesTheBrokenPipeKind) {
  // Without this, writing to a pipe with no reader would end the test process by a signal instead
  // of returning an error.
  platform::ignore_broken_pipe_signal();
  {
    Pipe pipe;
    StdoutStream stream(pipe.writer(), StdoutStream::Buffering::Block, ColorChoice::Never);
    // A block buffer holds these 5 bytes despite the newline, so the descriptor is untouched until
    // the flush.
    ASSERT_TRUE(write_all(stream, "held\n").ok());
    EXPECT_FALSE(stream.write_failed()) << "bytes held are no failure";
    pipe.close_reader();
    const auto flushed = stream.flush();
    ASSERT_FALSE(flushed.ok());
    EXPECT_EQ(flushed.error().kind(), IoErrorKind::BrokenPipe) << flushed.error().debug();
    EXPECT_EQ(stream.buffered_size(), 5u) << "what was not written stays held";
    // The failure is remembered, also by the stream it moves into.
    EXPECT_TRUE(stream.write_failed());
    // The 5 held bytes move along too; the new stream's destructor tries them once more and drops
    // the error.
    const StdoutStream moved(std::move(stream));
    EXPECT_TRUE(moved.write_failed());
  }
  {
    Pipe pipe;
    CountingWriter<StdoutStream> writer(StdoutStream(pipe.writer(), StdoutStream::Buffering::Line, ColorChoice::Never));
    pipe.close_reader();
    // The line fits the buffer, so it is appended first and taken out again when its flush fails.
    const auto written = writer.write_all("line\n");
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind(), IoErrorKind::BrokenPipe) << written.error().debug();
    EXPECT_EQ(writer.file_count(), 0u);
    EXPECT_EQ(writer.inner().buffered_size(), 0u) << "a failed write keeps none of its bytes";
    EXPECT_TRUE(writer.inner().write_failed());
  }
}

TEST(StdoutStream, StandardOutputForms) {
  // These streams use the real standard output, but nothing is written to them, so their
  // destructors flush nothing.
  const auto line = StdoutStream::line_buffered(ColorChoice::Never);
  EXPECT_EQ(line.buffering(), StdoutStream::Buffering::Line);
  EXPECT_FALSE(line.writes_ansi());
  const auto block = StdoutStream::block_buffered(ColorChoice::Always);
  EXPECT_EQ(block.buffering(), StdoutStream::Buffering::Block);
  EXPECT_TRUE(block.writes_ansi());
  // Auto colours both forms exactly when the environment allows it.
  EXPECT_EQ(StdoutStream::line_buffered(ColorChoice::Auto).writes_ansi(), auto_color_allowed());
  EXPECT_EQ(StdoutStream::block_buffered(ColorChoice::Auto).writes_ansi(), auto_color_allowed());
}

}  // namespace
}  // namespace zk::printer
