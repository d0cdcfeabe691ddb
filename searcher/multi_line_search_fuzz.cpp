// Fuzz target: multi-line search through the slice search and through the
// whole read of a reader (reads of random sizes) against the brute-force
// reference. Input: a settings byte (inversion, passthru, line numbers, the
// binary policy: none, quit or convert on NUL; the terminator: newline, NUL
// or CRLF), a context byte (before and after counts 0 to 3; a heap limit
// from its top bits), a read size byte, a literal count byte, then per
// literal a length byte (its top bit anchors it at a line start) and its
// bytes, then the haystack. Literal bytes become a, b, newline or CR and
// haystack bytes one of a, b, newline, NUL or CR, so that matches across
// lines and line ends are frequent.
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
#include "searcher/testing/multi_line_reference.h"
#include "searcher/testing/recording_sink.h"

namespace {

using namespace zk::searcher;
using zk::matcher::testing::LiteralAlternative;
using zk::matcher::testing::LiteralMatcher;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<testing::FuzzHeader> opening = testing::read_fuzz_header(std::span(data, size));
  if (!opening) return 0;
  const auto [settings, context, max_read, extra] = *opening;
  std::size_t at = testing::kFuzzHeaderBytes;
  std::vector<LiteralAlternative> alternatives;
  for (std::size_t n = 1 + extra % 3; n > 0 && at < size; --n) {
    const std::uint8_t header = data[at++];
    std::string literal;
    for (std::size_t length = header % 5; length > 0 && at < size; --length) literal += "ab\n\r"[data[at++] % 4];
    alternatives.push_back({literal, (header & 0x80) != 0, ""});
  }
  std::string haystack;
  for (; at < size; ++at) haystack += "abab\n\n\0\r"[data[at] % 8];

  LineSearcherConfig config;
  config.multi_line = true;
  config.invert_match = settings & 1;
  config.passthru = settings & 2;
  config.line_number = settings & 4;
  switch ((settings >> 3) % 3) {
    case 0: config.binary = BinaryPolicy::none(); break;
    case 1: config.binary = BinaryPolicy::quit(0); break;
    default: config.binary = BinaryPolicy::convert(0); break;
  }
  config.line_term = testing::fuzzed_line_terminator(settings >> 5);
  testing::set_fuzzed_context(config, context);
  if (context & 0x80) config.heap_limit = 8 * ((context >> 4) & 7);
  const LiteralMatcher matcher(alternatives);
  LineSearcher searcher = LineSearcherBuilder(config).build();

  const std::vector<std::string> expected = testing::reference_multi_line_search(searcher, matcher, haystack);
  {
    testing::RecordingSink sink;
    zk::platform::testing::ChunkedReader reader(haystack, max_read, settings);
    const zk::platform::Result<void, zk::platform::IoError> result = searcher.search_reader(matcher, reader, sink);
    if (config.heap_limit && haystack.size() >= *config.heap_limit) {
      const std::string limit_error =
          "configured allocation limit (" + std::to_string(*config.heap_limit) + ") exceeded";
      const std::string expected_error =
          *config.heap_limit == 0 ? "grep config error: no available searchers" : limit_error;
      if (result.ok() || result.error().display() != expected_error || !sink.calls().empty()) std::abort();
    } else {
      if (!result.ok()) std::abort();
      testing::abort_unless_same_calls(expected, sink.calls(), "the whole read search");
    }
  }
  {
    testing::RecordingSink sink;
    const zk::platform::Result<void, zk::platform::IoError> result = searcher.search_slice(matcher, haystack, sink);
    if (config.heap_limit == std::uint64_t{0}) {
      if (result.ok() || !sink.calls().empty()) std::abort();
    } else {
      if (!result.ok()) std::abort();
      testing::abort_unless_same_calls(expected, sink.calls(), "the slice search");
    }
  }
  return 0;
}
