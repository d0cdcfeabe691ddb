// The roads that hand runs of lines over without asking the matcher line by
// line, held against the roads that do: the inverted runs between matches,
// the lines of a matcher that matches every line, and the runs a counting
// sink takes as one number. Every road must make the sink calls the
// line-by-line reference makes, through the slice search and through reads
// of random sizes (so runs are cut at buffer boundaries), over lines shorter
// and longer than a vector, newline, CRLF and NUL terminators, and a last
// line with or without its terminator; with binary bytes, the fast path must
// make the calls the slow path makes. A sink that takes blocks of matched
// lines must see, line by line, the calls a sink that does not would see.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matcher/line_terminator.h"
#include "matcher/testing/literal_matcher.h"
#include "searcher/search.h"
#include "searcher/testing/line_haystacks.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/search_outcome.h"
#include "searcher/testing/search_reference.h"

namespace zk::searcher {
namespace {

using matcher::ByteSet;
using matcher::LineTerminator;
using matcher::testing::LiteralMatcher;
using testing::Driver;
using testing::driver_name;
using testing::joined;
using testing::make_haystack;
using testing::Outcome;
using testing::RecordingSink;
using testing::search_through;

// ------------------------------------------------------------- haystacks

struct Shape {
  const char* name;
  LineTerminator terminator;
  std::string ending;
  std::string alphabet;
};

const std::vector<Shape>& shapes() {
  static const std::vector<Shape> all = {
      {"newline", LineTerminator::byte('\n'), "\n", "abcd "},
      {"CRLF", LineTerminator::crlf(), "\r\n", "abc\r"},
      {"NUL", LineTerminator::byte(0), std::string(1, '\0'), "abc\n"},
  };
  return all;
}

// The settings a round chooses: inversion, numbers, context, passthru and
// stop-on-nonmatch.
LineSearcherConfig random_config(std::mt19937_64& rng, LineTerminator terminator) {
  LineSearcherConfig config;
  config.line_term = terminator;
  config.invert_match = rng() % 2 == 0;
  config.line_number = rng() % 2 == 0;
  if (rng() % 2 == 0) {
    config.before_context = rng() % 3;
    config.after_context = rng() % 3;
  }
  config.passthru = rng() % 8 == 0;
  config.stop_on_nonmatch = rng() % 10 == 0;
  return config;
}

// The matcher of a round, on the fast path: it excludes the terminator by
// its never-matching bytes (the NUL terminator too, which a declared NUL
// terminator would send down the slow path).
LiteralMatcher fast_matcher(std::vector<std::string> literals, LineTerminator terminator, bool candidates) {
  LiteralMatcher matcher = LiteralMatcher::of(std::move(literals));
  ByteSet never;
  never.add(terminator.as_byte());
  matcher.declare_never_matching(never);
  if (candidates) matcher.answer_candidates();
  return matcher;
}

// Patterns: a rare one (long inverted runs), a frequent one (short runs),
// the empty pattern (every line matches) and its twin that matches every
// line without saying so (the line-by-line road).
std::vector<std::vector<std::string>> patterns() { return {{"zz"}, {"a"}, {""}, {"\x01", ""}}; }

// Every round's calls through both drivers equal the reference's; the
// every-line matcher and its twin give the same calls.
TEST(LineRuns, InvertedAndEveryLineRunsAgreeWithTheReference) {
  std::mt19937_64 rng(2057);
  for (int round = 0; round < 1500; ++round) {
    const Shape& shape = shapes()[rng() % shapes().size()];
    const std::string haystack = make_haystack(rng, shape.alphabet, shape.ending, "zz");
    const LineSearcherConfig config = random_config(rng, shape.terminator);
    LineSearcher searcher = LineSearcherBuilder(config).build();
    const std::vector<std::string> literals = patterns()[rng() % patterns().size()];
    const LiteralMatcher matcher = fast_matcher(literals, shape.terminator, rng() % 2 == 0);
    const std::vector<std::string> expected = testing::reference_search(searcher, matcher, haystack);
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      const std::size_t max_read = rng() % 3 == 0 ? 0 : 1 + rng() % 90;
      Outcome got = search_through(searcher, matcher, haystack, driver, RecordingSink(), rng(), max_read);
      if (expected.back() == "finish" && got.calls.back().starts_with("finish")) got.calls.back() = "finish";
      ASSERT_EQ(got.error, "");
      ASSERT_EQ(joined(got.calls), joined(expected))
          << driver_name(driver) << " (reads of " << max_read << ") " << shape.name << " pattern \""
          << testing::escape_bytes(literals.back()) << "\" over \"" << testing::escape_bytes(haystack)
          << "\" invert " << config.invert_match << " before " << config.before_context << " after "
          << config.after_context << " passthru " << config.passthru << " stop " << config.stop_on_nonmatch;
    }
  }
}

// With binary bytes in the haystack, held in memory: the fast path's runs
// make the calls of the slow path, which matches every line on its own
// (the same matcher, declaring no excluded byte), under each policy.
TEST(LineRuns, RunsOverBinaryBytesMakeTheSlowPathsCalls) {
  std::mt19937_64 rng(3057);
  for (int round = 0; round < 1500; ++round) {
    std::string haystack = make_haystack(rng, "abcd ", "\n", "zz");
    // A binary byte or two, early or past the first check of 64 KiB.
    if (!haystack.empty() && rng() % 4 != 0) haystack[rng() % haystack.size()] = '\x02';
    if (rng() % 5 == 0) haystack = std::string(70000, 'x') + "\n" + haystack;
    if (!haystack.empty() && rng() % 3 == 0) haystack[rng() % haystack.size()] = '\x02';
    LineSearcherConfig config = random_config(rng, LineTerminator::byte('\n'));
    config.binary = rng() % 2 == 0 ? BinaryPolicy::quit(2) : BinaryPolicy::convert(2);
    LineSearcher searcher = LineSearcherBuilder(config).build();
    const std::vector<std::string> literals = patterns()[rng() % patterns().size()];
    const LiteralMatcher fast = fast_matcher(literals, LineTerminator::byte('\n'), rng() % 2 == 0);
    const LiteralMatcher slow = LiteralMatcher::of(literals);
    const Outcome expected = search_through(searcher, slow, haystack, Driver::Slice, RecordingSink());
    const Outcome got = search_through(searcher, fast, haystack, Driver::Slice, RecordingSink());
    ASSERT_EQ(joined(got.calls), joined(expected.calls))
        << (config.binary.kind == BinaryKind::Quit ? "quit" : "convert") << " pattern \""
        << testing::escape_bytes(literals.back()) << "\" invert " << config.invert_match << " before "
        << config.before_context << " after " << config.after_context << " passthru " << config.passthru
        << " over \"" << testing::escape_bytes(haystack.substr(0, 2000)) << "\"";
  }
}

// ------------------------------------------------------- counted runs

// Counts matched lines as a counting sink does, stopping after `limit` of
// them; with Runs, it also takes a run of lines as one number. Its result
// is the count, the other calls and the finish.
template <bool Runs>
class LineCountingSink {
 public:
  explicit LineCountingSink(std::optional<std::uint64_t> limit, bool stops_at_first = false)
      : limit_(limit), stops_at_first_(stops_at_first) {}

  std::string result() const {
    return "lines " + std::to_string(lines_) + ", runs " + std::to_string(runs_ > 0) + ", context " +
           std::to_string(context_) + ", breaks " + std::to_string(breaks_) + ", binary " +
           (binary_ ? std::to_string(*binary_) : "-") + ", finish " + finish_;
  }
  std::uint64_t runs() const { return runs_; }

  SinkAnswer begin(const LineSearcher&) { return !(limit_ && *limit_ == 0); }
  SinkAnswer matched(const LineSearcher&, const MatchedLines&) {
    ++lines_;
    if (stops_at_first_) return false;
    return !(limit_ && lines_ >= *limit_);
  }
  SinkAnswer context(const LineSearcher&, const ContextLines&) {
    ++context_;
    return true;
  }
  SinkAnswer context_break(const LineSearcher&) {
    ++breaks_;
    return true;
  }
  SinkAnswer binary_data(const LineSearcher&, std::uint64_t offset) {
    binary_ = offset;
    return true;
  }
  platform::Result<void, platform::IoError> finish(const LineSearcher&, const SearchFinish& finish) {
    finish_ = std::to_string(finish.byte_count) + " " +
              (finish.binary_byte_offset ? std::to_string(*finish.binary_byte_offset) : "-");
    return {};
  }

  bool counts_line_runs(const LineSearcher&) const
    requires Runs
  {
    return true;
  }
  LineRunAnswer matched_line_run(const LineSearcher&, std::uint64_t count)
    requires Runs
  {
    ++runs_;
    std::uint64_t taken = count;
    bool go_on = true;
    if (stops_at_first_) {
      taken = 1;
      go_on = false;
    } else if (limit_ && lines_ + count >= *limit_) {
      taken = *limit_ - lines_;
      go_on = false;
    }
    lines_ += taken;
    return LineRunAnswer{taken, go_on};
  }

 private:
  std::optional<std::uint64_t> limit_;
  bool stops_at_first_;
  std::uint64_t lines_ = 0;
  std::uint64_t runs_ = 0;
  std::uint64_t context_ = 0;
  std::uint64_t breaks_ = 0;
  std::optional<std::uint64_t> binary_;
  std::string finish_ = "none";
};

static_assert(LineRunSink<LineCountingSink<true>>);
static_assert(!LineRunSink<LineCountingSink<false>>);

template <bool Runs, typename M>
LineCountingSink<Runs> count_through(LineSearcher& searcher, const M& matcher, const std::string& haystack,
                                     Driver driver, std::optional<std::uint64_t> limit, bool stops_at_first,
                                     std::uint64_t seed, std::size_t max_read) {
  LineCountingSink<Runs> sink(limit, stops_at_first);
  EXPECT_TRUE(testing::search_into(searcher, matcher, haystack, driver, sink, seed, max_read).ok());
  return sink;
}

// A sink that takes runs counts what the same sink counts line by line:
// the same lines, stop, binary offset and bytes searched, with limits that
// fall inside runs, at their ends and past them, over binary bytes under
// both policies, through both drivers.
TEST(LineRuns, CountedRunsCountWhatLineByLineCounts) {
  std::mt19937_64 rng(4057);
  std::uint64_t runs = 0;
  for (int round = 0; round < 2000; ++round) {
    const Shape& shape = shapes()[rng() % shapes().size()];
    std::string haystack = make_haystack(rng, shape.alphabet, shape.ending, "zz");
    LineSearcherConfig config = random_config(rng, shape.terminator);
    if (rng() % 3 != 0) {
      config.before_context = config.after_context = 0;
      config.passthru = false;
    }
    if (shape.terminator != LineTerminator::byte(0) && rng() % 3 == 0) {
      if (!haystack.empty()) haystack[rng() % haystack.size()] = '\x02';
      config.binary = rng() % 2 == 0 ? BinaryPolicy::quit(2) : BinaryPolicy::convert(2);
    }
    LineSearcher searcher = LineSearcherBuilder(config).build();
    const std::vector<std::string> literals = patterns()[rng() % patterns().size()];
    const LiteralMatcher matcher = fast_matcher(literals, shape.terminator, rng() % 2 == 0);
    std::optional<std::uint64_t> limit;
    if (rng() % 2 == 0) limit = rng() % 40;
    const bool stops_at_first = rng() % 8 == 0;
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      const std::uint64_t seed = rng();
      const std::size_t max_read = rng() % 3 == 0 ? 0 : 1 + rng() % 90;
      const LineCountingSink<false> expected =
          count_through<false>(searcher, matcher, haystack, driver, limit, stops_at_first, seed, max_read);
      const LineCountingSink<true> got =
          count_through<true>(searcher, matcher, haystack, driver, limit, stops_at_first, seed, max_read);
      runs += got.runs();
      // The runs flag of the line-by-line sink is always 0.
      std::string got_result = got.result();
      got_result.replace(got_result.find(", runs ") + 7, 1, "0");
      ASSERT_EQ(got_result, expected.result())
          << driver_name(driver) << " (reads of " << max_read << ") " << shape.name << " pattern \""
          << testing::escape_bytes(literals.back()) << "\" limit " << (limit ? std::to_string(*limit) : "-")
          << " invert " << config.invert_match << " before " << config.before_context << " after "
          << config.after_context << " over \"" << testing::escape_bytes(haystack) << "\"";
    }
  }
  // The runs were taken, not only offered.
  EXPECT_GT(runs, 1000u);
}

// ------------------------------------------------------- printed blocks

// Records like RecordingSink and also takes blocks of matched lines, which
// it records as the one-line events they stand for; it declines a block now
// and then (chosen by `seed`), so blocks and single lines mix.
class BlockRecordingSink : public RecordingSink {
 public:
  explicit BlockRecordingSink(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t blocks() const { return blocks_; }

  bool prints_line_blocks(const LineSearcher&) { return rng_() % 5 != 0; }
  SinkAnswer matched_line_block(const LineSearcher& searcher, const MatchedLineBlock& block) {
    ++blocks_;
    std::uint64_t count = 0;
    std::optional<std::uint64_t> line_number = block.line_number;
    TerminatedLines lines(block.bytes, block.line_terminator.as_byte());
    while (const std::optional<std::string_view> line = lines.next()) {
      MatchedLines one;
      one.line_terminator = block.line_terminator;
      one.bytes = *line;
      one.absolute_byte_offset = block.absolute_byte_offset + static_cast<std::uint64_t>(line->data() - block.bytes.data());
      one.line_number = line_number;
      one.buffer = block.bytes;
      one.range_start = static_cast<std::size_t>(line->data() - block.bytes.data());
      one.range_end = one.range_start + line->size();
      SinkAnswer answer = matched(searcher, one);
      if (!answer.ok() || !answer.value()) return answer;
      if (line_number) ++*line_number;
      ++count;
    }
    if (count != block.line_count) return platform::make_err(platform::IoError::other("block line count differs"));
    return true;
  }

 private:
  std::mt19937_64 rng_;
  std::uint64_t blocks_ = 0;
};

static_assert(LineBlockSink<BlockRecordingSink>);
static_assert(!LineBlockSink<RecordingSink>);

// A sink that takes blocks sees the calls of one that does not, and of the
// reference where the haystack has no binary byte: inverted runs and
// every-line matches cut into blocks, at buffer boundaries, with numbers,
// context, passthru, stop-on-nonmatch and binary bytes under both policies.
TEST(LineRuns, PrintedBlocksMakeTheCallsOfSingleLines) {
  std::mt19937_64 rng(5057);
  std::uint64_t blocks = 0;
  for (int round = 0; round < 1200; ++round) {
    const Shape& shape = shapes()[rng() % shapes().size()];
    std::string haystack = make_haystack(rng, shape.alphabet, shape.ending, "zz");
    // Some runs longer than a block of 64 KiB.
    if (rng() % 12 == 0) {
      std::string run;
      while (run.size() < 70000 + rng() % 70000) run += std::string(rng() % 30, 'b') + shape.ending;
      haystack.insert(0, run);
    }
    LineSearcherConfig config = random_config(rng, shape.terminator);
    const bool binary = shape.terminator != LineTerminator::byte(0) && rng() % 4 == 0;
    if (binary) {
      if (!haystack.empty()) haystack[rng() % haystack.size()] = '\x02';
      config.binary = rng() % 2 == 0 ? BinaryPolicy::quit(2) : BinaryPolicy::convert(2);
    }
    LineSearcher searcher = LineSearcherBuilder(config).build();
    const std::vector<std::string> literals = patterns()[rng() % patterns().size()];
    const LiteralMatcher matcher = fast_matcher(literals, shape.terminator, rng() % 2 == 0);
    const std::vector<std::string> reference =
        binary ? std::vector<std::string>{} : testing::reference_search(searcher, matcher, haystack);
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      const std::uint64_t seed = rng();
      const std::size_t max_read = rng() % 3 == 0 ? 0 : 1 + rng() % 90;
      const Outcome expected = search_through(searcher, matcher, haystack, driver, RecordingSink(), seed, max_read);
      BlockRecordingSink sink(rng());
      const platform::Result<void, platform::IoError> result =
          testing::search_into(searcher, matcher, haystack, driver, sink, seed, max_read);
      blocks += sink.blocks();
      ASSERT_TRUE(result.ok()) << result.error().display();
      const auto context = [&] {
        return std::string(driver_name(driver)) + " (reads of " + std::to_string(max_read) + ") " + shape.name +
               " pattern \"" + testing::escape_bytes(literals.back()) + "\" invert " +
               std::to_string(config.invert_match) + " numbers " + std::to_string(config.line_number) + " before " +
               std::to_string(config.before_context) + " after " + std::to_string(config.after_context) +
               " passthru " + std::to_string(config.passthru) + " stop " + std::to_string(config.stop_on_nonmatch) +
               " binary " + std::to_string(binary) + " over \"" + testing::escape_bytes(haystack.substr(0, 3000)) +
               "\"";
      };
      ASSERT_EQ(joined(sink.calls()), joined(expected.calls)) << context();
      if (!binary) {
        std::vector<std::string> got = sink.calls();
        if (reference.back() == "finish" && got.back().starts_with("finish")) got.back() = "finish";
        ASSERT_EQ(joined(got), joined(reference)) << context();
      }
    }
  }
  // Blocks were taken, not only offered.
  EXPECT_GT(blocks, 1000u);
}

}  // namespace
}  // namespace zk::searcher
