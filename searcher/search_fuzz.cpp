// Fuzz target: the line-by-line search through the reader search (reads of
// random sizes) and the slice search against the brute-force reference.
// Input: a settings byte (inversion, passthru, stop-on-nonmatch, line
// numbers, the terminator: newline, NUL or CRLF), a context byte (before and
// after counts 0 to 3, candidate answers, no declared terminator), a read
// size byte, a pattern length byte, the pattern, then the haystack. Pattern
// bytes become a, b or space and haystack bytes one of a, b, space, newline,
// NUL or CR, so that matches and line ends are frequent.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "matcher/testing/literal_matcher.h"
#include "platform/testing/chunked_reader.h"
#include "searcher/search.h"
#include "searcher/testing/fuzz_header.h"
#include "searcher/testing/recording_sink.h"
#include "searcher/testing/search_reference.h"

namespace {

using namespace zk::searcher;
using zk::matcher::testing::LiteralMatcher;

void check(const std::vector<std::string>& expected, std::vector<std::string> got, const char* driver) {
  if (!got.empty() && expected.back() == "finish" && got.back().starts_with("finish")) got.back() = "finish";
  testing::abort_unless_same_calls(expected, got, driver);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<testing::FuzzHeader> opening = testing::read_fuzz_header(std::span(data, size));
  if (!opening) return 0;
  const auto [settings, context, max_read, extra] = *opening;
  const std::size_t body = testing::kFuzzHeaderBytes;
  const std::size_t pattern_length = std::min<std::size_t>(extra % 4, size - body);
  std::string pattern;
  for (std::size_t i = 0; i < pattern_length; ++i) pattern += "ab "[data[body + i] % 3];
  std::string haystack;
  for (std::size_t i = body + pattern_length; i < size; ++i) haystack += "abab \n\0\r"[data[i] % 8];

  LineSearcherConfig config;
  config.invert_match = settings & 1;
  config.passthru = settings & 2;
  config.stop_on_nonmatch = settings & 4;
  config.line_number = settings & 8;
  config.line_term = testing::fuzzed_line_terminator(settings >> 4);
  testing::set_fuzzed_context(config, context);
  LiteralMatcher matcher = LiteralMatcher::of({pattern});
  if (context & 0x10) matcher.answer_candidates();
  if (!(context & 0x20)) matcher.declare_line_terminator(config.line_term);
  LineSearcher searcher = LineSearcherBuilder(config).build();

  const std::vector<std::string> expected = testing::reference_search(searcher, matcher, haystack);
  {
    testing::RecordingSink sink;
    zk::platform::testing::ChunkedReader reader(haystack, max_read, settings);
    if (!searcher.search_reader(matcher, reader, sink).ok()) std::abort();
    check(expected, sink.calls(), "the reader search");
  }
  {
    testing::RecordingSink sink;
    if (!searcher.search_slice(matcher, haystack, sink).ok()) std::abort();
    check(expected, sink.calls(), "the slice search");
  }
  return 0;
}
