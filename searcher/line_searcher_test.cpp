// The searcher's configuration: what the builder makes of a configuration,
// the transcoding test for in-memory inputs, encodings by label, the
// configuration error's texts, the per-input binary policy, buffer loans,
// and the named fills through the transcoding reader.
#include "searcher/line_searcher.h"

#include <string>

#include <gtest/gtest.h>

#include "matcher/line_terminator.h"
#include "searcher/readers.h"

namespace zk::searcher {
namespace {

using matcher::LineTerminator;

// Passthru reports every line, so contexts of 3 and 2 are built as 0. The builder takes a copy of
// the configuration, so the second build still starts from 3 and 2 and ties the zeroing to
// passthru alone.
TEST(LineSearcherBuilder, PassthruZeroesTheContexts) {
  LineSearcherConfig config;
  config.passthru = true;
  config.before_context = 3;
  config.after_context = 2;
  const LineSearcher searcher = LineSearcherBuilder(config).build();
  EXPECT_EQ(searcher.before_context(), 0u);
  EXPECT_EQ(searcher.after_context(), 0u);
  config.passthru = false;
  const LineSearcher other = LineSearcherBuilder(config).build();
  EXPECT_EQ(other.before_context(), 3u);
  EXPECT_EQ(other.after_context(), 2u);
}

// The capacity is the smaller of the limit and 65536, and the growth bound is what the limit
// leaves over. A limit of 65537 gives 65536 plus 1 byte of growth, 1000 gives 1000 plus 0, and 1
// << 20 gives 65536 plus 983040.
TEST(LineSearcherBuilder, LineBufferSizeFromTheHeapLimit) {
  struct Case {
    std::optional<std::uint64_t> limit;
    std::uint64_t capacity;
    BufferGrowth growth;
  };
  const Case cases[] = {
      {std::nullopt, 65536, BufferGrowth::unbounded()},
      {65536, 65536, BufferGrowth::bounded_by(0)},
      {65537, 65536, BufferGrowth::bounded_by(1)},
      {1000, 1000, BufferGrowth::bounded_by(0)},
      {0, 0, BufferGrowth::bounded_by(0)},
      {1 << 20, 65536, BufferGrowth::bounded_by((1 << 20) - 65536)},
  };
  for (const Case& c : cases) {
    LineSearcherConfig config;
    config.heap_limit = c.limit;
    const LineSearcher searcher = LineSearcherBuilder(config).build();
    const std::string name = c.limit ? std::to_string(*c.limit) : "none";
    EXPECT_EQ(searcher.line_buffer().capacity(), c.capacity) << "limit " << name;
    EXPECT_EQ(searcher.line_buffer().size(), c.capacity) << "limit " << name;
    EXPECT_EQ(searcher.line_buffer().growth(), c.growth) << "limit " << name;
  }
}

TEST(LineSearcherBuilder, BuffersPolicyTerminatorAndDecodeSettings) {
  LineSearcherConfig config;
  config.line_term = LineTerminator::crlf();
  config.binary = BinaryPolicy::quit(0);
  config.bom_sniffing = false;
  config.encoding = InputEncoding::from_label("utf-16be").value();
  const LineSearcher searcher = LineSearcherBuilder(config).build();
  EXPECT_EQ(searcher.decode_buffer(), std::vector<char>(8192, '\0'));
  // The line buffer splits at a single byte, so CRLF reaches it as its final '\n', while
  // line_terminator() still answers CRLF.
  EXPECT_EQ(searcher.line_buffer().line_term(), '\n');
  EXPECT_EQ(searcher.line_buffer().binary(), BinaryPolicy::quit(0));
  EXPECT_EQ(searcher.line_buffer().binary_byte_offset(), std::nullopt);
  EXPECT_TRUE(searcher.multi_line_buffer().empty());
  // Only encoding and bom_sniffing have a field in the configuration; the builder supplies the
  // other three itself.
  encoding::DecodeSettings expected;
  expected.encoding = encoding::Encoding::Utf16Be;
  expected.utf8_passthru = true;
  expected.bom_override = true;
  expected.strip_bom = false;
  expected.bom_sniffing = false;
  EXPECT_EQ(searcher.decode_settings(), expected);
  EXPECT_EQ(searcher.line_terminator(), LineTerminator::crlf());
}

// An explicit encoding forces transcoding even for an empty slice or with sniffing off. Without
// one, sniffing must be on and the mark complete, so the two bytes EF BB are not enough.
TEST(LineSearcher, SliceNeedsTranscoding) {
  struct Case {
    std::string slice;
    bool sniffing;
    bool encoding_set;
    bool expected;
  };
  // The literal with FE FF is split before "abc" because a hex escape takes in all hex digits that
  // follow it, and a, b and c are hex digits.
  const Case cases[] = {
      {"\xef\xbb\xbf", true, false, true},   {"\xef\xbb", true, false, false},
      {"\xff\xfe", true, false, true},       {"\xfe\xff" "abc", true, false, true},
      {"", true, false, false},              {"plain", true, false, false},
      {"\xff\xfe", false, false, false},     {"plain", false, true, true},
      {"", true, true, true},                {"\xef\xbb\xbf", false, false, false},
  };
  for (const Case& c : cases) {
    LineSearcherConfig config;
    config.bom_sniffing = c.sniffing;
    if (c.encoding_set) config.encoding = InputEncoding::from_label("utf-8").value();
    const LineSearcher searcher = LineSearcherBuilder(config).build();
    EXPECT_EQ(searcher.slice_needs_transcoding(c.slice), c.expected)
        << "slice of " << c.slice.size() << " bytes, sniffing " << c.sniffing << ", encoding " << c.encoding_set;
  }
}

TEST(InputEncoding, FromLabel) {
  EXPECT_EQ(InputEncoding::from_label("  utf-8 ").value().encoding(), encoding::Encoding::Utf8);
  EXPECT_EQ(InputEncoding::from_label("UTF-8").value().name(), "UTF-8");
  EXPECT_EQ(InputEncoding::from_label("Latin1").value().name(), "windows-1252");
  // Walking the whole label table means that a label added later is checked too: one naming the
  // replacement encoding must be refused, any other must give its own entry's encoding.
  for (const encoding::EncodingLabel& entry : encoding::kEncodingLabels) {
    platform::Result<InputEncoding, SearchConfigError> found = InputEncoding::from_label(entry.label);
    if (entry.encoding == encoding::Encoding::Replacement) {
      ASSERT_FALSE(found.ok()) << entry.label;
      EXPECT_EQ(found.error().display(), "grep config error: unknown encoding: " + std::string(entry.label));
    } else {
      ASSERT_TRUE(found.ok()) << entry.label;
      EXPECT_EQ(found.value().encoding(), entry.encoding) << entry.label;
    }
  }
  // The error keeps the label's bytes untouched, spaces and 0xFF included, though the lookup
  // ignores outer whitespace. Only the display text replaces the invalid byte, with EF BF BD, the
  // UTF-8 form of U+FFFD.
  platform::Result<InputEncoding, SearchConfigError> unknown = InputEncoding::from_label(" Bogus\xff ");
  ASSERT_FALSE(unknown.ok());
  EXPECT_EQ(unknown.error().label(), " Bogus\xff ");
  EXPECT_EQ(unknown.error().display(), "grep config error: unknown encoding:  Bogus\xef\xbf\xbd ");
}

TEST(SearchConfigError, DisplayAndDebugTexts) {
  EXPECT_EQ(SearchConfigError::search_unavailable().display(), "grep config error: no available searchers");
  EXPECT_EQ(SearchConfigError::search_unavailable().debug(), "SearchUnavailable");
  // Both arguments have the same type, so swapping them would still compile; two different
  // terminators let the texts prove that the matcher's comes first.
  const SearchConfigError mismatched =
      SearchConfigError::mismatched_line_terminators(LineTerminator::byte(0), LineTerminator::crlf());
  EXPECT_EQ(mismatched.display(),
            "grep config error: mismatched line terminators, matcher has LineTerminator(Byte(0)) but searcher has "
            "LineTerminator(CRLF)");
  EXPECT_EQ(mismatched.debug(),
            "MismatchedLineTerminators { matcher: LineTerminator(Byte(0)), searcher: LineTerminator(CRLF) }");
  const SearchConfigError unknown = SearchConfigError::unknown_encoding("foo");
  EXPECT_EQ(unknown.display(), "grep config error: unknown encoding: foo");
  EXPECT_EQ(unknown.debug(), "UnknownEncoding { label: [102, 111, 111] }");
  EXPECT_EQ(SearchConfigError::unknown_encoding("").debug(), "UnknownEncoding { label: [] }");
}

// The policy is held twice, in the settings and in the line buffer, and a setter that updated just
// one would leave them disagreeing on the next input.
TEST(LineSearcher, SetBinaryPolicyReachesTheLineBuffer) {
  LineSearcher searcher = LineSearcherBuilder().build();
  searcher.set_binary_policy(BinaryPolicy::convert(0));
  EXPECT_EQ(searcher.binary_policy(), BinaryPolicy::convert(0));
  EXPECT_EQ(searcher.line_buffer().binary(), BinaryPolicy::convert(0));
}

TEST(LineSearcher, CopiesHaveTheirOwnBuffersWithTheSameContents) {
  LineSearcher searcher = LineSearcherBuilder().build();
  // The loan is a temporary that ends with this statement, so the buffer is free again for the
  // second borrow below.
  searcher.borrow_multi_line_buffer()->assign("kept");
  const LineSearcher copy = searcher;
  EXPECT_EQ(copy.multi_line_buffer(), "kept");
  searcher.borrow_multi_line_buffer()->assign("changed");
  EXPECT_EQ(copy.multi_line_buffer(), "kept");
  std::vector<LineSearcher> per_thread;
  // The class declares copy operations and no move, so std::move copies here, and the vector
  // copies its elements again if it grows. The contents must survive both.
  per_thread.push_back(std::move(searcher));
  per_thread.push_back(copy);
  EXPECT_EQ(per_thread[0].multi_line_buffer(), "changed");
  EXPECT_EQ(per_thread[1].multi_line_buffer(), "kept");
}

TEST(LineSearcherDeathTest, BorrowingABufferInUse) {
  LineSearcher searcher = LineSearcherBuilder().build();
  // The body runs in a child process, so the loan it takes leaves this process's searcher unlent
  // for the steps below.
  EXPECT_DEATH(
      {
        BufferLoan<LineBuffer> first = searcher.borrow_line_buffer();
        BufferLoan<LineBuffer> second = searcher.borrow_line_buffer();
      },
      "already in use");
  // The setter changes the line buffer itself, so it must refuse while that buffer is lent.
  EXPECT_DEATH(
      {
        BufferLoan<LineBuffer> loan = searcher.borrow_line_buffer();
        searcher.set_binary_policy(BinaryPolicy::quit(0));
      },
      "line buffer is in use");
  // A returned loan can be taken again.
  { BufferLoan<LineBuffer> loan = searcher.borrow_line_buffer(); }
  BufferLoan<LineBuffer> again = searcher.borrow_line_buffer();
  EXPECT_EQ(again->capacity(), 65536u);
}

TEST(Fills, SliceThroughTheTranscodingReaderIntoLines) {
  LineSearcherConfig config;
  // Quitting on NUL makes a zero byte left over from the UTF-16 input show up as a binary offset
  // below.
  config.binary = BinaryPolicy::quit(0);
  LineSearcher searcher = LineSearcherBuilder(config).build();
  // The length is given because the text holds NUL bytes: without it the string would end after FF
  // FE and a, at 3 bytes instead of 12.
  const std::string utf16(std::string("\xff\xfe" "a\0\n\0b\0\n\0c\0", 12));
  SliceReader slice(utf16);
  BufferLoan<std::vector<char>> work = searcher.borrow_decode_buffer();
  // No encoding is configured, so the mark FF FE alone must select UTF-16LE. The reader works in
  // the lent buffer, so the loan is declared first and outlives it.
  SliceTranscodingReader reader(slice, searcher.decode_settings(), *work);
  BufferLoan<LineBuffer> lines = searcher.borrow_line_buffer();
  lines->clear();
  std::string seen;
  for (;;) {
    platform::Result<bool, platform::IoError> filled = fill_from_slice(*lines, reader);
    ASSERT_TRUE(filled.ok());
    if (!filled.value()) break;
    seen += lines->buffer();
    // Consuming all that was seen makes room for new bytes; the loop ends when a fill answers
    // false.
    lines->consume(lines->buffer().size());
  }
  EXPECT_EQ(seen, "a\nb\nc");
  EXPECT_EQ(lines->binary_byte_offset(), std::nullopt) << "the UTF-16 NULs are gone after decoding";
  // The offset counts decoded bytes, 5 for three letters and two newlines, not the 12 bytes of
  // input.
  EXPECT_EQ(lines->absolute_byte_offset(), 5u);
}

TEST(Fills, FilePlainAndThroughALegacyEncoding) {
  const char* dir = std::getenv("TMPDIR");
  const std::string path = std::string(dir != nullptr ? dir : "/tmp") + "/zk_fill_test_" + std::to_string(::rand());
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // 0xC1 cannot occur in valid UTF-8, so it tells the two passes apart: it stays as it is
    // without an encoding and is decoded under KOI8-R.
    std::fputs("one\ntwo\xc1\n", f);
    std::fclose(f);
  }
  for (const bool koi8 : {false, true}) {
    LineSearcherConfig config;
    if (koi8) config.encoding = InputEncoding::from_label("koi8-r").value();
    LineSearcher searcher = LineSearcherBuilder(config).build();
    platform::Result<platform::File, platform::IoError> file = platform::File::open_read_only(path);
    ASSERT_TRUE(file.ok());
    BufferLoan<std::vector<char>> work = searcher.borrow_decode_buffer();
    FileTranscodingReader reader(file.value(), searcher.decode_settings(), *work);
    BufferLoan<LineBuffer> lines = searcher.borrow_line_buffer();
    platform::Result<bool, platform::IoError> filled = fill_from_file(*lines, reader);
    ASSERT_TRUE(filled.ok());
    // KOI8-R decodes 0xC1 to U+0430.
    EXPECT_EQ(lines->buffer(), koi8 ? "one\ntwo\xd0\xb0\n" : "one\ntwo\xc1\n");
  }
  std::remove(path.c_str());
}

}  // namespace
}  // namespace zk::searcher
