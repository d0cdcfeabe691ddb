// The line-by-line search through its drivers, with a recording sink and the
// test matchers: one table of (haystack, settings, scripted answers) and the
// calls they must produce, through the slice search and the reader search
// (random short reads); every answer at every call position; the drivers'
// errors and their texts; files by path through reads and through a memory
// map; the two ways binary data is found; the roll; the broken invariants.
#include "searcher/search.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matcher/line_terminator.h"
#include "matcher/testing/byte_run_matcher.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/search_outcome.h"
#include "searcher/testing/search_reference.h"

namespace zk::searcher {
namespace {

using matcher::ByteSet;
using matcher::LineTerminator;
using matcher::testing::LiteralMatcher;
using platform::testing::ChunkedReader;
using testing::Driver;
using testing::driver_name;
using testing::joined;
using testing::Outcome;
using testing::RecordingSink;
using testing::search_through;
using testing::TempFile;
using Answer = RecordingSink::Answer;

// The newline terminator is set before configure runs, so a case that needs NUL or CRLF simply
// overwrites it. Build happens last, after the callback, and the callback is not kept by this
// helper.
LineSearcher searcher_with(const std::function<void(LineSearcherConfig&)>& configure) {
  LineSearcherConfig config;
  config.line_term = LineTerminator::byte('\n');
  configure(config);
  return LineSearcherBuilder(config).build();
}

// Used to declare newline as a byte the matcher can never match, which is a different declaration
// from naming a line terminator.
ByteSet newline_set() {
  ByteSet set;
  set.add('\n');
  return set;
}

// Declares the same terminator that searcher_with sets by default. A test that gives the searcher
// another terminator has to bring its own matcher, because a declared terminator that differs from
// the searcher's is a configuration error.
LiteralMatcher newline_matcher(std::vector<std::string> literals) {
  LiteralMatcher matcher = LiteralMatcher::of(std::move(literals));
  matcher.declare_line_terminator(LineTerminator::byte('\n'));
  return matcher;
}

// One row of the table, filled by position, so the order of the fields matters. The script is
// usually empty and the error is usually left out.
struct Case {
  const char* name;
  std::string haystack;
  std::function<void(LineSearcherConfig&)> configure;
  LiteralMatcher matcher;
  // Pairs of a call index and the answer to give there. The index counts sink calls from 0, and
  // begin is call 0, so {1, Answer::Stop} answers the first matched call when nothing comes
  // between.
  std::vector<std::pair<std::size_t, Answer>> script;
  // The sink's calls as text. "matched 2 @2 ab" is line number 2 at byte offset 2, with "-" in
  // place of the number when line numbers are off. "finish 4 -" is 4 bytes searched and no binary
  // offset; a bare "finish" leaves both unchecked.
  std::vector<std::string> expected;
  // Empty means the search must succeed. The default lets a row without an error end at its
  // expected calls.
  std::string error = "";
};

void no_settings(LineSearcherConfig&) {}

TEST(Search, EdgeCasesThroughSliceAndReader) {
  const std::string ten = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n";
  const std::vector<Case> cases = {
      {"begin answering stop: finish follows, no line",
       "a\nb\n", no_settings, newline_matcher({"a"}), {{0, Answer::Stop}}, {"begin", "finish 0 -"}},
      {"begin answering an error: nothing follows",
       "a\n", no_settings, newline_matcher({"a"}), {{0, Answer::Error}}, {"begin"}, "scripted error at call 0"},
      {"stop at the first match: no context after it",
       "a\nb\n", [](LineSearcherConfig& c) { c.after_context = 1; }, newline_matcher({"a"}), {{1, Answer::Stop}},
       {"begin", "matched - @0 a\\n", "finish"}},
      {"an error from a context line is the result, no finish",
       "a\nb\nc\n", [](LineSearcherConfig& c) { c.after_context = 2; }, newline_matcher({"a"}), {{2, Answer::Error}},
       {"begin", "matched - @0 a\\n", "context After - @2 b\\n"}, "scripted error at call 2"},
      {"no context: no break between far matches",
       "a\nx\nx\nx\na\n", no_settings, newline_matcher({"a"}), {},
       {"begin", "matched - @0 a\\n", "matched - @8 a\\n", "finish 10 -"}},
      {"a last line without terminator",
       "x\nab", [](LineSearcherConfig& c) { c.line_number = true; }, newline_matcher({"b"}), {},
       {"begin", "matched 2 @2 ab", "finish 4 -"}},
      {"an empty match past the final terminator does not count",
       "a\nb\n", no_settings, newline_matcher({""}), {},
       {"begin", "matched - @0 a\\n", "matched - @2 b\\n", "finish 4 -"}},
      {"an empty candidate past the final terminator does not count either",
       "a\nb\n", no_settings, newline_matcher({""}).answer_candidates(), {},
       {"begin", "matched - @0 a\\n", "matched - @2 b\\n", "finish 4 -"}},
      {"inverted: every non-matching line, one per call",
       "a\nb\nc\na\nd", [](LineSearcherConfig& c) { c.invert_match = true; c.line_number = true; },
       newline_matcher({"a"}), {},
       {"begin", "matched 2 @2 b\\n", "matched 3 @4 c\\n", "matched 5 @8 d", "finish 9 -"}},
      {"inverted with no match: every line",
       "b\nc\n", [](LineSearcherConfig& c) { c.invert_match = true; }, newline_matcher({"a"}), {},
       {"begin", "matched - @0 b\\n", "matched - @2 c\\n", "finish 4 -"}},
      {"before 2, matches three lines apart: contiguous, no break",
       "a\nx\ny\na\n", [](LineSearcherConfig& c) { c.before_context = 2; }, newline_matcher({"a"}), {},
       {"begin", "matched - @0 a\\n", "context Before - @2 x\\n", "context Before - @4 y\\n", "matched - @6 a\\n",
        "finish 8 -"}},
      {"before 2, matches five lines apart: a break before the before-context",
       "a\n1\n2\n3\n4\na\n", [](LineSearcherConfig& c) { c.before_context = 2; }, newline_matcher({"a"}), {},
       {"begin", "matched - @0 a\\n", "break", "context Before - @6 3\\n", "context Before - @8 4\\n",
        "matched - @10 a\\n", "finish 12 -"}},
      {"after 1: after-context, a break, the next match",
       "a\n1\n2\n3\n4\n5\na\n", [](LineSearcherConfig& c) { c.after_context = 1; c.line_number = true; },
       newline_matcher({"a"}), {},
       {"begin", "matched 1 @0 a\\n", "context After 2 @2 1\\n", "break", "matched 7 @12 a\\n", "finish 14 -"}},
      {"stop on nonmatch: the failing line as after-context, then stop; earlier lines never stop",
       "x\ny\na\na\nb\na\n", [](LineSearcherConfig& c) { c.stop_on_nonmatch = true; c.after_context = 1; },
       newline_matcher({"a"}), {},
       {"begin", "matched - @4 a\\n", "matched - @6 a\\n", "context After - @8 b\\n", "finish"}},
      {"stop on nonmatch with passthru: the failing line as passthru",
       "x\na\nb\na\n", [](LineSearcherConfig& c) { c.stop_on_nonmatch = true; c.passthru = true; },
       newline_matcher({"a"}), {},
       {"begin", "context Passthru - @0 x\\n", "matched - @2 a\\n", "context Passthru - @4 b\\n", "finish"}},
      {"stop on nonmatch, inverted: the first matching line after a run stops it",
       "b\nc\na\nd\n", [](LineSearcherConfig& c) { c.stop_on_nonmatch = true; c.invert_match = true; },
       newline_matcher({"a"}), {},
       {"begin", "matched - @0 b\\n", "matched - @2 c\\n", "finish"}},
      {"passthru: every line",
       "x\na\ny", [](LineSearcherConfig& c) { c.passthru = true; c.before_context = 3; }, newline_matcher({"a"}), {},
       {"begin", "context Passthru - @0 x\\n", "matched - @2 a\\n", "context Passthru - @4 y", "finish 5 -"}},
      {"a matcher declaring NUL runs the slow path: no match across lines",
       std::string("a\0b\0", 4), [](LineSearcherConfig& c) { c.line_term = LineTerminator::byte(0); },
       LiteralMatcher::of({std::string("a\0b", 3), "b"}).declare_line_terminator(LineTerminator::byte(0)), {},
       {"begin", "matched - @2 b\\0", "finish 4 -"}},
      {"the never-matching set takes the fast path",
       "xa\nb\n", no_settings, LiteralMatcher::of({"a"}).declare_never_matching(newline_set()), {},
       {"begin", "matched - @0 xa\\n", "finish 5 -"}},
      {"without a declared terminator every line is matched alone",
       "a\nb\n", no_settings, LiteralMatcher::of({"a\nb"}), {}, {"begin", "finish 4 -"}},
      {"candidate lines are confirmed on their own",
       "ab\nb\n", no_settings, newline_matcher({"b"}).answer_candidates(), {},
       {"begin", "matched - @0 ab\\n", "matched - @3 b\\n", "finish 5 -"}},
      {"CRLF: lines end at the newline and lose CR LF before matching",
       "a\r\nb\nab\r\n", [](LineSearcherConfig& c) { c.line_term = LineTerminator::crlf(); c.line_number = true; },
       LiteralMatcher::of({"a"}), {},
       {"begin", "matched 1 @0 a\\r\\n", "matched 3 @5 ab\\r\\n", "finish 9 -"}},
      {"line numbers with before- and after-context",
       ten, [](LineSearcherConfig& c) { c.before_context = 1; c.after_context = 1; c.line_number = true; },
       newline_matcher({"4", "8"}), {},
       {"begin", "context Before 4 @6 3\\n", "matched 5 @8 4\\n", "context After 6 @10 5\\n", "break",
        "context Before 8 @14 7\\n", "matched 9 @16 8\\n", "context After 10 @18 9\\n", "finish 20 -"}},
      {"a matcher error becomes the search's error",
       "a\n", no_settings, newline_matcher({"a"}).fail_with("matcher broke"), {}, {"begin"}, "matcher broke"},
  };
  for (const Case& c : cases) {
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      // The seed varies how the reader cuts the haystack into reads, so the reader search runs
      // four times. The slice search has no reads to vary and runs once.
      for (std::uint64_t seed = 1; seed <= (driver == Driver::Reader ? 4u : 1u); ++seed) {
        LineSearcher searcher = searcher_with(c.configure);
        // A new sink for every run, since both the recorded calls and the script's call positions
        // start from zero. The script must be in place before the search starts because begin
        // itself can be scripted.
        RecordingSink sink;
        for (const auto& [call, answer] : c.script) sink.answer_at(call, answer);
        Outcome got = search_through(searcher, c.matcher, c.haystack, driver, sink, seed);
        // A stop ends the slice and the reader search at different byte counts.
        if (!got.calls.empty() && got.calls.back().starts_with("finish") && c.expected.back() == "finish") {
          // Rows that spell out the finish counts are still compared in full. Rows that end in an
          // error expect no finish at all, so an unwanted one stays visible here.
          got.calls.back() = "finish";
        }
        EXPECT_EQ(joined(got.calls), joined(c.expected)) << c.name << " (" << driver_name(driver) << ")";
        // Checked for successful rows too, where the expected text is empty, so an unexpected
        // error cannot hide behind matching calls.
        EXPECT_EQ(got.error, c.error) << c.name << " (" << driver_name(driver) << ")";
      }
    }
  }
}

// Every call position answering stop or an error: a stop still gets finish
// and nothing after it but finish; an error ends everything.
TEST(Search, EveryAnswerAtEveryCall) {
  const std::string haystack = "a\n1\n2\na\n3\n4\n5\n6\na\nz";
  // Chosen so that the calls differ in kind: matches alone, before- and after-context with breaks,
  // inverted matches, passthru lines, and a search that ends itself on a nonmatching line.
  const std::vector<std::function<void(LineSearcherConfig&)>> settings = {
      no_settings,
      [](LineSearcherConfig& c) { c.before_context = 1; c.after_context = 1; c.line_number = true; },
      [](LineSearcherConfig& c) { c.invert_match = true; c.after_context = 2; },
      [](LineSearcherConfig& c) { c.passthru = true; },
      [](LineSearcherConfig& c) { c.stop_on_nonmatch = true; c.after_context = 1; },
  };
  const LiteralMatcher matcher = newline_matcher({"a"});
  std::vector<LineSearcher> searchers;
  for (const auto& configure : settings) searchers.push_back(searcher_with(configure));
  testing::expect_every_answer_through_both_drivers(searchers, matcher, haystack);
}

// The reader search over small random reads (many fills and rolls) gives the
// reference's calls; so does the slice search.
TEST(Search, AgreesWithTheReferenceOverManyRolls) {
  // The fixed seed brings a failing round back on the next run of the same build. Adding or
  // removing a draw from rng changes the rounds that follow.
  std::mt19937_64 rng(24);
  for (int round = 0; round < 300; ++round) {
    std::string haystack;
    const int lines = static_cast<int>(rng() % 40);
    for (int i = 0; i < lines; ++i) {
      // Zero to three copies of one letter, so empty lines occur, and "aa" matches some of the
      // lines made of a and misses the others.
      haystack += std::string(rng() % 4, "ab"[rng() % 2]);
      haystack += '\n';
    }
    // About half the haystacks end in an unterminated line, which the pattern "b" matches and "aa"
    // does not. With zero lines drawn and no tail, the haystack is empty.
    if (rng() % 2) haystack += "ab";
    const std::uint64_t before = rng() % 4;
    const std::uint64_t after = rng() % 4;
    const bool invert = rng() % 3 == 0;
    const bool numbers = rng() % 2 == 0;
    const bool stop = rng() % 5 == 0;
    LineSearcher searcher = searcher_with([&](LineSearcherConfig& c) {
      c.before_context = before;
      c.after_context = after;
      c.invert_match = invert;
      c.line_number = numbers;
      c.stop_on_nonmatch = stop;
    });
    const LiteralMatcher matcher = newline_matcher({rng() % 2 ? "aa" : "b"});
    // Computed once per round and used for both drivers, so the slice search and the reader search
    // are also held to each other.
    const std::vector<std::string> expected = testing::reference_search(searcher, matcher, haystack);
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      // The last argument is 1 to 6, while a terminated line here takes 1 to 4 bytes, so reads can
      // end inside a line as well as span several.
      Outcome got = search_through(searcher, matcher, haystack, driver, RecordingSink(), rng(), 1 + rng() % 6);
      // When the reference ends in a bare "finish", the search stopped early and the byte count
      // depends on the driver, so the counts are dropped. Otherwise they must agree.
      if (expected.back() == "finish" && got.calls.back().starts_with("finish")) got.calls.back() = "finish";
      ASSERT_EQ(joined(got.calls), joined(expected))
          << driver_name(driver) << " over \"" << testing::escape_bytes(haystack) << "\" before " << before
          << " after " << after << " invert " << invert << " stop " << stop;
    }
  }
}

// ---------------------------------------------------------------- drivers

TEST(SearchDrivers, ConfigurationErrorsReachNoSink) {
  const LiteralMatcher matcher = newline_matcher({"a"});
  // A heap limit of 0 with the other settings at their defaults leaves no usable search. The slice
  // search reports this too, although its haystack is already in memory.
  LineSearcher unavailable = searcher_with([](LineSearcherConfig& c) { c.heap_limit = 0; });
  for (const Driver driver : {Driver::Slice, Driver::Reader}) {
    const Outcome got = search_through(unavailable, matcher, "a\n", driver, RecordingSink());
    EXPECT_EQ(got.error, "grep config error: no available searchers") << driver_name(driver);
    // Not even begin may be recorded: the configuration is checked before the sink hears anything.
    EXPECT_TRUE(got.calls.empty()) << driver_name(driver);
  }
  LineSearcher newline = searcher_with(no_settings);
  // The matcher declares NUL while the searcher ends lines at newline, which is the Byte(10) in
  // the expected text. The message names the matcher's terminator first.
  const LiteralMatcher nul = LiteralMatcher::of({"a"}).declare_line_terminator(LineTerminator::byte(0));
  for (const Driver driver : {Driver::Slice, Driver::Reader}) {
    const Outcome got = search_through(newline, nul, "a\n", driver, RecordingSink());
    EXPECT_EQ(got.error,
              "grep config error: mismatched line terminators, matcher has LineTerminator(Byte(0)) but searcher has "
              "LineTerminator(Byte(10))")
        << driver_name(driver);
    EXPECT_TRUE(got.calls.empty()) << driver_name(driver);
  }
}

// The first matcher declares newline as its terminator, so multi_line changes nothing and lines
// are reported as usual. The second declares nothing, and "a\nb" matches across the line end: both
// lines arrive in one matched call covering bytes 0 to 4. The same pattern and text without
// multi_line find nothing in the table above.
TEST(SearchDrivers, MultiLineRunsAcrossLinesOnlyWhenTheMatcherMayMatchTheTerminator) {
  LineSearcher searcher = searcher_with([](LineSearcherConfig& c) { c.multi_line = true; });
  for (const Driver driver : {Driver::Slice, Driver::Reader}) {
    const Outcome excluded = search_through(searcher, newline_matcher({"a"}), "a\nb\n", driver, RecordingSink());
    EXPECT_EQ(joined(excluded.calls), joined({"begin", "matched - @0 a\\n", "finish 4 -"})) << driver_name(driver);
    const Outcome across = search_through(searcher, LiteralMatcher::of({"a\nb"}), "a\nb\n", driver, RecordingSink());
    EXPECT_EQ(joined(across.calls), joined({"begin", "matched - @0 a\\nb\\n", "finish 4 -"})) << driver_name(driver);
    EXPECT_EQ(across.error, "") << driver_name(driver);
  }
}

Outcome run_path(MmapPolicy policy, const LiteralMatcher& matcher, const std::string& path,
                 const std::function<void(LineSearcherConfig&)>& configure = no_settings) {
  LineSearcher searcher = searcher_with([&](LineSearcherConfig& c) {
    configure(c);
    // Set after configure has run, so the policy argument wins over whatever the callback chose.
    c.mmap = policy;
  });
  return testing::search_path_through(searcher, matcher, path);
}

TEST(SearchDrivers, PathsThroughReadsAndThroughAMapGiveTheSameCalls) {
  std::string text;
  // Every seventh line matches, which gives 4286 matches. With two lines before and one after,
  // three of the six lines between matches are skipped, so a break precedes every match but the
  // first.
  for (int i = 0; i < 30000; ++i) text += i % 7 == 0 ? "match " + std::to_string(i) + "\n" : "line\n";
  const TempFile file("zk_search_test_", text);
  const auto context = [](LineSearcherConfig& c) {
    c.before_context = 2;
    c.after_context = 1;
    c.line_number = true;
  };
  const Outcome read = run_path(MmapPolicy::Never, newline_matcher({"match"}), file.path(), context);
  const Outcome mapped = run_path(MmapPolicy::Auto, newline_matcher({"match"}), file.path(), context);
  EXPECT_EQ(read.error, "");
  // Guards the comparison below, which would also pass if both searches found nothing. The
  // settings give about five calls per match, over 21000 in all, so the bound has plenty of room.
  EXPECT_GT(read.calls.size(), 10000u);
  EXPECT_EQ(joined(read.calls), joined(mapped.calls));

  // The empty pattern matches on any line, so a wrongly invented line would show up as a matched
  // call. POSIX mmap refuses a length of zero, so the Auto policy must still produce this result
  // for an empty file.
  const TempFile empty("zk_search_test_", "");
  for (const MmapPolicy policy : {MmapPolicy::Never, MmapPolicy::Auto}) {
    const Outcome got = run_path(policy, newline_matcher({""}), empty.path());
    EXPECT_EQ(joined(got.calls), joined({"begin", "finish 0 -"}));
  }
}

TEST(SearchDrivers, PathErrorsAndMultiLineFiles) {
  const Outcome missing = run_path(MmapPolicy::Never, newline_matcher({"a"}), "/nonexistent/zk/file");
  // The system's own text for a failed open, with its error number. The file is opened before
  // begin, so the sink records nothing.
  EXPECT_EQ(missing.error, "No such file or directory (os error 2)");
  EXPECT_TRUE(missing.calls.empty());
  // The multi-line path of a file read by path has no configuration check.
  const TempFile file("zk_search_test_", "a\n");
  const Outcome multi = run_path(MmapPolicy::Never, LiteralMatcher::of({"a"}), file.path(), [](LineSearcherConfig& c) {
    c.multi_line = true;
    c.heap_limit = 0;
  });
  // The same limit of 0 gives "no available searchers" in the slice and reader searches. Here the
  // failure comes from reading the file into memory under that limit, still before begin.
  EXPECT_EQ(multi.error, "configured allocation limit (0) exceeded");
  EXPECT_TRUE(multi.calls.empty());
}

TEST(SearchDrivers, AMappedUtf16FileWithAMarkIsDecoded) {
  // The mark is the little-endian UTF-16 one, followed by "a\nb\n" at two bytes per character. The
  // length is passed because the NULs would end a C string early, and the literal is split because
  // the letter a after \xfe would be taken as another hex digit.
  const TempFile file("zk_search_test_", std::string("\xff\xfe" "a\0\n\0b\0\n\0", 10));
  for (const MmapPolicy policy : {MmapPolicy::Never, MmapPolicy::Auto}) {
    const Outcome got = run_path(policy, newline_matcher({"b"}), file.path());
    // Offsets count the decoded text, not the file: b is at 2 and the search ends at 4, although
    // the file holds 10 bytes.
    EXPECT_EQ(joined(got.calls), joined({"begin", "matched - @2 b\\n", "finish 4 -"}));
  }
}

// Binary data is found differently by the two searches: the reader search
// checks every read and under Quit searches nothing of the read holding the
// byte; the slice search checks the first 64 KiB, then only what it hands over.
TEST(SearchDrivers, BinaryDataThroughReadsAndThroughASlice) {
  // The argument is the byte that marks data as binary, here NUL.
  const auto quit = [](LineSearcherConfig& c) { c.binary = BinaryPolicy::quit(0); };
  const auto convert = [](LineSearcherConfig& c) { c.binary = BinaryPolicy::convert(0); };
  const LiteralMatcher matcher = newline_matcher({"a"});
  {
    // In the first read: nothing is handed over, by either search.
    const std::string haystack = std::string("a\na\n") + std::string(96, 'x') + std::string("\0\n", 2);
    // The NUL is at offset 100, after 4 bytes of matching lines and 96 of x. Both "a" lines come
    // before it and still go unreported, and finish says 0 bytes were searched.
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      LineSearcher searcher = searcher_with(quit);
      const Outcome got = search_through(searcher, matcher, haystack, driver, RecordingSink(), 1, 0);
      EXPECT_EQ(joined(got.calls), joined({"begin", "binary 100", "finish 0 100"})) << driver_name(driver);
    }
  }
  {
    // At 70 KiB, in a line that does not match: the slice search never looks
    // at it; the reader search meets it in a read and stops there.
    std::string haystack = "a\n";
    while (haystack.size() < 70 * 1024) haystack += "xxxxxxxxx\n";
    // The filler ends at 71682 bytes, past the 64 KiB the slice search checks up front. The tail
    // begins with x, so the NUL is one byte further, at 71683, and the last "a" line starts two
    // bytes after it.
    const std::size_t nul = haystack.size() + 1;
    haystack += std::string("x\0\na\n", 5);
    LineSearcher slice_searcher = searcher_with(quit);
    const Outcome slice = search_through(slice_searcher, matcher, haystack, Driver::Slice, RecordingSink());
    // The match after the NUL is reported and finish carries no binary offset, which shows the
    // byte went unnoticed.
    EXPECT_EQ(joined(slice.calls), joined({"begin", "matched - @0 a\\n", "matched - @" + std::to_string(nul + 2) + " a\\n",
                                           "finish " + std::to_string(haystack.size()) + " -"}));
    LineSearcher reader_searcher = searcher_with(quit);
    const Outcome reader = search_through(reader_searcher, matcher, haystack, Driver::Reader, RecordingSink(), 1, 0);
    // An assertion that ends the test, because the checks below index up to the fourth call.
    ASSERT_EQ(reader.calls.size(), 4u) << joined(reader.calls);
    EXPECT_EQ(reader.calls[1], "matched - @0 a\\n");
    EXPECT_EQ(reader.calls[2], "binary " + std::to_string(nul));
    // How many bytes were searched depends on where the last read began, so that count is left
    // open and the binary offset alone is checked.
    EXPECT_TRUE(reader.calls[3].starts_with("finish ") && reader.calls[3].ends_with(" " + std::to_string(nul)))
        << reader.calls[3];
    // A matched line holding the byte: the slice search finds it there and stops.
    std::string held = haystack;
    // Overwrites the x before the NUL, turning that line into a match. The length does not change,
    // so nul still points at the same byte.
    held[nul - 1] = 'a';
    const Outcome stopped = search_through(slice_searcher, matcher, held, Driver::Slice, RecordingSink());
    // The binary call comes in place of the matched line, and finish counts the bytes up to the
    // NUL as searched. The later "a" line is not reached.
    EXPECT_EQ(joined(stopped.calls), joined({"begin", "matched - @0 a\\n", "binary " + std::to_string(nul),
                                             "finish " + std::to_string(nul) + " " + std::to_string(nul)}));
  }
  {
    // Convert: the slice keeps its bytes; the reader search gets terminators.
    const std::string haystack("a\0b\na\n", 6);
    LineSearcher slice_searcher = searcher_with(convert);
    const Outcome slice = search_through(slice_searcher, matcher, haystack, Driver::Slice, RecordingSink());
    EXPECT_EQ(joined(slice.calls),
              joined({"begin", "binary 1", "matched - @0 a\\0b\\n", "matched - @4 a\\n", "finish 1 1"}))
        << "the slice search counts the bytes before the first binary byte as searched";
    LineSearcher reader_searcher = searcher_with(convert);
    const Outcome reader = search_through(reader_searcher, matcher, haystack, Driver::Reader, RecordingSink(), 1, 0);
    // With the NUL turned into a newline, the first line becomes "a" and "b" becomes a nonmatching
    // line of its own. One byte replaces one byte, so the last match is still at offset 4 and all
    // 6 bytes count as searched.
    EXPECT_EQ(joined(reader.calls),
              joined({"begin", "binary 1", "matched - @0 a\\n", "matched - @4 a\\n", "finish 6 1"}));
  }
}

// ---------------------------------------------------------------- core

TEST(SearchCore, RollKeepsOnlyTheContextStillNeeded) {
  const std::string ten = "0\n1\n2\n3\n4\n5\n6\n7\n8\n9\n";
  LineSearcher searcher = searcher_with([](LineSearcherConfig& c) { c.before_context = 2; });
  RecordingSink sink;
  // "x" occurs nowhere in the text, so no line is handed over, while "9" matches the last line,
  // bytes 18 to 20. The two show what roll keeps with and without a recent match.
  const LiteralMatcher none = newline_matcher({"x"});
  const LiteralMatcher last = newline_matcher({"9"});
  {
    SearchCore<LiteralMatcher, RecordingSink> core(searcher, none, sink, false);
    ASSERT_TRUE(core.match_by_line(ten).value());
    EXPECT_EQ(core.roll(ten), 14u) << "the last three lines are kept";
    // The 6 kept bytes have already been searched, so the position moves to their end, 20 - 14,
    // and they are not matched a second time.
    EXPECT_EQ(core.pos(), 6u);
  }
  {
    SearchCore<LiteralMatcher, RecordingSink> core(searcher, last, sink, false);
    ASSERT_TRUE(core.match_by_line(ten).value());
    // The matched line ended at 20, and lines already handed over are never needed again as
    // before-context, so the whole buffer can go and the position returns to 0.
    EXPECT_EQ(core.roll(ten), 20u) << "after a match on the last line nothing is kept";
    EXPECT_EQ(core.pos(), 0u);
  }
}

TEST(SearchCoreDeathTest, BrokenInvariantsAbort) {
  LineSearcher searcher = searcher_with([](LineSearcherConfig& c) { c.before_context = 1; });
  RecordingSink sink;
  const LiteralMatcher matcher = newline_matcher({"b"});
  // Reporting bytes 2 to 4 as matched moves the end of the last handed-over line to 4. Asking next
  // for the context before offset 1 gives a range that starts at 4 and ends at 1, which must abort
  // instead of reading backwards.
  const auto visit_then_go_back = [&] {
    SearchCore<LiteralMatcher, RecordingSink> core(searcher, matcher, sink, false);
    static_cast<void>(core.matched("a\nb\n", 2, 4));
    static_cast<void>(core.before_context_by_line("a\nb\n", 1));
  };
  // EXPECT_DEATH runs the statement in a child process and matches the text against its stderr, so
  // the sink and searcher in this process are unaffected.
  EXPECT_DEATH(visit_then_go_back(), "assertion failed: start <= end");
  // The range start 3 lies past its end 2, and the constructor alone must reject it, before any
  // line is asked for.
  EXPECT_DEATH({ LineStepper stepper('\n', 3, 2); }, "assertion failed: m.0 <= m.1");
}

}  // namespace
}  // namespace zk::searcher
