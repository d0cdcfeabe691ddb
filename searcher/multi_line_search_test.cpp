// Multi-line search through its drivers, with a recording sink and the test
// matchers: one table of (haystack, settings, scripted answers) and the
// calls they must produce, through the slice search and the whole read of a
// reader (random short reads); every answer at every call position (a stop
// is followed by finish alone, so no line comes twice); agreement with the
// brute-force reference over random haystacks and literal sets, through a
// slice, a whole read and a file by path; binary data inside and beyond the
// first 64 KiB; the whole reads' limits, retries, reservation and
// transcoding; the merge's broken invariant.
#include "searcher/search.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "matcher/line_terminator.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/testing/multi_line_reference.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/search_outcome.h"
#include "searcher/whole_read.h"

namespace zk::searcher {
namespace {

using matcher::LineCandidate;
using matcher::LineTerminator;
using matcher::MatchRange;
using matcher::testing::LiteralAlternative;
using matcher::testing::LiteralMatcher;
using matcher::testing::TestMatchError;
using platform::testing::ChunkedReader;
using testing::Driver;
using testing::driver_name;
using testing::joined;
using testing::Outcome;
using testing::RecordingSink;
using testing::search_through;
using testing::TempFile;
using Answer = RecordingSink::Answer;

// A literal matcher that also matches the empty string at the haystack's
// end: an empty match there is the only one at the end of a haystack that
// ends with a terminator.
class EndOfTextMatcher {
 public:
  using Error = TestMatchError;
  using Captures = matcher::testing::TestCaptures;
  explicit EndOfTextMatcher(LiteralMatcher literals) : literals_(std::move(literals)) {}

  // The literals may hold newlines, so this matcher cannot name a terminator or a byte that its
  // matches are free of, and answers nullopt to both questions.
  std::optional<LineTerminator> line_terminator() const { return std::nullopt; }
  std::optional<matcher::ByteSet> never_matching_bytes() const { return std::nullopt; }
  // Literals are tried first, and the empty match at the text end is the fallback, so a literal
  // further on still wins over it. The fallback ignores `at` and is used even for an empty set of
  // literals, so a successful answer holds a range. The methods below rely on that when they
  // dereference it unchecked. An error from the literals passes through as it is.
  platform::Result<std::optional<MatchRange>, Error> find_at(std::string_view haystack, std::size_t at) const {
    auto found = literals_.find_at(haystack, at);
    if (!found.ok() || found.value()) return found;
    return std::optional<MatchRange>(MatchRange::zero(haystack.size()));
  }
  // Iterates over this matcher, not over literals_, so that the empty match at the end takes part
  // in the iteration too.
  template <typename Callback>
  platform::Result<void, Error> find_iter_at(std::string_view haystack, std::size_t at, Callback&& callback) const {
    return matcher::iterate_matches(*this, haystack, at, callback);
  }
  // The answer is the end of the first match from position 0, or the haystack's size when no
  // literal matches. Calling value() without a check needs literals that were not set up to fail.
  platform::Result<std::optional<std::uint64_t>, Error> find_match_end(std::string_view haystack) const {
    return std::optional<std::uint64_t>(find_at(haystack, 0).value()->end());
  }
  // Builds on find_match_end and reports the spot as confirmed, since a real match ends there and
  // no second check is needed.
  platform::Result<std::optional<LineCandidate>, Error> find_candidate_line(std::string_view haystack) const {
    return std::optional<LineCandidate>(LineCandidate::confirmed(*find_match_end(haystack).value()));
  }
  platform::Result<Captures, Error> new_captures() const { return Captures(1); }
  // Fills group 0 alone, which is why new_captures makes room for one group. It can answer true
  // without a test because find_at has a range for any haystack.
  platform::Result<bool, Error> captures_at(std::string_view haystack, std::size_t at, Captures& captures) const {
    captures.set(0, find_at(haystack, at).value());
    return true;
  }
  template <typename Callback>
  platform::Result<void, Error> captures_iter_at(std::string_view haystack, std::size_t at, Captures& captures,
                                                 Callback&& callback) const {
    return matcher::iterate_captures(*this, haystack, at, captures, callback);
  }
  std::optional<std::size_t> capture_index(std::string_view) const { return std::nullopt; }

 private:
  LiteralMatcher literals_;
};
// Checks the concept at compile time, so that a missing or misshapen method is reported here and
// not deep inside the search templates.
static_assert(matcher::PatternMatcher<EndOfTextMatcher>);

// A multi-line searcher with the newline terminator, configured further.
LineSearcher searcher_with(const std::function<void(LineSearcherConfig&)>& configure) {
  // The newline terminator and multi-line mode are set before `configure` runs, so a test can
  // override either of them. The CRLF test below replaces the terminator and switches some of its
  // rows back to searching line by line.
  LineSearcherConfig config;
  config.line_term = LineTerminator::byte('\n');
  config.multi_line = true;
  configure(config);
  return LineSearcherBuilder(config).build();
}

// For rows that need nothing beyond the defaults of searcher_with.
void no_settings(LineSearcherConfig&) {}

// Anchors nothing by itself: the second field of each alternative says whether that literal must
// begin at a line start, so one set can mix both kinds, as {"a", false, ""} with {"b\nc", true,
// ""} does.
LiteralMatcher anchored(std::vector<LiteralAlternative> alternatives) {
  return LiteralMatcher(std::move(alternatives));
}

// One row of the table. Apart from `script` and `error`, a row describes a plain search: the
// haystack, the settings put on top of searcher_with, and the matcher.
struct Case {
  const char* name;
  std::string haystack;
  std::function<void(LineSearcherConfig&)> configure;
  LiteralMatcher matcher;
  // Pairs of a call's position and the answer the sink gives there. Positions count from 0, which
  // is begin. In the passthru row with a stop, call 1 is the context line x and call 2 is the
  // match, so {2, Stop} stops at the match.
  std::vector<std::pair<std::size_t, Answer>> script;
  std::vector<std::string> expected;
  // The displayed error of the search. Empty means it must succeed, so rows without an error can
  // leave this out.
  std::string error = "";
};

// The anchored rows need the matcher to see the text before the search position. In "ab\nc\nd\n"
// the match of a ends at byte 1 and the search goes on from there. A matcher given only the rest
// of the text would take b for a line start and report a second match.
TEST(MultiLineSearch, EdgeCasesThroughSliceAndWholeRead) {
  const auto numbers = [](LineSearcherConfig& c) { c.line_number = true; };
  // Matches are widened to whole lines, and ranges that touch are merged. In "a\nb\nx\n" the
  // ranges are bytes 0 to 2 and 2 to 4, which gives one call. In "a\nx\nb\n" they are 0 to 2 and 4
  // to 6, and the gap gives two. Inversion hands over what lies between: in "a\nx\nb\nc\ny" the
  // match covers bytes 2 to 6, which leaves the lines at 0, 6 and 8.
  const std::vector<Case> cases = {
      {"a match over three lines: one MatchedLines with the first line's number",
       "x\na\nb\nc\ny\n", numbers, LiteralMatcher::of({"a\nb\nc"}), {},
       {"begin", "matched 2 @2 a\\nb\\nc\\n", "finish 10 -"}},
      {"two matches on one line: the line once",
       "xaxb\ny\n", numbers, LiteralMatcher::of({"a", "b"}), {}, {"begin", "matched 1 @0 xaxb\\n", "finish 7 -"}},
      {"matches on consecutive lines: one MatchedLines of two lines",
       "a\nb\nx\n", numbers, LiteralMatcher::of({"a", "b"}), {}, {"begin", "matched 1 @0 a\\nb\\n", "finish 6 -"}},
      {"matches with a line between them: handed over separately",
       "a\nx\nb\n", numbers, LiteralMatcher::of({"a", "b"}), {},
       {"begin", "matched 1 @0 a\\n", "matched 3 @4 b\\n", "finish 6 -"}},
      {"a match ending just after a terminator ends its last line there",
       "a\nb\nc\n", numbers, LiteralMatcher::of({"a\n", "c"}), {},
       {"begin", "matched 1 @0 a\\n", "matched 3 @4 c\\n", "finish 6 -"}},
      {"a literal holding a terminator where the text has none: no match",
       "ab\n", no_settings, LiteralMatcher::of({"b\nc"}), {}, {"begin", "finish 3 -"}},
      {"an anchored literal does not hold after a match that ends inside a line",
       "ab\nc\nd\n", numbers, anchored({{"a", false, ""}, {"b\nc", true, ""}}), {},
       {"begin", "matched 1 @0 ab\\n", "finish 7 -"}},
      {"an anchored literal holds at a line start after a match ending with a terminator",
       "xa\nb\nc\nb\n", numbers, anchored({{"a\n", false, ""}, {"b", true, ""}}), {},
       {"begin", "matched 1 @0 xa\\nb\\n", "matched 4 @7 b\\n", "finish 9 -"}},
      {"an anchored literal holds on the very next byte when that starts a line",
       "a\nb\n", no_settings, anchored({{"a\n", false, ""}, {"b\n", true, ""}}), {},
       {"begin", "matched - @0 a\\nb\\n", "finish 4 -"}},
      {"the empty string matches everywhere: one group of every line, the search advancing",
       "a\n\nb", numbers, LiteralMatcher::of({""}), {}, {"begin", "matched 1 @0 a\\n\\nb", "finish 4 -"}},
      {"an empty run between matches advances one byte",
       "xb\nb\n", numbers, LiteralMatcher::of({"b\nb", ""}), {}, {"begin", "matched 1 @0 xb\\nb\\n", "finish 5 -"}},
      {"inverted: every line outside the matches' lines, one per call",
       "a\nx\nb\nc\ny", [](LineSearcherConfig& c) { c.invert_match = true; c.line_number = true; },
       LiteralMatcher::of({"x\nb"}), {},
       {"begin", "matched 1 @0 a\\n", "matched 4 @6 c\\n", "matched 5 @8 y", "finish 9 -"}},
      {"inverted with context: the context up to each run",
       "m\nx\nm\ny\nz\nm\n", [](LineSearcherConfig& c) { c.invert_match = true; c.before_context = 1; },
       LiteralMatcher::of({"x", "y\nz"}), {},
       {"begin", "matched - @0 m\\n", "context Before - @2 x\\n", "matched - @4 m\\n", "break",
        "context Before - @8 z\\n", "matched - @10 m\\n", "finish 12 -"}},
      {"inverted with no match: every line",
       "a\nb\n", [](LineSearcherConfig& c) { c.invert_match = true; }, LiteralMatcher::of({"q\n"}), {},
       {"begin", "matched - @0 a\\n", "matched - @2 b\\n", "finish 4 -"}},
      {"context around a match of two lines, and a break",
       "1\n2\na\nb\n3\n4\n5\n6\nc\n7\n",
       [](LineSearcherConfig& c) { c.before_context = 1; c.after_context = 1; c.line_number = true; },
       LiteralMatcher::of({"a\nb", "c"}), {},
       {"begin", "context Before 2 @2 2\\n", "matched 3 @4 a\\nb\\n", "context After 5 @8 3\\n", "break",
        "context Before 8 @14 6\\n", "matched 9 @16 c\\n", "context After 10 @18 7\\n", "finish 20 -"}},
      {"passthru: every line",
       "x\na\nb\ny", [](LineSearcherConfig& c) { c.passthru = true; }, LiteralMatcher::of({"a\nb"}), {},
       {"begin", "context Passthru - @0 x\\n", "matched - @2 a\\nb\\n", "context Passthru - @6 y", "finish 7 -"}},
      {"passthru, a stop at the last match: finish follows, the match's lines never come again",
       "x\na\ny\n", [](LineSearcherConfig& c) { c.passthru = true; }, LiteralMatcher::of({"a"}), {{2, Answer::Stop}},
       {"begin", "context Passthru - @0 x\\n", "matched - @2 a\\n", "finish 6 -"}},
      {"after-context, a stop at the last match: no context after it",
       "a\nx\na\ny\n", [](LineSearcherConfig& c) { c.after_context = 2; }, LiteralMatcher::of({"a"}),
       {{3, Answer::Stop}},
       {"begin", "matched - @0 a\\n", "context After - @2 x\\n", "matched - @4 a\\n", "finish 8 -"}},
      {"a stop at an earlier match: nothing more",
       "a\nx\na\n", [](LineSearcherConfig& c) { c.passthru = true; }, LiteralMatcher::of({"a"}), {{1, Answer::Stop}},
       {"begin", "matched - @0 a\\n", "finish 5 -"}},
      {"begin answering stop: finish follows, nothing is searched",
       "a\n", no_settings, LiteralMatcher::of({"a"}), {{0, Answer::Stop}}, {"begin", "finish 0 -"}},
      {"an error from a context line is the result, no finish",
       "x\na\n", [](LineSearcherConfig& c) { c.before_context = 1; }, LiteralMatcher::of({"a"}), {{1, Answer::Error}},
       {"begin", "context Before - @0 x\\n"}, "scripted error at call 1"},
      {"CRLF: lines end at the newline",
       "a\r\nb\r\nc\r\n", [](LineSearcherConfig& c) { c.line_term = LineTerminator::crlf(); c.line_number = true; },
       LiteralMatcher::of({"b\r\nc"}), {}, {"begin", "matched 2 @3 b\\r\\nc\\r\\n", "finish 9 -"}},
      {"NUL-terminated records",
       std::string("a\0b\0c\0", 6), [](LineSearcherConfig& c) { c.line_term = LineTerminator::byte(0); },
       LiteralMatcher::of({std::string("a\0b", 3)}), {}, {"begin", "matched - @0 a\\0b\\0", "finish 6 -"}},
      {"a matcher error becomes the search's error",
       "a\n", no_settings, LiteralMatcher::of({"a"}).fail_with("matcher broke"), {}, {"begin"}, "matcher broke"},
      {"an empty haystack: begin and finish",
       "", no_settings, LiteralMatcher::of({""}), {}, {"begin", "finish 0 -"}},
  };
  for (const Case& c : cases) {
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      // The seed varies the sizes of the reader's short reads, so the reader gets three runs. A
      // slice has no such variation and needs one.
      for (std::uint64_t seed = 1; seed <= (driver == Driver::Reader ? 3u : 1u); ++seed) {
        // Searcher and sink are made anew for each run, so neither a buffer nor a scripted answer
        // carries over from the run before.
        LineSearcher searcher = searcher_with(c.configure);
        RecordingSink sink;
        for (const auto& [call, answer] : c.script) sink.answer_at(call, answer);
        const Outcome got = search_through(searcher, c.matcher, c.haystack, driver, sink, seed);
        // The calls are compared for failing rows as well. Such a row lists what was handed over
        // before the error and has no finish entry.
        EXPECT_EQ(joined(got.calls), joined(c.expected)) << c.name << " (" << driver_name(driver) << ")";
        EXPECT_EQ(got.error, c.error) << c.name << " (" << driver_name(driver) << ")";
      }
    }
  }
}

// An empty match after the final terminator is never handed over, but the
// context before it is, as before any match; the context after earlier
// matches still follows.
TEST(MultiLineSearch, AnEmptyMatchAtTheEndHandsOverOnlyItsContext) {
  struct EndCase {
    const char* name;
    std::string haystack;
    std::function<void(LineSearcherConfig&)> configure;
    // With an empty list, the empty match at the haystack's end is the only match there is.
    std::vector<std::string> literals;
    std::vector<std::string> expected;
  };
  // In "a\nb\n" the empty match sits at byte 4, where no line begins, so only the line before it
  // can be handed over. In "a\nb" it sits at byte 3, inside the range of the last line, and widens
  // to bytes 2 to 3. A break appears only where lines are skipped: before-context 1 leaves out b
  // and c, while after-context 2 covers them, so d at byte 6 follows on directly.
  const std::vector<EndCase> cases = {
      {"before-context of a match never handed over",
       "a\nb\n", [](LineSearcherConfig& c) { c.before_context = 1; }, {}, {"begin", "context Before - @2 b\\n", "finish 4 -"}},
      {"before-context of a match never handed over, after an earlier match",
       "a\nb\nc\nd\n", [](LineSearcherConfig& c) { c.before_context = 1; }, {"a"},
       {"begin", "matched - @0 a\\n", "break", "context Before - @6 d\\n", "finish 8 -"}},
      {"after-context of an earlier match, then the before-context of the empty match",
       "a\nb\nc\nd\n", [](LineSearcherConfig& c) { c.after_context = 2; c.before_context = 1; }, {"a"},
       {"begin", "matched - @0 a\\n", "context After - @2 b\\n", "context After - @4 c\\n",
        "context Before - @6 d\\n", "finish 8 -"}},
      {"after-context of an earlier match runs to the end",
       "a\nb\nc\nd\n", [](LineSearcherConfig& c) { c.after_context = 3; }, {"a"},
       {"begin", "matched - @0 a\\n", "context After - @2 b\\n", "context After - @4 c\\n",
        "context After - @6 d\\n", "finish 8 -"}},
      {"passthru: every line after the last match as passthru",
       "a\nb\nc\n", [](LineSearcherConfig& c) { c.passthru = true; }, {"a"},
       {"begin", "matched - @0 a\\n", "context Passthru - @2 b\\n", "context Passthru - @4 c\\n", "finish 6 -"}},
      {"without a final terminator the empty match widens to the last line",
       "a\nb", [](LineSearcherConfig& c) { c.before_context = 1; }, {},
       {"begin", "context Before - @0 a\\n", "matched - @2 b", "finish 3 -"}},
      {"inverted: every line is outside the matches",
       "a\nb\n", [](LineSearcherConfig& c) { c.invert_match = true; }, {},
       {"begin", "matched - @0 a\\n", "matched - @2 b\\n", "finish 4 -"}},
  };
  for (const EndCase& c : cases) {
    const EndOfTextMatcher matcher{LiteralMatcher::of(c.literals)};
    // One searcher serves both drivers in turn, so the reader's run also shows that the slice
    // search left nothing behind in it.
    LineSearcher searcher = searcher_with(c.configure);
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      const Outcome got = search_through(searcher, matcher, c.haystack, driver, RecordingSink());
      EXPECT_EQ(joined(got.calls), joined(c.expected)) << c.name << " (" << driver_name(driver) << ")";
      EXPECT_EQ(got.error, "") << c.name;
    }
  }
}

// Under CRLF lines end only after LF, so a final lone CR ends the input and
// the spot after it lies past the last line, in multi-line search and line
// by line: a matcher that also matches the empty text end finds nothing
// there, while the same spot after a line's own text counts.
TEST(MultiLineSearch, AFinalLoneCrEndsTheInputUnderCrlf) {
  struct CrCase {
    const char* name;
    std::function<void(LineSearcherConfig&)> configure;
    std::vector<std::string> expected;
  };
  const std::vector<CrCase> cases = {
      {"multi-line: no line after the CR", no_settings, {"begin", "finish 5 -"}},
      {"multi-line: only the context before it", [](LineSearcherConfig& c) { c.before_context = 1; },
       {"begin", "context Before - @3 b\\r", "finish 5 -"}},
      {"multi-line, inverted: every line", [](LineSearcherConfig& c) { c.invert_match = true; },
       {"begin", "matched - @0 a\\r\\n", "matched - @3 b\\r", "finish 5 -"}},
      {"line by line: the CRLF line only", [](LineSearcherConfig& c) { c.multi_line = false; },
       {"begin", "matched - @0 a\\r\\n", "finish 5 -"}},
      {"line by line, inverted: the last line", [](LineSearcherConfig& c) { c.multi_line = false; c.invert_match = true; },
       {"begin", "matched - @3 b\\r", "finish 5 -"}},
  };
  const EndOfTextMatcher matcher{LiteralMatcher::of({})};
  for (const CrCase& c : cases) {
    // The terminator is set first and the row's own settings after it, on top of the multi-line
    // default. The lambda may hold `c` by reference because searcher_with calls it before it
    // returns.
    LineSearcher searcher = searcher_with([&](LineSearcherConfig& config) {
      config.line_term = LineTerminator::crlf();
      c.configure(config);
    });
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      const Outcome got = search_through(searcher, matcher, "a\r\nb\r", driver, RecordingSink());
      EXPECT_EQ(joined(got.calls), joined(c.expected)) << c.name << " (" << driver_name(driver) << ")";
      EXPECT_EQ(got.error, "") << c.name;
    }
  }
}

// Every call position answering stop or an error: a stop is followed by
// finish and nothing else (so no line is handed over twice); an error ends
// everything.
TEST(MultiLineSearch, EveryAnswerAtEveryCall) {
  const std::string haystack = "a\n1\n2\na\nb\n3\n4\n5\n6\na\nz";
  const std::vector<std::function<void(LineSearcherConfig&)>> settings = {
      no_settings,
      [](LineSearcherConfig& c) { c.before_context = 1; c.after_context = 1; c.line_number = true; },
      [](LineSearcherConfig& c) { c.invert_match = true; c.after_context = 2; },
      [](LineSearcherConfig& c) { c.passthru = true; },
      [](LineSearcherConfig& c) { c.after_context = 3; },
  };
  const LiteralMatcher matcher = LiteralMatcher::of({"a\nb", "a"});
  std::vector<LineSearcher> searchers;
  for (const auto& configure : settings) searchers.push_back(searcher_with(configure));
  testing::expect_every_answer_through_both_drivers(searchers, matcher, haystack);
}

// Binary bytes: the first 64 KiB are checked up front; beyond them only the
// ranges handed over are, as in the slice search.
TEST(MultiLineSearch, BinaryDataInsideAndBeyondTheFirst64KiB) {
  const auto quit = [](LineSearcherConfig& c) { c.binary = BinaryPolicy::quit(0); };
  const auto convert = [](LineSearcherConfig& c) { c.binary = BinaryPolicy::convert(0); };
  const LiteralMatcher matcher = LiteralMatcher::of({"a\nb"});
  // The explicit length of 12 keeps the NUL at byte 5, since a string built from the bare literal
  // would end there. The matches start at bytes 0 and 8, one on each side of it.
  const std::string early = std::string("a\nb\nx\0y\na\nb\n", 12);
  // Four bytes and 7168 lines of ten bytes make 71684, which puts everything appended below past
  // the 65536 bytes that are checked up front.
  std::string late = "a\nb\n";
  while (late.size() < 70 * 1024) late += "xxxxxxxxx\n";
  // The offset of the NUL in the line x, 71685. No match touches that line, so its NUL is found
  // only when the line is handed over as context.
  const std::size_t unseen = late.size() + 1;
  late += std::string("x\0\na\n", 5);
  // The next piece starts at 71689 with b and a NUL at 71690. The a at the end of the piece before
  // it begins the match, hence the offset held - 2, or 71687, in the expected calls.
  const std::size_t held = late.size();
  late += std::string("b\0\nz\n", 5);
  struct BinaryCase {
    const char* name;
    // A reference, so the long haystack is not copied for each row. `early` and `late` must
    // outlive the table.
    const std::string& haystack;
    std::function<void(LineSearcherConfig&)> configure;
    std::vector<std::string> expected;
  };
  const std::string u = std::to_string(unseen);
  const std::string h = std::to_string(held + 1);
  // Only the first binary byte found is reported, and finish repeats its offset as the bytes
  // searched. In the last row the context line comes before the match, so its NUL at `unseen` is
  // the one reported, and the NUL in the match brings no second call.
  const std::vector<BinaryCase> cases = {
      {"Quit, a byte in the first 64 KiB: nothing handed over, 0 bytes searched", early, quit,
       {"begin", "binary 5", "finish 0 5"}},
      {"Convert, a byte in the first 64 KiB: the lines as they are, the byte's offset as bytes searched", early,
       convert, {"begin", "binary 5", "matched - @0 a\\nb\\n", "matched - @8 a\\nb\\n", "finish 5 5"}},
      {"Quit beyond 64 KiB: a byte in a line never handed over is not seen; one in a match stops it", late, quit,
       {"begin", "matched - @0 a\\nb\\n", "binary " + h, "finish " + h + " " + h}},
      {"Convert beyond 64 KiB: the first byte in a range handed over is reported", late, convert,
       {"begin", "matched - @0 a\\nb\\n", "binary " + h, "matched - @" + std::to_string(held - 2) + " a\\nb\\0\\n",
        "finish " + h + " " + h}},
      {"Convert beyond 64 KiB, the byte in a context line", late,
       [](LineSearcherConfig& c) { c.binary = BinaryPolicy::convert(0); c.before_context = 1; },
       {"begin", "matched - @0 a\\nb\\n", "break", "binary " + u, "context Before - @" + std::to_string(unseen - 1) +
        " x\\0\\n", "matched - @" + std::to_string(held - 2) + " a\\nb\\0\\n", "finish " + u + " " + u}},
  };
  for (const BinaryCase& c : cases) {
    LineSearcher searcher = searcher_with(c.configure);
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      const Outcome got = search_through(searcher, matcher, c.haystack, driver, RecordingSink(), 1, 0);
      EXPECT_EQ(joined(got.calls), joined(c.expected)) << c.name << " (" << driver_name(driver) << ")";
      // The reference is held to the same handwritten calls. The random test below trusts it
      // beyond 64 KiB only as far as these rows check it, since its own haystacks are under 40
      // bytes.
      EXPECT_EQ(got.calls, testing::reference_multi_line_search(searcher, matcher, c.haystack))
          << c.name << ": the reference disagrees";
    }
  }
}

// Random haystacks and literal sets, with context, inversion, passthru, line
// numbers and binary policies: the slice search, the whole read of a reader
// and of a file by path (read and mapped) all give the reference's calls.
TEST(MultiLineSearch, AgreesWithTheReference) {
  // The fixed seed makes a failing round come back on each run of the same build. A new rng() call
  // anywhere in the loop shifts the rounds after it.
  std::mt19937_64 rng(25);
  for (int round = 0; round < 400; ++round) {
    std::string haystack;
    const std::size_t length = rng() % 40;
    // Half of the four usual choices are newlines, so lines are short and matches often touch or
    // span them. The fifth choice, NUL, is open in every third round only, so the other rounds run
    // the binary policies on text without binary data.
    for (std::size_t i = 0; i < length; ++i) haystack += "ab\n\n\0"[rng() % (round % 3 == 0 ? 5 : 4)];
    std::vector<LiteralAlternative> alternatives;
    for (std::size_t n = 1 + rng() % 3; n > 0; --n) {
      std::string literal;
      // Lengths run from 0 to 3, so the empty literal, which matches everywhere, comes up as well.
      for (std::size_t j = rng() % 4; j > 0; --j) literal += "ab\n"[rng() % 3];
      alternatives.push_back({literal, rng() % 4 == 0, ""});
    }
    const LiteralMatcher matcher(alternatives);
    LineSearcherConfig config;
    config.line_term = LineTerminator::byte('\n');
    config.multi_line = true;
    config.before_context = rng() % 3;
    config.after_context = rng() % 3;
    config.invert_match = rng() % 4 == 0;
    config.passthru = rng() % 5 == 0;
    config.line_number = rng() % 2 == 0;
    // The cast needs BinaryKind to have its enumerators at 0, 1 and 2. A new kind would not be
    // drawn here until the modulus grows.
    const BinaryKind kind = static_cast<BinaryKind>(rng() % 3);
    config.binary = BinaryPolicy{kind, 0};
    // Matters for the run by path, where a file is either mapped or read.
    config.mmap = rng() % 2 ? MmapPolicy::Auto : MmapPolicy::Never;
    LineSearcher searcher = LineSearcherBuilder(config).build();
    const std::vector<std::string> expected = testing::reference_multi_line_search(searcher, matcher, haystack);
    // Collects the haystack, the literals and the main settings, so that a failure can be turned
    // into a table row by hand. Line numbers and the map policy are not in it.
    std::string where = "over \"" + testing::escape_bytes(haystack) + "\" literals";
    for (const LiteralAlternative& alternative : alternatives) {
      where += std::string(" ") + (alternative.at_line_start ? "^" : "") + "\"" +
               testing::escape_bytes(alternative.literal) + "\"";
    }
    where += " before " + std::to_string(config.before_context) + " after " + std::to_string(config.after_context) +
             " invert " + std::to_string(config.invert_match) + " passthru " + std::to_string(config.passthru) +
             " binary " + std::to_string(static_cast<int>(kind));
    for (const Driver driver : {Driver::Slice, Driver::Reader}) {
      const Outcome got = search_through(searcher, matcher, haystack, driver, RecordingSink(), rng(), 1 + rng() % 6);
      // ASSERT ends the test at the first mismatch, so the output holds one failing input and not
      // hundreds.
      ASSERT_EQ(joined(got.calls), joined(expected)) << driver_name(driver) << " " << where;
    }
    // Writes a temporary file, so it runs in one round of eight, 50 in all. Eight and three share
    // no factor, so rounds with and without NUL both get here.
    if (round % 8 == 0) {
      const TempFile file("zk_multi_line_test_", haystack);
      const Outcome got = testing::search_path_through(searcher, matcher, file.path());
      ASSERT_EQ(joined(got.calls), joined(expected)) << "by path " << where;
    }
  }
}

TEST(MultiLineSearchDeathTest, AMergeBeforeThePendingRangeAborts) {
  // A matcher that breaks its contract: after a match on the third line it
  // answers one on the first line.
  class Backwards : public EndOfTextMatcher {
   public:
    Backwards() : EndOfTextMatcher(LiteralMatcher::of({})) {}
    // Hides the base's find_at and does not override it, as that one is not virtual. The search
    // sees it because it is handed the static type Backwards. The inherited methods still call the
    // base's version.
    platform::Result<std::optional<MatchRange>, TestMatchError> find_at(std::string_view, std::size_t at) const {
      return std::optional<MatchRange>(at == 0 ? MatchRange(7, 8) : MatchRange(0, 1));
    }
  };
  const Backwards matcher;
  LineSearcher searcher = searcher_with(no_settings);
  // The lines of "ab\ncd\nef\n" are bytes 0 to 3, 3 to 6 and 6 to 9. The first answer, 7 to 8,
  // widens to 6 to 9 and waits as the pending range. The second, 0 to 1, widens to 0 to 3. The
  // merge needs the pending start to be no greater than the new end, and 6 against 3 gives the
  // message. EXPECT_DEATH runs this in a child process, so the abort does not end the test
  // program.
  EXPECT_DEATH(
      {
        RecordingSink sink;
        static_cast<void>(searcher.search_slice(matcher, "ab\ncd\nef\n", sink));
      },
      "6 is not <= 3");
}

// ---------------------------------------------------------------- whole reads

// Reads `data` in pieces, failing some reads with an interruption first.
class InterruptedReader {
 public:
  // Pieces of at most 7 bytes with a fixed seed of 3. The reader keeps a view, so the text must
  // outlive it.
  explicit InterruptedReader(std::string_view data) : inner_(data, 7, 3) {}
  platform::Result<std::size_t, platform::IoError> read(std::span<char> buffer) {
    // Calls 1, 4, 7 and so on fail before inner_ is touched, so an interruption loses no bytes and
    // a retry goes on where the last good read ended. The very first read is among them.
    if (++calls_ % 3 == 1) {
      return platform::make_err(platform::IoError::with_message(platform::IoErrorKind::Interrupted, "interrupted"));
    }
    return inner_.read(buffer);
  }

 private:
  ChunkedReader inner_;
  std::size_t calls_ = 0;
};

TEST(WholeRead, LimitsRetriesAndErrors) {
  const std::string hundred(100, 'x');
  // An input fits only when it is shorter than the limit: with 100, 99 bytes pass and 100 fail. A
  // limit of 0 fails even for empty input, while a limit of 1 lets empty input through.
  struct LimitCase {
    std::uint64_t limit;
    std::size_t input;
    std::string error;
  };
  const std::vector<LimitCase> cases = {
      {100, 99, ""},
      {100, 100, "configured allocation limit (100) exceeded"},
      {100, 0, ""},
      {1, 0, ""},
      {1, 1, "configured allocation limit (1) exceeded"},
      {0, 0, "configured allocation limit (0) exceeded"},
      // Growth from 64 KiB by doubling, capped at the limit.
      {200000, 199999, ""},
      {200000, 200000, "configured allocation limit (200000) exceeded"},
      {131072, 131071, ""},
      {131072, 131072, "configured allocation limit (131072) exceeded"},
  };
  for (const LimitCase& c : cases) {
    std::string input(c.input, 'y');
    // Newlines at bytes 0, 97, 194 and so on break up the run of y, so that a piece put in the
    // wrong place can show in the comparison.
    for (std::size_t i = 0; i < input.size(); i += 97) input[i] = '\n';
    for (const std::size_t max_read : {std::size_t{0}, std::size_t{1000}}) {
      ChunkedReader reader(input, max_read, c.input);
      // Old content on purpose: the comparison with the input passes only if the read replaces
      // what the string held and does not append to it.
      std::string out = "left over";
      platform::Result<void, platform::IoError> read = read_to_end_bounded(reader, c.limit, out);
      const std::string where = "limit " + std::to_string(c.limit) + ", input " + std::to_string(c.input);
      EXPECT_EQ(read.ok() ? "" : read.error().display(), c.error) << where;
      // After an error the content of `out` is left open, so it is compared for successful reads
      // only.
      if (c.error.empty()) {
        EXPECT_EQ(out, input) << where;
      }
    }
  }
  std::string input;
  // This makes 28890 bytes. At 7 bytes a read that takes more than 4000 good reads, with an
  // interruption before every second one, so the retry is tested all through the input and not
  // just at its start.
  for (int i = 0; i < 3000; ++i) input += "line " + std::to_string(i) + "\n";
  {
    InterruptedReader reader(input);
    std::string out;
    ASSERT_TRUE(read_to_end(reader, out).ok()) << "interrupted reads are retried";
    EXPECT_EQ(out, input);
  }
  {
    InterruptedReader reader(input);
    std::string out;
    // The limit of 1 MiB is far above the input, so that only the interruptions are tested here.
    ASSERT_TRUE(read_to_end_bounded(reader, 1 << 20, out).ok()) << "interrupted reads are retried";
    EXPECT_EQ(out, input);
  }
  {
    // Any kind of error other than an interruption must end the read and keep its text. The
    // bounded read below gets a limit of 100, well above the three bytes of "abc", so the limit
    // cannot be the error that comes back.
    platform::testing::FailingReader reader("abc", platform::IoError::other("disk on fire"));
    std::string out;
    platform::Result<void, platform::IoError> read = read_to_end(reader, out);
    EXPECT_EQ(read.ok() ? "" : read.error().display(), "disk on fire");
    platform::testing::FailingReader bounded("abc", platform::IoError::other("disk on fire"));
    read = read_to_end_bounded(bounded, 100, out);
    EXPECT_EQ(read.ok() ? "" : read.error().display(), "disk on fire");
  }
}

TEST(WholeRead, LimitsThroughTheDrivers) {
  const LiteralMatcher matcher = LiteralMatcher::of({"x\ny"});
  // 97 x and "\ny" make 99 bytes, the longest input a limit of 100 admits. The newline added below
  // makes 100, the shortest it refuses. The match "x\ny" is in both, so the outcomes differ by
  // length alone.
  std::string ninety_nine(97, 'x');
  ninety_nine += "\ny";
  const std::string hundred = ninety_nine + "\n";
  for (const MmapPolicy policy : {MmapPolicy::Never, MmapPolicy::Auto}) {
    LineSearcher searcher = searcher_with([&](LineSearcherConfig& c) {
      c.heap_limit = 100;
      c.mmap = policy;
    });
    // A mapped file is searched in place: no limit applies to it.
    const TempFile small("zk_multi_line_test_", ninety_nine);
    const TempFile large("zk_multi_line_test_", hundred);
    Outcome got = testing::search_path_through(searcher, matcher, small.path());
    EXPECT_EQ(got.error, "");
    // begin, one matched call and finish: the match touches both lines, so they come as one range.
    EXPECT_EQ(got.calls.size(), 3u) << joined(got.calls);
    got = testing::search_path_through(searcher, matcher, large.path());
    // The same file fails when it is read into the buffer and passes when it is mapped.
    EXPECT_EQ(got.error, policy == MmapPolicy::Never ? "configured allocation limit (100) exceeded" : "");
    // A reader has no file to map, so the limit holds under both policies. It is hit while the
    // input is still being read, before begin, which is why the sink has no calls.
    got = search_through(searcher, matcher, hundred, Driver::Reader, RecordingSink());
    EXPECT_EQ(got.error, "configured allocation limit (100) exceeded") << "reader";
    EXPECT_TRUE(got.calls.empty());
  }
  // A zero limit: the reader search's configuration check, unless maps are
  // allowed, in which case the whole read fails at once.
  LineSearcher zero = searcher_with([](LineSearcherConfig& c) { c.heap_limit = 0; });
  EXPECT_EQ(search_through(zero, matcher, "x\ny\n", Driver::Reader, RecordingSink()).error,
            "grep config error: no available searchers");
  // Allowing maps gets past the configuration check even though a reader cannot be mapped, so the
  // error now comes from the whole read and has other words.
  LineSearcher zero_mapped = searcher_with([](LineSearcherConfig& c) {
    c.heap_limit = 0;
    c.mmap = MmapPolicy::Auto;
  });
  EXPECT_EQ(search_through(zero_mapped, matcher, "x\ny\n", Driver::Reader, RecordingSink()).error,
            "configured allocation limit (0) exceeded");
}

TEST(WholeRead, AFileIsReadIntoRoomReservedForItsLength) {
  std::string text;
  while (text.size() < 1'000'000) text += "some line of text\n";
  // 55556 lines of 18 bytes and these 12 bytes make 1000020, so the capacity expected below is
  // 1000021. Growth by doubling from 64 KiB would pass through 1048576 instead, which tells the
  // two apart.
  text += "needle\nhere\n";
  const TempFile file("zk_multi_line_test_", text);
  LineSearcher searcher = searcher_with(no_settings);
  platform::File opened = platform::File::open_read_only(file.path()).value();
  // Called directly and not through a search, so that the buffer can be looked at right after the
  // fill.
  ASSERT_TRUE(searcher.fill_multi_line_buffer_from_file(opened).ok());
  EXPECT_EQ(searcher.multi_line_buffer(), text);
  EXPECT_EQ(searcher.multi_line_buffer().capacity(), text.size() + 1)
      << "the reservation of length + 1 held the whole file: the buffer never grew";
  // The buffer keeps its size for the next input.
  const TempFile small("zk_multi_line_test_", "needle\nhere\n");
  // The 12 bytes go into the buffer that still has room for the large file. The calls show that
  // none of the old text is searched: finish reports 12 bytes.
  const Outcome got = testing::search_path_through(searcher, LiteralMatcher::of({"needle\nhere"}), small.path());
  EXPECT_EQ(joined(got.calls), joined({"begin", "matched - @0 needle\\nhere\\n", "finish 12 -"}));
  EXPECT_EQ(searcher.multi_line_buffer().capacity(), text.size() + 1);
}

TEST(WholeRead, Utf16IsReadThroughTheTranscoder) {
  // "a\nb\nc\n" in UTF-16LE with a byte-order mark.
  const std::string utf16("\xff\xfe" "a\0\n\0b\0\n\0c\0\n\0", 14);
  const TempFile file("zk_multi_line_test_", utf16);
  const LiteralMatcher matcher = LiteralMatcher::of({"a\nb"});
  // Offsets and the byte count refer to the transcoded text, which has 6 bytes, and not to the 14
  // bytes of the file.
  const std::vector<std::string> expected = {"begin", "matched 1 @0 a\\nb\\n", "finish 6 -"};
  for (const MmapPolicy policy : {MmapPolicy::Never, MmapPolicy::Auto}) {
    // A limit of 7 admits the 6 transcoded bytes but would refuse the 14 raw ones, so the runs
    // with it pass only if the limit is applied after transcoding. The calls must be the same with
    // maps allowed or not.
    for (const std::optional<std::uint64_t> limit : {std::optional<std::uint64_t>{}, std::optional<std::uint64_t>(7)}) {
      LineSearcher searcher = searcher_with([&](LineSearcherConfig& c) {
        c.mmap = policy;
        c.heap_limit = limit;
        c.line_number = true;
      });
      const Outcome got = testing::search_path_through(searcher, matcher, file.path());
      EXPECT_EQ(joined(got.calls), joined(expected)) << "mmap " << (policy == MmapPolicy::Auto) << " limit "
                                                     << limit.value_or(0);
      EXPECT_EQ(got.error, "");
    }
  }
}

}  // namespace
}  // namespace zk::searcher
