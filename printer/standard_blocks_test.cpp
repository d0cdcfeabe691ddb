// The standard printer's blocks of matched lines against its line-by-line
// road: the same searcher, matcher and printer settings print through the
// sink as it is, which takes blocks where its lines print as they are, and
// through a wrapper that hides the block calls, so every line comes on its
// own. The two outputs must be the same bytes, with the same answer and the
// same match flag per file, over inverted runs and every-line matches,
// line numbers, byte offsets, paths inline or as headings, odd separators,
// context, passthru, maximum counts, trimming, binary bytes under each
// policy, newline, CRLF and NUL terminators, lines shorter and longer than a
// vector or a block, a last line without its terminator, and reads of
// random sizes that cut runs at buffer boundaries.
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "matcher/line_terminator.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/testing/chunked_reader.h"
#include "printer/print_buffer.h"
#include "printer/standard.h"
#include "searcher/search.h"
#include "searcher/testing/line_haystacks.h"

namespace zk::printer {
namespace {

using matcher::ByteSet;
using matcher::LineTerminator;
using matcher::testing::LiteralMatcher;
using searcher::BinaryPolicy;
using searcher::ContextLines;
using searcher::LineSearcher;
using searcher::LineSearcherBuilder;
using searcher::LineSearcherConfig;
using searcher::MatchedLineBlock;
using searcher::MatchedLines;
using searcher::SearchFinish;
using searcher::SinkAnswer;

// Forwards every call to `sink`; with Blocks it also forwards the block
// calls and counts the blocks taken, without it the searcher hands every
// line over on its own.
template <bool Blocks, typename Sink>
class Forwarding {
 public:
  explicit Forwarding(Sink& sink) : sink_(sink) {}

  std::uint64_t blocks() const { return blocks_; }

  SinkAnswer begin(const LineSearcher& searcher) { return sink_.begin(searcher); }
  SinkAnswer matched(const LineSearcher& searcher, const MatchedLines& lines) { return sink_.matched(searcher, lines); }
  SinkAnswer context(const LineSearcher& searcher, const ContextLines& line) { return sink_.context(searcher, line); }
  SinkAnswer context_break(const LineSearcher& searcher) { return sink_.context_break(searcher); }
  SinkAnswer binary_data(const LineSearcher& searcher, std::uint64_t offset) {
    return sink_.binary_data(searcher, offset);
  }
  platform::Result<void, platform::IoError> finish(const LineSearcher& searcher, const SearchFinish& finish) {
    return sink_.finish(searcher, finish);
  }

  bool prints_line_blocks(const LineSearcher& searcher) const
    requires Blocks
  {
    return sink_.prints_line_blocks(searcher);
  }
  SinkAnswer matched_line_block(const LineSearcher& searcher, const MatchedLineBlock& block)
    requires Blocks
  {
    ++blocks_;
    return sink_.matched_line_block(searcher, block);
  }

 private:
  Sink& sink_;
  std::uint64_t blocks_ = 0;
};

using Sink = StandardFileSink<LiteralMatcher, PrintBuffer>;
static_assert(searcher::LineBlockSink<Sink>);
static_assert(searcher::LineBlockSink<Forwarding<true, Sink>>);
static_assert(!searcher::LineBlockSink<Forwarding<false, Sink>>);

// A haystack of lines holding "zz" now and then, sometimes after a run
// longer than a block or a line longer than one.
std::string make_haystack(std::mt19937_64& rng, std::string_view alphabet, const std::string& ending) {
  std::string haystack;
  if (rng() % 6 == 0) {
    while (haystack.size() < 70000 + rng() % 70000) haystack += std::string(rng() % 30, 'b') + ending;
  }
  if (rng() % 12 == 0) haystack += std::string(66000 + rng() % 3000, 'c') + ending;
  return haystack + searcher::testing::make_haystack(rng, alphabet, ending, "zz");
}

// What one search of every file printed, and each file's answer.
struct Printed {
  std::string output;
  std::string answers;
  std::uint64_t blocks = 0;
  // The capacity of the printer's block scratch after the search.
  std::size_t scratch_capacity = 0;
};

template <bool Blocks>
Printed print_all(const StandardPrinterBuilder& builder, LineSearcher& searcher, const LiteralMatcher& matcher,
                  const std::vector<std::string>& files, bool reader, std::uint64_t seed, std::size_t max_read) {
  Printed printed;
  auto printer = builder.build(PrintBuffer::plain());
  for (std::size_t i = 0; i < files.size(); ++i) {
    Sink sink = printer.sink_with_path(matcher, "dir/f" + std::to_string(i));
    Forwarding<Blocks, Sink> forwarding(sink);
    platform::Result<void, platform::IoError> result;
    if (reader) {
      platform::testing::ChunkedReader chunks(files[i], max_read, seed + i);
      result = searcher.search_reader(matcher, chunks, forwarding);
    } else {
      result = searcher.search_slice(matcher, files[i], forwarding);
    }
    printed.answers += result.ok() ? "ok" : result.error().display();
    printed.answers += sink.has_match() ? " match\n" : " none\n";
    printed.blocks += forwarding.blocks();
  }
  printed.output = std::string(printer.writer().inner().text());
  printed.scratch_capacity = printer.block_scratch().capacity();
  return printed;
}

// A printer configuration of the round: mostly the plain settings that take
// blocks, now and then one that does not.
StandardPrinterBuilder random_builder(std::mt19937_64& rng) {
  StandardPrinterBuilder builder;
  builder.set_with_filename(rng() % 2 == 0);
  builder.set_heading(rng() % 4 == 0);
  builder.set_byte_offset(rng() % 3 == 0);
  if (rng() % 5 == 0) builder.set_path_terminator(std::uint8_t{0});
  static const char* const separators[] = {":", "", "=>"};
  builder.set_field_match_separator(separators[rng() % 3]);
  builder.set_field_context_separator(separators[rng() % 3]);
  if (rng() % 4 == 0) builder.set_context_separator(rng() % 2 == 0 ? std::nullopt : std::optional<std::string>("@@"));
  if (rng() % 4 == 0) builder.set_search_separator("##");
  if (rng() % 8 == 0) builder.set_max_count(rng() % 30);
  if (rng() % 10 == 0) builder.set_trim(true);
  if (rng() % 12 == 0) builder.set_column(true);
  return builder;
}

TEST(StandardBlocks, BlocksPrintTheBytesOfSingleLines) {
  struct Shape {
    LineTerminator terminator;
    std::string ending;
    std::string alphabet;
  };
  const std::vector<Shape> shapes = {
      {LineTerminator::byte('\n'), "\n", "abcd "},
      {LineTerminator::crlf(), "\r\n", "abc\r "},
      {LineTerminator::byte(0), std::string(1, '\0'), "abc\n"},
  };
  // A rare literal (long runs), a frequent one, and the empty pattern that
  // matches every line.
  const std::vector<std::string> patterns = {"zz", "a", ""};
  std::mt19937_64 rng(6057);
  std::uint64_t blocks = 0;
  for (int round = 0; round < 600; ++round) {
    const Shape& shape = shapes[rng() % shapes.size()];
    std::vector<std::string> files;
    const std::size_t count = 1 + rng() % 3;
    for (std::size_t i = 0; i < count; ++i) files.push_back(make_haystack(rng, shape.alphabet, shape.ending));
    LineSearcherConfig config;
    config.line_term = shape.terminator;
    config.invert_match = rng() % 4 != 0;
    config.line_number = rng() % 2 == 0;
    if (rng() % 3 == 0) {
      config.before_context = rng() % 3;
      config.after_context = rng() % 3;
    }
    config.passthru = rng() % 8 == 0;
    config.stop_on_nonmatch = rng() % 12 == 0;
    const bool binary = shape.terminator != LineTerminator::byte(0) && rng() % 4 == 0;
    if (binary) {
      for (std::string& file : files) {
        if (!file.empty() && rng() % 2 == 0) file[rng() % file.size()] = '\x02';
      }
      config.binary = rng() % 2 == 0 ? BinaryPolicy::quit(2) : BinaryPolicy::convert(2);
    }
    LineSearcher searcher = LineSearcherBuilder(config).build();
    LiteralMatcher matcher = LiteralMatcher::of({patterns[rng() % patterns.size()]});
    ByteSet never;
    never.add(shape.terminator.as_byte());
    matcher.declare_never_matching(never);
    if (rng() % 2 == 0) matcher.answer_candidates();
    const StandardPrinterBuilder builder = random_builder(rng);
    for (const bool reader : {false, true}) {
      const std::uint64_t seed = rng();
      const std::size_t max_read = rng() % 3 == 0 ? 0 : 1 + rng() % 5000;
      const Printed expected = print_all<false>(builder, searcher, matcher, files, reader, seed, max_read);
      const Printed got = print_all<true>(builder, searcher, matcher, files, reader, seed, max_read);
      blocks += got.blocks;
      ASSERT_EQ(got.answers, expected.answers) << "round " << round << " reader " << reader;
      ASSERT_EQ(got.output.size(), expected.output.size()) << "round " << round << " reader " << reader;
      ASSERT_TRUE(got.output == expected.output)
          << "round " << round << " reader " << reader << ": the outputs first differ at byte "
          << std::mismatch(got.output.begin(), got.output.end(), expected.output.begin()).first -
                 got.output.begin();
    }
  }
  // Blocks were taken, not only offered.
  EXPECT_GT(blocks, 1000u);
}

// `haystack` searched inverted for a rare literal with line numbers, byte
// offsets and a path: printed line by line, then in blocks.
std::pair<Printed, Printed> print_inverted_numbered(const std::string& haystack) {
  LineSearcherConfig config;
  config.invert_match = true;
  config.line_number = true;
  LineSearcher searcher = LineSearcherBuilder(config).build();
  LiteralMatcher matcher = LiteralMatcher::of({"zz"});
  ByteSet never;
  never.add('\n');
  matcher.declare_never_matching(never);
  StandardPrinterBuilder builder;
  builder.set_byte_offset(true);
  const std::vector<std::string> files = {haystack};
  return {print_all<false>(builder, searcher, matcher, files, false, 1, 0),
          print_all<true>(builder, searcher, matcher, files, false, 1, 0)};
}

// A block of prefixed lines far larger than the printer's scratch is
// written in pieces with the bytes of its lines: a path, a number and an
// offset before each of 40,000 short lines.
TEST(StandardBlocks, LongBlocksOfPrefixedLines) {
  std::string haystack;
  for (int i = 0; i < 40000; ++i) haystack += std::string(static_cast<std::size_t>(i % 3), 'x') + "\n";
  haystack += "last without a terminator";
  const auto [expected, got] = print_inverted_numbered(haystack);
  EXPECT_GT(got.blocks, 0u);
  EXPECT_EQ(got.answers, "ok match\n");
  EXPECT_TRUE(got.output == expected.output);
  EXPECT_TRUE(got.output.starts_with("dir/f0:1:0:\ndir/f0:2:1:x\ndir/f0:3:3:xx\n"));
  EXPECT_TRUE(got.output.ends_with("dir/f0:40001:79999:last without a terminator\n"));
}

// A line longer than the scratch is written from the haystack behind its
// prefix, so the scratch holds no copy of it: the bytes are those of single
// lines, and the scratch stays far smaller than the line.
TEST(StandardBlocks, LongLineIsNotCopiedIntoTheScratch) {
  const std::string long_line = std::string(1 << 20, 'y') + "\n";
  const auto [expected, got] = print_inverted_numbered("a\n" + long_line + "b\n" + long_line + "tail");
  EXPECT_TRUE(expected.output ==
              "dir/f0:1:0:a\ndir/f0:2:2:" + long_line + "dir/f0:3:" + std::to_string(2 + long_line.size()) +
                  ":b\ndir/f0:4:" + std::to_string(4 + long_line.size()) + ":" + long_line + "dir/f0:5:" +
                  std::to_string(4 + 2 * long_line.size()) + ":tail\n");
  EXPECT_GT(got.blocks, 0u);
  EXPECT_TRUE(got.output == expected.output);
  EXPECT_LT(got.scratch_capacity, std::size_t{256} * 1024);
}

}  // namespace
}  // namespace zk::printer
