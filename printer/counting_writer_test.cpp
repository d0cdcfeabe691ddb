// The counting writer over a scripted writer (short, interrupted, zero-byte
// and failing writes) and over print buffers: what is counted, what is
// retried, what is returned, and that colour and hyperlink bytes never
// count.
#include "printer/counting_writer.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "printer/print_buffer.h"

namespace zk::printer {
namespace {

using platform::IoError;
using platform::IoErrorKind;

// One scripted answer to a write: accept some bytes, or fail with a kind.
struct Step {
  // Selects which of the other two fields is read: `kind` when true, `accept` when false.
  bool fails;
  // An upper limit; the writer takes fewer bytes when fewer are offered.
  std::size_t accept;
  IoErrorKind kind;
  // `take(0)` is a write that succeeds but accepts nothing, which is not the same as a failure.
  // The kind is a filler here.
  static Step take(std::size_t n) { return {false, n, IoErrorKind::Other}; }
  // A failing step takes no bytes, so a partial write before an error needs a `take` step ahead of
  // it.
  static Step fail(IoErrorKind kind) { return {true, 0, kind}; }
};

// A colour writer that answers writes from a script (all bytes once the
// script is used up) and records what it took, with markers for colour and
// hyperlink requests.
class ScriptedWriter {
 public:
  // The script is copied into a deque because steps are removed from its front as writes arrive.
  explicit ScriptedWriter(std::vector<Step> script = {}) : script_(script.begin(), script.end()) {}

  // Uses up one step per call. `calls` rises before the outcome is known, so failed attempts are
  // counted and retries show up in the tests.
  platform::Result<std::size_t, IoError> write(std::span<const std::uint8_t> bytes) {
    ++calls;
    Step step = Step::take(bytes.size());
    if (!script_.empty()) {
      step = script_.front();
      script_.pop_front();
    }
    // Returns before `taken` is touched, so a failed write leaves no trace there.
    if (step.fails) return platform::make_err(IoError::with_message(step.kind, "scripted failure"));
    // Keeps a step larger than the slice from reading past its end.
    const std::size_t n = std::min(step.accept, bytes.size());
    taken.append(reinterpret_cast<const char*>(bytes.data()), n);
    return n;
  }
  // Neither flushing nor the colour and link requests use up a step. They leave markers in
  // `taken`, which show their order among the written bytes.
  platform::Result<void, IoError> flush() {
    taken += "<flush>";
    return {};
  }
  bool supports_color() const { return true; }
  bool writes_ansi() const { return true; }
  bool supports_hyperlinks() const { return true; }
  platform::Result<void, IoError> set_color(const ColorSpec&) {
    taken += "<color>";
    return {};
  }
  // Leaves its marker whether or not a colour was set, unlike `AnsiColorState`, which stays silent
  // when no coloured piece is open.
  platform::Result<void, IoError> reset_color() {
    taken += "<reset>";
    return {};
  }
  platform::Result<void, IoError> begin_hyperlink(std::span<const std::uint8_t>) {
    taken += "<link>";
    return {};
  }
  platform::Result<void, IoError> end_hyperlink() {
    taken += "</link>";
    return {};
  }

  int calls = 0;
  // The accepted bytes and the markers in order, so its length exceeds the writer's count once a
  // marker is added.
  std::string taken;

 private:
  std::deque<Step> script_;
};

// Each row writes the same ten bytes and checks the outcome, the count, the number of calls and
// the bytes that arrived.
TEST(CountingWriter, WriteAllOverScriptedWrites) {
  struct Case {
    const char* what;
    std::vector<Step> script;
    std::optional<IoErrorKind> error;
    std::uint64_t counted;
    int calls;
  };
  // In "3, interrupted twice, 7" the first call takes "012", the next two fail and are retried
  // with the same seven bytes, and the fourth takes them: 4 calls, 10 counted. In "4 then zero
  // bytes" the second call succeeds with 0, so `write_all_to` itself makes the WriteZero error and
  // the 4 stay counted.
  const std::vector<Case> cases = {
      {"all at once", {}, std::nullopt, 10, 1},
      {"3 then 7", {Step::take(3), Step::take(7)}, std::nullopt, 10, 2},
      {"1 byte at a time", std::vector<Step>(10, Step::take(1)), std::nullopt, 10, 10},
      {"3 then a broken pipe", {Step::take(3), Step::fail(IoErrorKind::BrokenPipe)}, IoErrorKind::BrokenPipe, 3, 2},
      {"interrupted then all", {Step::fail(IoErrorKind::Interrupted)}, std::nullopt, 10, 2},
      {"3, interrupted twice, 7",
       {Step::take(3), Step::fail(IoErrorKind::Interrupted), Step::fail(IoErrorKind::Interrupted), Step::take(7)},
       std::nullopt, 10, 4},
      {"zero bytes", {Step::take(0)}, IoErrorKind::WriteZero, 0, 1},
      {"4 then zero bytes", {Step::take(4), Step::take(0)}, IoErrorKind::WriteZero, 4, 2},
      {"other error first", {Step::fail(IoErrorKind::Other)}, IoErrorKind::Other, 0, 1},
  };
  for (const Case& c : cases) {
    CountingWriter<ScriptedWriter> writer{ScriptedWriter(c.script)};
    const auto result = writer.write_all("0123456789");
    if (c.error) {
      ASSERT_FALSE(result.ok()) << c.what << ": expected an error";
      EXPECT_EQ(result.error().kind(), *c.error) << c.what << ": got " << result.error().debug();
      // The message tells who made the error: WriteZero comes from `write_all_to`, the other kinds
      // from the script.
      if (*c.error == IoErrorKind::WriteZero) {
        EXPECT_EQ(result.error().display(), "failed to write whole buffer") << c.what;
      } else {
        EXPECT_EQ(result.error().display(), "scripted failure") << c.what << ": the error passes unchanged";
      }
    } else {
      EXPECT_TRUE(result.ok()) << c.what << ": " << result.error().debug();
    }
    EXPECT_EQ(writer.file_count(), c.counted) << c.what;
    EXPECT_EQ(writer.inner().calls, c.calls) << c.what;
    // A matching prefix shows that each write resumed where the last one stopped, with no byte
    // repeated or lost.
    EXPECT_EQ(writer.inner().taken, std::string("0123456789").substr(0, c.counted)) << c.what;
  }
}

TEST(CountingWriter, SingleWritesCountWhatWasAccepted) {
  // The first write takes 3 of the 6 bytes offered; the second is interrupted. Unlike `write_all`,
  // `write` makes one attempt and leaves the rest to its caller.
  CountingWriter<ScriptedWriter> writer{ScriptedWriter({Step::take(3), Step::fail(IoErrorKind::Interrupted)})};
  const auto first = writer.write(byte_span("abcdef"));
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first.value(), 3u);
  const auto second = writer.write(byte_span("def"));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().kind(), IoErrorKind::Interrupted) << "a single write returns the error unchanged";
  EXPECT_EQ(writer.file_count(), 3u);

  // Empty slices count nothing and call nothing.
  const int calls = writer.inner().calls;
  EXPECT_TRUE(writer.write_all("").ok());
  const auto empty = writer.write({});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(empty.value(), 0u);
  // The call count is what proves this: an empty write that did reach the wrapped writer would
  // take 0 bytes and leave `file_count` at 3 anyway.
  EXPECT_EQ(writer.inner().calls, calls);
  EXPECT_EQ(writer.file_count(), 3u);

  // Flush goes through and counts nothing.
  EXPECT_TRUE(writer.flush().ok());
  EXPECT_EQ(writer.inner().taken, "abc<flush>");
  EXPECT_EQ(writer.file_count(), 3u);
}

TEST(CountingWriter, StartFileMovesTheFileCountToTheEarlierTotal) {
  // The braces matter: with parentheses this line would declare a function.
  CountingWriter<ScriptedWriter> writer{ScriptedWriter()};
  EXPECT_EQ(writer.file_count(), 0u);
  EXPECT_EQ(writer.earlier_total(), 0u);
  ASSERT_TRUE(writer.write_all("hello").ok());
  writer.start_file();
  EXPECT_EQ(writer.file_count(), 0u);
  EXPECT_EQ(writer.earlier_total(), 5u);
  // Adds a `file_count` of 0, so the total stays 5.
  writer.start_file();
  EXPECT_EQ(writer.earlier_total(), 5u) << "a second start in a row changes nothing";
  ASSERT_TRUE(writer.write_all("abc").ok());
  EXPECT_EQ(writer.file_count(), 3u);
  // Moves the 3 bytes of "abc" across: 5 + 3 = 8. Until this call they are in `file_count` alone.
  writer.start_file();
  EXPECT_EQ(writer.earlier_total(), 8u);
}

TEST(CountingWriter, WriteFormattedWritesPieceByPieceAndStopsAtTheFirstError) {
  CountingWriter<ScriptedWriter> writer{ScriptedWriter()};
  const std::uint8_t bytes[] = {'x', 'y'};
  const std::string owned = "!";
  // Covers the three kinds of piece: text, bytes and integers, signed and unsigned. The last is
  // the largest 64-bit value, whose 20 digits fit the 24-character buffer in `write_piece`.
  ASSERT_TRUE(writer.write_formatted("line ", 42u, ": ", std::span<const std::uint8_t>(bytes), -7, owned,
                                     std::uint64_t{18446744073709551615u})
                  .ok());
  EXPECT_EQ(writer.inner().taken, "line 42: xy-7!18446744073709551615");
  EXPECT_EQ(writer.file_count(), writer.inner().taken.size());

  // "line " uses the 5-byte step and "42" meets the broken pipe, so ": " and "rest" are skipped: 2
  // calls instead of 4.
  CountingWriter<ScriptedWriter> failing{ScriptedWriter({Step::take(5), Step::fail(IoErrorKind::BrokenPipe)})};
  const auto result = failing.write_formatted("line ", 42u, ": ", "rest");
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().kind(), IoErrorKind::BrokenPipe);
  EXPECT_EQ(failing.inner().calls, 2) << "no piece is written after the failure";
  EXPECT_EQ(failing.file_count(), 5u);

  CountingWriter<ScriptedWriter> literal{ScriptedWriter()};
  ASSERT_TRUE(literal.write_formatted("one literal piece").ok());
  EXPECT_EQ(literal.inner().calls, 1);
}

// Uses a real `PrintBuffer`, so actual escape bytes are in the output. The requests go through
// `inner()` and bypass the count.
TEST(CountingWriter, ColourAndHyperlinkBytesAreNotCounted) {
  CountingWriter<PrintBuffer> writer{PrintBuffer::ansi()};
  ColorSpec red;
  red.foreground = Color::named(ColorName::Red);
  ASSERT_TRUE(writer.write_all("a ").ok());
  ASSERT_TRUE(writer.inner().set_color(red).ok());
  ASSERT_TRUE(writer.write_all("match").ok());
  ASSERT_TRUE(writer.inner().reset_color().ok());
  ASSERT_TRUE(writer.inner().begin_hyperlink(byte_span("file:///x")).ok());
  ASSERT_TRUE(writer.write_all("p").ok());
  ASSERT_TRUE(writer.inner().end_hyperlink().ok());
  // "a " is 2, "match" 5 and "p" 1, so 8 in all.
  EXPECT_EQ(writer.file_count(), 8u);
  EXPECT_EQ(writer.inner().text(), "a \x1b[0m\x1b[31mmatch\x1b[0m\x1b]8;;file:///x\x1b\\p\x1b]8;;\x1b\\");
}

TEST(PrintBuffer, FormsAndResets) {
  ColorSpec red;
  red.foreground = Color::named(ColorName::Red);

  PrintBuffer plain = PrintBuffer::for_choice(ColorChoice::Never);
  EXPECT_FALSE(plain.supports_color());
  EXPECT_FALSE(plain.writes_ansi());
  EXPECT_FALSE(plain.supports_hyperlinks());
  // On a plain buffer these requests succeed and write nothing, so a caller need not ask about
  // support first.
  ASSERT_TRUE(plain.set_color(red).ok());
  ASSERT_TRUE(plain.write(byte_span("x")).ok());
  ASSERT_TRUE(plain.reset_color().ok());
  ASSERT_TRUE(plain.begin_hyperlink(byte_span("file:///x")).ok());
  ASSERT_TRUE(plain.end_hyperlink().ok());
  EXPECT_EQ(plain.text(), "x") << "a plain buffer ignores colour and hyperlinks";
  EXPECT_EQ(PrintBuffer::for_choice(ColorChoice::Auto).writes_ansi(), auto_color_allowed())
      << "auto colours exactly when the environment allows it";

  for (ColorChoice choice : {ColorChoice::Always, ColorChoice::Ansi}) {
    PrintBuffer ansi = PrintBuffer::for_choice(choice);
    EXPECT_TRUE(ansi.supports_color() && ansi.writes_ansi() && ansi.supports_hyperlinks());
    ASSERT_TRUE(ansi.reset_color().ok());
    EXPECT_EQ(ansi.text(), "") << "a reset with no colour set writes nothing";
    // An empty spec does not open a coloured piece, so the reset after "x" stays silent too.
    ASSERT_TRUE(ansi.set_color(ColorSpec{}).ok());
    ASSERT_TRUE(ansi.write(byte_span("x")).ok());
    ASSERT_TRUE(ansi.reset_color().ok());
    EXPECT_EQ(ansi.text(), "x") << "an empty spec and its reset write nothing";
    ASSERT_TRUE(ansi.set_color(red).ok());
    ASSERT_TRUE(ansi.reset_color().ok());
    ASSERT_TRUE(ansi.reset_color().ok());
    // The "x" is left from the writes above. The first reset closes the red piece; the second
    // finds none open and writes nothing.
    EXPECT_EQ(ansi.text(), "x\x1b[0m\x1b[31m\x1b[0m") << "one reset per coloured piece";
    ansi.clear();
    EXPECT_EQ(ansi.size(), 0u);
  }
}

}  // namespace
}  // namespace zk::printer
