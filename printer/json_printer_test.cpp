// The JSON Lines printer: the example "match" message byte for byte, the
// edge cases as a table of whole outputs, the submatch rules (empty matches,
// the cut at the event's end, inverted matching), base64 test vectors, the
// UTF-8 test against the decoder, write errors, and random files (invalid
// UTF-8, control bytes, CRLF, multi-line events, inversion, context) whose
// every message Python's json module reads back and re-serialises to the
// same bytes, and holds against the file's own bytes.
#include "printer/json_printer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "matcher/testing/byte_run_matcher.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/descriptor.h"
#include "printer/base64.h"
#include "printer/print_buffer.h"
#include "printer/stdout_stream.h"
#include "printer/testing/json_check.h"
#include "printer/testing/sink_events.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::printer {
namespace {

using matcher::LineTerminator;
using matcher::testing::ByteRunMatcher;
using matcher::testing::LiteralMatcher;
using searcher::BinaryPolicy;
using searcher::LineSearcherConfig;
using testing::drive_lines;
using testing::make_searcher;
using testing::shown;
using testing::TestContextKind;
using testing::TestContextLines;
using testing::TestFinish;
using testing::TestMatchedLines;

// The output with every "elapsed" object removed, so outputs compare exactly.
std::string without_elapsed(std::string_view text) {
  static constexpr std::string_view kKey = "\"elapsed\":{";
  std::string out(text);
  // The search resumes at the same position after an erase, because the text behind the removed
  // object has moved down to it. For example, {"elapsed":{...},"searches":1 becomes {"searches":1,
  // so the outputs read as if the key had never been written.
  for (std::size_t at = out.find(kKey); at != std::string::npos; at = out.find(kKey, at)) {
    // The end is the first closing brace followed by a comma, which works because the object holds
    // no nested object and is not the last member of its parent.
    const std::size_t close = out.find("},", at);
    // Leaving the loop is needed here: nothing has been erased, so the next find would return the
    // same position forever.
    if (close == std::string::npos) break;
    out.erase(at, close + 2 - at);
  }
  return out;
}

// Whether `text` holds an "elapsed" object in its JSON form: whole
// seconds, nanoseconds and the seconds with six decimals and an "s".
bool has_elapsed_object(std::string_view text) {
  // Only the first such object in the text is looked at; the key, the opening brace and the name
  // of the seconds must follow one another without spaces.
  const std::size_t at = text.find("\"elapsed\":{\"secs\":");
  if (at == std::string_view::npos) return false;
  std::size_t i = at + std::string_view("\"elapsed\":{\"secs\":").size();
  // Moves i over a run of decimal digits and returns how many there were, so the caller can ask
  // for at least one or for an exact count.
  const auto digits = [&]() {
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    return i - start;
  };
  // Moves i only when the piece matches. Both helpers advance over bytes that exist, so i never
  // passes the end of the text and substr cannot throw.
  const auto literal = [&](std::string_view piece) {
    if (text.substr(i, piece.size()) != piece) return false;
    i += piece.size();
    return true;
  };
  // The order of the operands is the grammar: each call continues where the previous one left i,
  // and && stops at the first mismatch. The fraction needs exactly six digits, so 0.000012s passes
  // and 0.12s does not.
  return digits() > 0 && literal(",\"nanos\":") && digits() > 0 && literal(",\"human\":\"") && digits() > 0 &&
         literal(".") && digits() == 6 && literal("s\"}");
}

// Everything printed for `contents` at `path` (none when absent) through a
// printer from `builder` over a plain buffer.
template <typename Matcher>
std::string json_of(const JsonPrinterBuilder& builder, const LineSearcherConfig& config, const Matcher& matcher,
                    std::optional<std::string_view> path, std::string_view contents) {
  const auto searcher = make_searcher(config);
  auto printer = builder.build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, path);
  const auto error = drive_lines(searcher, matcher, contents, sink);
  // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be used
  // in a function that returns a string.
  EXPECT_FALSE(error.has_value()) << error->display();
  // The text is copied into a string because the printer that holds it is local and is gone once
  // the function returns.
  return std::string(printer.writer().inner().text());
}

// Settings with line numbers on and, on request, lines of context after a match; the other
// settings keep their defaults.
LineSearcherConfig numbered(std::uint64_t after = 0) {
  LineSearcherConfig config;
  config.line_number = true;
  config.after_context = after;
  return config;
}

TEST(JsonPrinter, ExampleMatchMessageByteForByte) {
  // The lines take 11, 9 and 8 bytes, so the third starts at offset 20 and the whole is 28 bytes
  // long. Within that line "bar" spans 4 to 7, and submatch positions count from the line's start,
  // not the file's.
  const std::string contents = "0123456789\nabcdefgh\nfoo bar\n";
  const std::string out =
      json_of(JsonPrinterBuilder(), numbered(), LiteralMatcher::of({"bar"}), "a.txt", contents);
  const std::string begin = "{\"type\":\"begin\",\"data\":{\"path\":{\"text\":\"a.txt\"}}}\n";
  const std::string match =
      "{\"type\":\"match\",\"data\":{\"path\":{\"text\":\"a.txt\"},\"lines\":{\"text\":\"foo bar\\n\"},"
      "\"line_number\":3,\"absolute_offset\":20,\"submatches\":[{\"match\":{\"text\":\"bar\"},\"start\":4,"
      "\"end\":7}]}}\n";
  // The printed byte count covers the begin and match messages but not the end message that
  // carries it, so it is computed from the two expected strings.
  const std::string end = "{\"type\":\"end\",\"data\":{\"path\":{\"text\":\"a.txt\"},\"binary_offset\":null,"
                          "\"stats\":{\"searches\":1,\"searches_with_match\":1,\"bytes_searched\":28,"
                          "\"bytes_printed\":" +
                          std::to_string(begin.size() + match.size()) +
                          ",\"matched_lines\":1,\"matches\":1}}}\n";
  EXPECT_EQ(without_elapsed(out), begin + match + end) << "got " << shown(out);
  EXPECT_TRUE(has_elapsed_object(out)) << "no elapsed object in " << shown(out);
}

// Each row goes through json_of and is compared up to the opening brace of the end message's
// statistics, whose values other tests check. The small builders below take path, lines and match
// as finished JSON, so a row can pass a text object, a bytes object or null.
TEST(JsonPrinter, EdgeCasesAsWholeOutputs) {
  const auto begin = [](std::string path) { return "{\"type\":\"begin\",\"data\":{\"path\":" + path + "}}\n"; };
  const auto event = [](std::string type, std::string path, std::string lines, std::string line_number,
                        std::string offset, std::string submatches) {
    return "{\"type\":\"" + type + "\",\"data\":{\"path\":" + path + ",\"lines\":" + lines +
           ",\"line_number\":" + line_number + ",\"absolute_offset\":" + offset + ",\"submatches\":[" +
           submatches + "]}}\n";
  };
  // Stops right after the brace that opens the statistics, which makes the expected string a
  // prefix that does not depend on counts or times.
  const auto end_prefix = [](std::string path, std::string binary) {
    return "{\"type\":\"end\",\"data\":{\"path\":" + path + ",\"binary_offset\":" + binary + ",\"stats\":{";
  };
  const std::string p = "{\"text\":\"p\"}";
  const auto sub = [](std::string match, int start, int end) {
    return "{\"match\":" + match + ",\"start\":" + std::to_string(start) + ",\"end\":" + std::to_string(end) + "}";
  };
  const std::string foo = "{\"text\":\"foo\"}";

  struct Row {
    const char* name;
    JsonPrinterBuilder builder;
    LineSearcherConfig config;
    std::vector<std::string> literals;
    std::optional<std::string> path;
    std::string contents;
    // The output up to the end message's statistics; empty for no output.
    std::string expected;
    std::string binary_offset = "null";
  };
  LineSearcherConfig crlf = numbered();
  crlf.line_term = LineTerminator::crlf();
  LineSearcherConfig quit = numbered();
  quit.binary = BinaryPolicy::quit(0);
  LineSearcherConfig unnumbered;
  std::vector<Row> rows;
  rows.push_back({"no match, no message", JsonPrinterBuilder(), numbered(), {"foo"}, "p", "a\nb\n", ""});
  // The limit is already reached before the first line, so even a file that holds a match gives an
  // empty output, without begin or end.
  rows.push_back({"max count 0, no message", JsonPrinterBuilder().set_max_count(0), numbered(), {"foo"}, "p",
                  "foo\n", ""});
  rows.push_back({"max count 1 with two after-context lines: the second match is one of them",
                  JsonPrinterBuilder().set_max_count(1), numbered(2), {"foo"}, "p", "foo\nfoo\nx\ny\n",
                  begin(p) + event("match", p, "{\"text\":\"foo\\n\"}", "1", "0", sub(foo, 0, 3)) +
                      event("match", p, "{\"text\":\"foo\\n\"}", "2", "4", sub(foo, 0, 3)) +
                      event("context", p, "{\"text\":\"x\\n\"}", "3", "8", "")});
  // Text or bytes is decided for each value separately. Positions count the raw bytes, not the
  // base64 characters: 0xff and the space come first, so "foo" spans 2 to 5.
  rows.push_back({"a line that is not UTF-8 as bytes, its UTF-8 match as text", JsonPrinterBuilder(), numbered(),
                  {"foo"}, "p", "\xff foo\n",
                  begin(p) + event("match", p, "{\"bytes\":\"/yBmb28K\"}", "1", "0", sub(foo, 2, 5))});
  rows.push_back({"control bytes, quotes and backslashes escaped", JsonPrinterBuilder(), numbered(), {"\""}, "p",
                  "\x01\t\"\\\x7f\n",
                  begin(p) + event("match", p, "{\"text\":\"\\u0001\\t\\\"\\\\\x7f\\n\"}", "1", "0",
                                   sub("{\"text\":\"\\\"\"}", 2, 3))});
  // The line is still a match event, but its submatch list is empty because the only "\r" belongs
  // to the terminator.
  rows.push_back({"CRLF: the carriage return is in lines, never in a match", JsonPrinterBuilder(), crlf, {"\r"}, "p",
                  "a\r\n", begin(p) + event("match", p, "{\"text\":\"a\\r\\n\"}", "1", "0", "")});
  // The NUL stands after "foo\n" and "x\n", at offset 6, and the end message reports that offset.
  rows.push_back({"binary quit after a match", JsonPrinterBuilder(), quit, {"foo"}, "p", "foo\nx\n\0foo\n",
                  begin(p) + event("match", p, "{\"text\":\"foo\\n\"}", "1", "0", sub(foo, 0, 3)), "6"});
  // A string built from a plain literal ends at its first NUL, so the contents are set again with
  // an explicit length: 4 + 2 + 1 + 4 = 11 bytes.
  rows.back().contents = std::string("foo\nx\n\0foo\n", 11);
  rows.push_back({"binary quit before any match: no message", JsonPrinterBuilder(), quit, {"foo"}, "p",
                  std::string("x\n\0foo\n", 7), ""});
  rows.push_back({"no line numbers: null", JsonPrinterBuilder(), unnumbered, {"foo"}, "p", "foo\n",
                  begin(p) + event("match", p, "{\"text\":\"foo\\n\"}", "null", "0", sub(foo, 0, 3))});
  // The expected text is the begin message alone. It is not empty, so the loop below also requires
  // an end message right after it.
  rows.push_back({"begin on start: a begin and an end without a match", JsonPrinterBuilder().set_begin_on_start(true),
                  numbered(), {"foo"}, "p", "a\n", begin(p)});
  rows.push_back({"no path: null", JsonPrinterBuilder(), numbered(), {"foo"}, std::nullopt, "foo\n",
                  begin("null") + event("match", "null", "{\"text\":\"foo\\n\"}", "1", "0", sub(foo, 0, 3))});
  // 0xe9 followed by a dot is not valid UTF-8, so the path turns into bytes in the begin, match
  // and end messages alike.
  rows.push_back({"a Latin-1 path as bytes", JsonPrinterBuilder(), numbered(), {"foo"}, "caf\xe9.txt", "foo\n",
                  begin("{\"bytes\":\"Y2Fm6S50eHQ=\"}") +
                      event("match", "{\"bytes\":\"Y2Fm6S50eHQ=\"}", "{\"text\":\"foo\\n\"}", "1", "0",
                            sub(foo, 0, 3))});
  rows.push_back({"a last line without terminator", JsonPrinterBuilder(), numbered(), {"foo"}, "p", "a\nfoo",
                  begin(p) + event("match", p, "{\"text\":\"foo\"}", "2", "2", sub(foo, 0, 3))});
  for (const Row& row : rows) {
    const LiteralMatcher matcher = LiteralMatcher::of(row.literals);
    const std::optional<std::string_view> path = row.path ? std::optional<std::string_view>(*row.path) : std::nullopt;
    const std::string out = without_elapsed(json_of(row.builder, row.config, matcher, path, row.contents));
    // An empty expectation means no output at all, so the whole output is compared; a prefix test
    // against an empty string would always succeed.
    if (row.expected.empty()) {
      EXPECT_EQ(out, "") << row.name;
      continue;
    }
    const std::string path_json = !row.path ? "null"
                                  : row.path == "p" ? p
                                                    : "{\"bytes\":\"Y2Fm6S50eHQ=\"}";
    const std::string prefix = row.expected + end_prefix(path_json, row.binary_offset);
    EXPECT_EQ(out.substr(0, prefix.size()), prefix) << row.name << ": got " << shown(out);
    // The first end message must start exactly where the expected messages stop. The extra 1 steps
    // over its opening brace, as the searched text begins at "type".
    EXPECT_EQ(out.find("\"type\":\"end\""), row.expected.size() + 1) << row.name << ": one end, last";
  }
}

// The match positions of one event, as "start-end" pairs.
template <typename Matcher>
std::string submatches_of(const Matcher& matcher, const LineSearcherConfig& config, std::string_view line) {
  auto printer = JsonPrinterBuilder().build(PrintBuffer::plain());
  const auto searcher = make_searcher(config);
  auto sink = printer.sink_with_path(matcher, "p");
  // Calls the recording step directly, without begin or finish, over the whole line including its
  // terminator. The positions are then read from the printer, not from the sink.
  EXPECT_TRUE(sink.record_match_positions(searcher, line, 0, line.size()).ok());
  std::string out;
  for (const auto& m : printer.match_positions()) out += std::to_string(m.start()) + "-" + std::to_string(m.end()) + " ";
  return out;
}

TEST(JsonPrinter, SubmatchRules) {
  // Runs of a, empty runs included: the empty match right after a run is skipped.
  EXPECT_EQ(submatches_of(ByteRunMatcher('a'), numbered(), "baa\n"), "0-0 1-3 ");
  // An empty match at the end of the line's text is reported.
  EXPECT_EQ(submatches_of(ByteRunMatcher('z'), numbered(), "ab\n"), "0-0 1-1 2-2 ");
  LineSearcherConfig crlf = numbered();
  crlf.line_term = LineTerminator::crlf();
  // The text ends before the carriage return, so the last empty match is at 2, as with a plain
  // line feed, and none is reported at 3.
  EXPECT_EQ(submatches_of(ByteRunMatcher('z'), crlf, "ab\r\n"), "0-0 1-1 2-2 ");
  // Both literals occur in the line, but only inside the two-byte terminator, so nothing is
  // recorded.
  EXPECT_EQ(submatches_of(LiteralMatcher::of({"\r", "\n"}), crlf, "a\r\n"), "");
}

TEST(JsonPrinter, MatchesEndingPastTheEventAreCutAtItsEnd) {
  // In multi-line search the matcher sees 128 bytes past the event; a
  // match starting inside it and ending beyond is cut at the event's end,
  // so its slice stays within "lines".
  LineSearcherConfig config = numbered();
  config.multi_line = true;
  const auto searcher = make_searcher(config);
  const LiteralMatcher matcher = LiteralMatcher::of({"o\nb"});
  auto printer = JsonPrinterBuilder().build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "p");
  const std::string buffer = "foo\nbar\n";
  ASSERT_TRUE(sink.begin(searcher).ok());
  // The event is the first line, bytes 0 to 4, while the buffer handed along holds both lines. The
  // literal is found at 2 to 5 and reported as 2 to 4, which leaves "o\n" as the match text.
  const TestMatchedLines lines{LineTerminator(), std::string_view(buffer).substr(0, 4), 0, 1, buffer, 0, 4};
  ASSERT_TRUE(sink.matched(searcher, lines).ok());
  const std::string expected =
      "{\"type\":\"match\",\"data\":{\"path\":{\"text\":\"p\"},\"lines\":{\"text\":\"foo\\n\"},\"line_number\":1,"
      "\"absolute_offset\":0,\"submatches\":[{\"match\":{\"text\":\"o\\n\"},\"start\":2,\"end\":4}]}}\n";
  const std::string out(printer.writer().inner().text());
  EXPECT_NE(out.find(expected), std::string::npos) << "expected " << shown(expected) << " in " << shown(out);
  // A match that has been cut still counts as one match.
  EXPECT_EQ(sink.stats().matches(), 1u);
}

TEST(JsonPrinter, InvertedMatching) {
  // Matched events are the lines that do not match and carry no
  // submatches; context lines match and carry theirs.
  LineSearcherConfig config = numbered(1);
  config.invert_match = true;
  const auto searcher = make_searcher(config);
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  auto printer = JsonPrinterBuilder().build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "p");
  const std::string file = "bar\nfoo x foo\n";
  ASSERT_TRUE(sink.begin(searcher).ok());
  ASSERT_TRUE(sink.matched(searcher, testing::matched_at(file, 0, 4, 1)).ok());
  // The context line starts at offset 4 in the file, but its submatches count from the line
  // itself: the second "foo" is at 6, not at 10.
  ASSERT_TRUE(sink.context(searcher, TestContextLines{std::string_view(file).substr(4), TestContextKind::After, 4, 2})
                  .ok());
  ASSERT_TRUE(sink.finish(searcher, TestFinish{file.size(), std::nullopt}).ok());
  const std::string out = without_elapsed(printer.writer().inner().text());
  const std::string p = "{\"path\":{\"text\":\"p\"},";
  const std::string expected =
      "{\"type\":\"begin\",\"data\":{\"path\":{\"text\":\"p\"}}}\n"
      "{\"type\":\"match\",\"data\":" + p + "\"lines\":{\"text\":\"bar\\n\"},\"line_number\":1,"
      "\"absolute_offset\":0,\"submatches\":[]}}\n"
      "{\"type\":\"context\",\"data\":" + p + "\"lines\":{\"text\":\"foo x foo\\n\"},\"line_number\":2,"
      "\"absolute_offset\":4,\"submatches\":[{\"match\":{\"text\":\"foo\"},\"start\":0,\"end\":3},"
      "{\"match\":{\"text\":\"foo\"},\"start\":6,\"end\":9}]}}\n";
  EXPECT_EQ(out.substr(0, expected.size()), expected) << "got " << shown(out);
  EXPECT_TRUE(sink.has_match());
  // The two matches found in the context line are printed but not counted, while the matched event
  // counts as a matched line even though it has no submatch.
  EXPECT_EQ(sink.stats().matches(), 0u);
  EXPECT_EQ(sink.stats().matched_lines(), 1u);
}

TEST(JsonPrinter, IndentedLayout) {
  auto printer = JsonPrinterBuilder().set_indented(true).build(PrintBuffer::plain());
  // The message is given the address of this object, so it is a named local that outlives the call
  // to write_message.
  const JsonData path = JsonData::from_path("a");
  ASSERT_TRUE(printer.write_message(JsonMessage::begin(&path)).ok());
  // The indented form puts a space after each colon and two spaces per level, and a single line
  // feed still ends the message.
  EXPECT_EQ(printer.writer().inner().text(),
            "{\n  \"type\": \"begin\",\n  \"data\": {\n    \"path\": {\n      \"text\": \"a\"\n    }\n  }\n}\n");
}

TEST(JsonPrinter, OutcomeAndStatisticsOfAFileWithoutMessages) {
  const auto searcher = make_searcher(numbered());
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  auto printer = JsonPrinterBuilder().build(PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, "p");
  ASSERT_FALSE(drive_lines(searcher, matcher, "a\nb\n", sink).has_value());
  EXPECT_FALSE(sink.has_match());
  EXPECT_EQ(sink.stats(), SearchStats()) << "a file without messages adds nothing, not even a search";
}

TEST(JsonPrinter, WriteErrorsComeBackFromTheSink) {
  // Writing to a pipe without a reader raises SIGPIPE, whose default action ends the process; it
  // must be ignored first for the write to return an error instead.
  platform::ignore_broken_pipe_signal();
  auto pipe = platform::make_pipe();
  ASSERT_TRUE(pipe.ok());
  // With the read end closed before the search starts, a write to the pipe fails as broken.
  platform::close_descriptor(pipe.value().read_end);
  auto printer = JsonPrinterBuilder().build(
      StdoutStream(pipe.value().write_end, StdoutStream::Buffering::Line, ColorChoice::Never));
  const LiteralMatcher matcher = LiteralMatcher::of({"foo"});
  const auto searcher = make_searcher(numbered());
  auto sink = printer.sink_with_path(matcher, "p");
  const auto error = drive_lines(searcher, matcher, std::string_view("foo\n"), sink);
  ASSERT_TRUE(error.has_value()) << "expected a broken pipe";
  EXPECT_EQ(error->kind(), platform::IoErrorKind::BrokenPipe);
  platform::close_descriptor(pipe.value().write_end);
}

TEST(Base64, Rfc4648TestVectors) {
  // The inputs cover each remainder of the length by three: one byte left over gives two padding
  // signs, two give one, none gives none. "//79" uses a character outside letters and digits, and
  // the NUL pair needs its explicit length.
  const std::pair<std::string, std::string> vectors[] = {
      {"", ""},          {"f", "Zg=="},         {"fo", "Zm8="},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\xfd", "//79"},
      {std::string("\0\0", 2), "AAA="},
  };
  for (const auto& [input, expected] : vectors) {
    EXPECT_EQ(base64_standard_encode(input), expected) << "for " << shown(input);
  }
  // The text already in the string must survive, since the function adds to its argument and does
  // not replace it.
  std::string out = "x";
  base64_standard_encode_into("fo", out);
  EXPECT_EQ(out, "xZm8=") << "appends";
}

TEST(JsonPrinter, Utf8TestAgreesWithTheDecoder) {
  std::mt19937 random(29);
  // The first four pieces are valid characters of one to four bytes. Then come a stray
  // continuation byte, a lead byte alone, a surrogate, a value above U+10FFFF and an overlong
  // form; the line feed is valid again.
  const std::string pieces[] = {"a", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\x80", "\xc3", "\xed\xa0\x80",
                                "\xf4\x90\x80\x80", "\xc0\xaf", "\n"};
  for (int i = 0; i < 20000; ++i) {
    std::string bytes;
    const int length = static_cast<int>(random() % 24);
    // Even rounds draw from the first four pieces and are therefore always valid; odd rounds draw
    // from all ten. Neighbours can also join into a valid character, as "\xc3" followed by "\x80"
    // does, so the decoder decides what is right and not the list.
    for (int j = 0; j < length; ++j) bytes += pieces[random() % (i % 2 == 0 ? 4 : std::size(pieces))];
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(is_valid_utf8(bytes), regex::syntax::utf8::is_valid_utf8(span)) << "for " << shown(bytes);
  }
}

// Random files through every mode; Python checks each message.
TEST(JsonPrinter, RandomFilesReadBackByPython) {
  // The fixed seed gives the same files on every run. An added or removed draw changes all later
  // cases.
  std::mt19937 random(2029);
  // The line feed is listed twice to be drawn twice as often, which keeps lines short and gives
  // most files several of them.
  const std::vector<std::string> pieces = {"a",  "b", "ab", "foo", "\n", "\n", "\r\n", "\xff", "\xc3\xa9",
                                           "\x01", "\x1f", "\"", "\\", "\t", "\x7f", " ", "\xe2\x82"};
  const std::vector<std::string> literal_pool = {"a", "ab", "b\"", "\xff", "\xc3\xa9", "\\", "foo", "\r"};
  const std::vector<std::string> multi_pool = {"a\nb", "b\n", "\na", "o\n\n", "ab"};
  std::string cases;
  for (int n = 0; n < 400; ++n) {
    std::string contents;
    const int length = 1 + static_cast<int>(random() % 40);
    for (int i = 0; i < length; ++i) contents += pieces[random() % pieces.size()];
    const int mode = n % 3;  // plain, invert, multi
    std::vector<std::string> literals;
    const auto& pool = mode == 2 ? multi_pool : literal_pool;
    for (std::size_t i = 0, count = 1 + random() % 2; i < count; ++i) literals.push_back(pool[random() % pool.size()]);
    LineSearcherConfig config;
    config.line_number = random() % 4 != 0;
    config.before_context = random() % 3;
    config.after_context = random() % 3;
    if (random() % 4 == 0) config.line_term = LineTerminator::crlf();
    config.invert_match = mode == 1;
    config.multi_line = mode == 2;
    const bool indented = random() % 4 == 0;
    const std::string path = random() % 5 == 0 ? "d/caf\xe9.txt" : "d/file \"1\".txt";

    const LiteralMatcher matcher = LiteralMatcher::of(literals);
    const auto searcher = make_searcher(config);
    auto printer = JsonPrinterBuilder().set_indented(indented).set_begin_on_start(random() % 8 == 0)
                       .build(PrintBuffer::plain());
    auto sink = printer.sink_with_path(matcher, path);
    if (mode == 0) {
      ASSERT_FALSE(drive_lines(searcher, matcher, contents, sink).has_value());
    } else {
      // Lines or runs of lines handed over by hand: under inversion the
      // lines without a match are matched events and the others passthru
      // context; in multi-line mode random runs of lines are matched events
      // within the whole file's buffer.
      ASSERT_TRUE(sink.begin(searcher).ok());
      // Holds the start of each line, with the file's size added as a last entry, so line i spans
      // starts[i] to starts[i + 1]. "a\nb" gives 0, 2, 3.
      std::vector<std::size_t> starts;
      for (std::size_t at = 0; at < contents.size();) {
        starts.push_back(at);
        const std::size_t found = contents.find('\n', at);
        at = found == std::string::npos ? contents.size() : found + 1;
      }
      starts.push_back(contents.size());
      std::uint64_t line_number = 1;
      for (std::size_t i = 0; i + 1 < starts.size();) {
        std::size_t run = mode == 2 ? 1 + random() % 3 : 1;
        // Cuts the run at the last line. With three lines there are four entries; at i = 2 a run
        // of 3 becomes 4 - 1 - 2 = 1.
        if (i + run >= starts.size()) run = starts.size() - 1 - i;
        const std::size_t start = starts[i];
        const std::size_t end = starts[i + run];
        const std::optional<std::uint64_t> number =
            config.line_number ? std::optional<std::uint64_t>(line_number) : std::nullopt;
        const std::string_view bytes = std::string_view(contents).substr(start, end - start);
        bool is_match = true;
        if (mode == 1) {
          // The terminator is taken off before matching, as the printer does for submatches. For
          // "a\r\n" and the literal "\r", CRLF mode finds no match, while line feed mode keeps the
          // carriage return in the text and finds one.
          std::size_t text_end = bytes.size();
          if (text_end > 0 && bytes[text_end - 1] == '\n') --text_end;
          if (config.line_term.is_crlf() && text_end > 0 && bytes[text_end - 1] == '\r') --text_end;
          is_match = !matcher.find_at(bytes.substr(0, text_end), 0).value().has_value();
        } else {
          // Here the choice is random and does not look at the literals, so an event may hold no
          // match and a context run may hold some.
          is_match = random() % 3 != 0;
        }
        if (is_match) {
          const TestMatchedLines lines{config.line_term, bytes, start, number, contents, start, end};
          ASSERT_TRUE(sink.matched(searcher, lines).ok());
        } else {
          ASSERT_TRUE(sink.context(searcher, TestContextLines{bytes, TestContextKind::Passthru, start, number}).ok());
        }
        // Advances by the whole run, so the next event's number is that of its first line, and it
        // keeps counting even when numbers are not passed on.
        line_number += run;
        i += run;
      }
      ASSERT_TRUE(sink.finish(searcher, TestFinish{contents.size(), std::nullopt}).ok());
    }
    std::string joined;
    for (const std::string& literal : literals) joined += (joined.empty() ? "" : ".") + testing::hex_of(literal);
    static const char* const kModes[] = {"plain", "invert", "multi"};
    // One line per case, with fields split by spaces. Hex keeps spaces and line feeds in the data
    // from breaking the format, and the leading "x" keeps a field present when its data is empty,
    // as the output is when nothing was printed.
    cases += std::string("C ") + (indented ? "i" : "c") + " x" + testing::hex_of(contents) + " x" +
             testing::hex_of(printer.writer().inner().text()) + " x" + testing::hex_of(path) + " x" + joined + " " +
             kModes[mode] + (config.line_term.is_crlf() ? " crlf\n" : " lf\n");
  }
  // The script runs once over all collected cases, after the loop, rather than once per file.
  const testing::JsonCheckRun run = testing::run_json_check(cases, ZK_PRINTER_JSON_LINES_CHECK);
  // The skip returns from the test, so a machine without Python does not report a failure; the
  // assertions inside the loop have run by then.
  if (!run.python_available) GTEST_SKIP() << "python3 is not available: the comparison with Python did not run";
  EXPECT_TRUE(run.passed) << run.output;
}

}  // namespace
}  // namespace zk::printer
