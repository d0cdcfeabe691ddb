// Fuzz target: the JSON printer's sink over arbitrary bytes. The input
// chooses the search settings (multi-line, CRLF, inverted), a literal to
// match and a run of lines of the rest as one matched event and the line
// after it as a context line. Every recorded match lies within its event,
// and every message is valid UTF-8 with no raw byte below 0x20 but the
// line feed that ends it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "matcher/testing/literal_matcher.h"
#include "printer/json_printer.h"
#include "printer/print_buffer.h"
#include "searcher/line_searcher.h"
#include "searcher/sink.h"

namespace {

[[noreturn]] void fail(const char* what, std::size_t size) {
  std::fprintf(stderr, "%s, input of %zu bytes\n", what, size);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::uint8_t flags = data[0];
  const std::size_t literal_length = 1 + data[1] % 4;
  const std::size_t first_line = data[2] % 8;
  const std::size_t line_count = 1 + data[3] % 4;
  if (size < 4 + literal_length) return 0;
  const std::string literal(reinterpret_cast<const char*>(data + 4), literal_length);
  const std::string_view buffer(reinterpret_cast<const char*>(data + 4 + literal_length), size - 4 - literal_length);

  zk::searcher::LineSearcherConfig config;
  config.line_number = true;
  config.multi_line = (flags & 1) != 0;
  if ((flags & 2) != 0) config.line_term = zk::matcher::LineTerminator::crlf();
  config.invert_match = (flags & 4) != 0;
  const auto searcher = zk::searcher::LineSearcherBuilder(config).build();
  const auto matcher = zk::matcher::testing::LiteralMatcher::of({literal});

  // The event: lines first_line .. first_line + line_count of the buffer.
  const auto line_start = [&](std::size_t index) {
    std::size_t at = 0;
    for (std::size_t i = 0; i < index && at < buffer.size(); ++i) {
      const std::size_t found = buffer.find('\n', at);
      at = found == std::string_view::npos ? buffer.size() : found + 1;
    }
    return at;
  };
  const std::size_t start = line_start(first_line);
  const std::size_t end = line_start(first_line + line_count);
  const std::size_t after = line_start(first_line + line_count + 1);

  auto printer = zk::printer::JsonPrinterBuilder().set_indented((flags & 8) != 0).build(zk::printer::PrintBuffer::plain());
  auto sink = printer.sink_with_path(matcher, std::string_view("f\xe9"));
  if (!sink.begin(searcher).ok()) fail("begin failed", size);
  const zk::searcher::MatchedLines lines{config.line_term, buffer.substr(start, end - start), start, 1, buffer, start,
                                         end};
  if (!sink.matched(searcher, lines).ok()) fail("matched failed", size);
  for (const auto& position : printer.match_positions()) {
    if (position.end() > end - start) fail("a match ends past its event", size);
  }
  const zk::searcher::ContextLines context{buffer.substr(end, after - end), zk::searcher::ContextKind::After, end, 2};
  if (!sink.context(searcher, context).ok()) fail("context failed", size);
  for (const auto& position : printer.match_positions()) {
    if (position.end() > after - end) fail("a match ends past its context line", size);
  }
  if (!sink.finish(searcher, zk::searcher::SearchFinish{buffer.size(), std::nullopt}).ok()) fail("finish failed", size);

  const std::string_view out = printer.writer().inner().text();
  if (!zk::printer::is_valid_utf8(out)) fail("output is not UTF-8", size);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(out[i]);
    if (byte < 0x20 && byte != '\n') fail("a raw control byte in the output", size);
  }
  if (out.empty() || out.back() != '\n') fail("output does not end with a line feed", size);
  return 0;
}
