// Fuzz target: the re-search of an event and its replacement, then the
// event printed. From the input: a test matcher (literals or runs of one
// byte, empty runs included), a terminator, single- or multi-line mode, an
// event range inside a buffer, a replacement text and printer settings.
// Never an abort; every recorded position lies inside the event, in order
// and without overlap; every replacement range lies inside the output.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/testing/byte_run_matcher.h"
#include "matcher/testing/literal_matcher.h"
#include "platform/fatal.h"
#include "printer/match_collection.h"
#include "printer/print_buffer.h"
#include "printer/standard.h"
#include "searcher/line_searcher.h"

namespace {

using namespace zk;

// Reads bytes from the front of the input; zero once it is used up.
struct Reader {
  std::string_view data;
  std::uint8_t byte() {
    if (data.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(data[0]);
    data.remove_prefix(1);
    return b;
  }
  std::string_view bytes(std::size_t n) {
    n = n < data.size() ? n : data.size();
    const std::string_view out = data.substr(0, n);
    data.remove_prefix(n);
    return out;
  }
};

void check_ordered_inside(const std::vector<matcher::MatchRange>& ranges, std::uint64_t limit, const char* what) {
  std::uint64_t last_end = 0;
  for (const matcher::MatchRange& m : ranges) {
    if (m.end() > limit) platform::fatal_internal_error(std::string(what) + " past its limit");
    if (m.start() < last_end) platform::fatal_internal_error(std::string(what) + " out of order");
    last_end = m.end();
  }
}

template <typename Matcher>
void run(const Matcher& matcher, Reader& in) {
  const std::uint8_t settings = in.byte();
  const matcher::LineTerminator terminator = settings % 3 == 0   ? matcher::LineTerminator()
                                             : settings % 3 == 1 ? matcher::LineTerminator::crlf()
                                                                 : matcher::LineTerminator::byte(0);
  const bool multi_line = (settings >> 2) & 1;
  const std::string_view replacement = in.bytes(in.byte() % 8);
  const std::uint8_t layout = in.byte();
  const std::uint8_t columns = in.byte();
  const std::string buffer(in.data);
  const std::size_t a = buffer.empty() ? 0 : in.byte() % (buffer.size() + 1);
  const std::size_t b = buffer.empty() ? 0 : in.byte() % (buffer.size() + 1);
  const std::size_t start = a < b ? a : b;
  const std::size_t end = a < b ? b : a;

  searcher::LineSearcherConfig config;
  config.line_term = terminator;
  config.multi_line = multi_line;
  config.line_number = true;
  const searcher::LineSearcher searcher = searcher::LineSearcherBuilder(config).build();

  std::vector<matcher::MatchRange> positions;
  if (!printer::find_match_positions(searcher, matcher, buffer, start, end, positions).ok()) return;
  check_ordered_inside(positions, end - start, "a recorded position");
  printer::ReplacementBuffer<Matcher> replaced;
  if (!replaced.replace_in_range(searcher, matcher, buffer, start, end, replacement).ok()) return;
  if (const auto result = replaced.result()) {
    check_ordered_inside(std::vector<matcher::MatchRange>(result->ranges.begin(), result->ranges.end()),
                         result->bytes.size(), "a replacement range");
  }

  // The same event through a printer.
  printer::StandardPrinterBuilder builder;
  builder.set_colors(printer::PrinterColors::from_rules(printer::default_color_rules()))
      .set_only_matching(layout & 1)
      .set_line_per_match(layout & 2)
      .set_first_line_only_per_match(layout & 4)
      .set_trim(layout & 8)
      .set_max_columns_preview(layout & 16)
      .set_column(layout & 32);
  if (layout & 64) builder.set_max_columns(columns % 16);
  if (layout & 128) builder.set_replacement(std::string(replacement));
  auto standard = builder.build(printer::PrintBuffer::ansi());
  auto sink = standard.sink_with_path(matcher, "f");
  if (!sink.begin(searcher).ok()) return;
  const searcher::MatchedLines lines{terminator, std::string_view(buffer).substr(start, end - start), start,
                                     std::uint64_t{1}, buffer, start, end};
  (void)sink.matched(searcher, lines);
  const searcher::ContextLines context{std::string_view(buffer).substr(start, end - start),
                                       searcher::ContextKind::After, start, std::uint64_t{1}};
  (void)sink.context(searcher, context);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in{std::string_view(reinterpret_cast<const char*>(data), size)};
  const std::uint8_t kind = in.byte();
  if (kind & 1) {
    const matcher::testing::ByteRunMatcher runs(in.byte());
    run(runs, in);
    return 0;
  }
  std::vector<std::string> literals;
  const std::size_t count = 1 + kind / 2 % 3;
  for (std::size_t i = 0; i < count; ++i) literals.emplace_back(in.bytes(1 + in.byte() % 4));
  run(matcher::testing::LiteralMatcher::of(literals), in);
  return 0;
}
