// Test support for the printers' sinks: the searcher's event records under
// test names, a searcher made from settings, and a plain reference driver
// that hands a haystack's lines to a sink the way the line-by-line search
// does (matched lines, before- and after-context, breaks between groups
// that are not adjacent, the binary byte under the quit and convert
// policies, stops), so that printer output can be checked on its own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/line_terminator.h"
#include "regex/syntax/unicode/escape.h"
#include "searcher/line_searcher.h"
#include "searcher/sink.h"

namespace zk::printer::testing {

// Bytes shown in a failure message.
inline std::string shown(std::string_view bytes) { return regex::syntax::unicode::escape_bytes(bytes); }

// A file of a test: its path and contents.
struct File {
  std::string path;
  std::string contents;
};

// The searcher's event records.
using TestContextKind = searcher::ContextKind;
using TestMatchedLines = searcher::MatchedLines;
using TestContextLines = searcher::ContextLines;
using TestFinish = searcher::SearchFinish;

// A searcher with the given settings.
inline searcher::LineSearcher make_searcher(const searcher::LineSearcherConfig& config) {
  return searcher::LineSearcherBuilder(config).build();
}

// A matched event of one whole line at `offset` of `haystack`.
inline TestMatchedLines matched_at(std::string_view haystack, std::size_t offset, std::size_t length,
                                   std::optional<std::uint64_t> line_number) {
  return TestMatchedLines{matcher::LineTerminator(), haystack.substr(offset, length), offset, line_number,
                          haystack, offset, offset + length};
}

#define ZK_DRIVE_TRY(expr)                              \
  do {                                                  \
    auto zk_drive_result = (expr);                      \
    if (!zk_drive_result.ok()) return zk_drive_result.error(); \
    if (!zk_drive_result.value()) goto finish;          \
  } while (false)

// Searches `haystack` line by line with `matcher` and the searcher's
// settings (context counts, line numbers, terminator, binary policy;
// inversion and multi-line are not modelled) and hands everything to
// `sink`. The first binary byte is reported before the first line that
// ends in or after the 64 KiB block holding it; under the quit policy the
// search then ends before the line holding the byte. Returns the sink's
// error, if any.
template <typename Matcher, typename Sink>
std::optional<platform::IoError> drive_lines(const searcher::LineSearcher& searcher, const Matcher& matcher,
                                             std::string_view haystack, Sink& sink) {
  const char terminator = static_cast<char>(searcher.line_terminator().as_byte());
  const searcher::BinaryPolicy policy = searcher.binary_policy();
  std::optional<std::uint64_t> binary;
  if (policy.kind != searcher::BinaryKind::None) {
    const std::size_t at = haystack.find(static_cast<char>(policy.byte));
    if (at != std::string_view::npos) binary = at;
  }
  struct Line {
    std::size_t start;
    std::size_t end;
  };
  std::vector<Line> lines;
  for (std::size_t start = 0; start < haystack.size();) {
    const std::size_t found = haystack.find(terminator, start);
    const std::size_t end = found == std::string_view::npos ? haystack.size() : found + 1;
    lines.push_back(Line{start, end});
    start = end;
  }
  const std::uint64_t before = searcher.before_context();
  const std::uint64_t after = searcher.after_context();
  std::optional<std::size_t> last_handed;
  std::uint64_t after_left = 0;
  std::uint64_t searched = haystack.size();
  // The byte becomes known when the block of kReadBlock bytes holding it is
  // read, as a line buffer filled block by block finds it.
  constexpr std::size_t kReadBlock = 64 * 1024;
  const std::size_t known_at = binary ? (*binary / kReadBlock) * kReadBlock : 0;
  bool reported = false;
  {
    auto begun = sink.begin(searcher);
    if (!begun.ok()) return begun.error();
    if (!begun.value()) {
      searched = 0;
      goto finish;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const Line line = lines[i];
      if (binary && !reported && line.end > known_at) {
        reported = true;
        ZK_DRIVE_TRY(sink.binary_data(searcher, *binary));
      }
      if (binary && policy.kind == searcher::BinaryKind::Quit && line.end > *binary) {
        searched = line.start;
        break;
      }
      const std::string_view bytes = haystack.substr(line.start, line.end - line.start);
      auto found = matcher.find_at(haystack.substr(0, line.end), line.start);
      if (!found.ok()) return platform::IoError::other("matcher failed");
      const bool is_match = found.value().has_value() && found.value()->start() < line.end;
      const std::optional<std::uint64_t> number =
          searcher.line_number() ? std::optional<std::uint64_t>(i + 1) : std::nullopt;
      if (is_match) {
        const std::size_t first = i >= before ? i - before : 0;
        std::size_t from = last_handed ? std::max(first, *last_handed + 1) : first;
        if ((before > 0 || after > 0) && last_handed && from != *last_handed + 1) {
          ZK_DRIVE_TRY(sink.context_break(searcher));
        }
        for (std::size_t j = from; j < i; ++j) {
          const Line c = lines[j];
          const std::optional<std::uint64_t> n =
              searcher.line_number() ? std::optional<std::uint64_t>(j + 1) : std::nullopt;
          ZK_DRIVE_TRY(sink.context(searcher, TestContextLines{haystack.substr(c.start, c.end - c.start),
                                                               TestContextKind::Before, c.start, n}));
        }
        last_handed = i;
        after_left = after;
        ZK_DRIVE_TRY(sink.matched(searcher, TestMatchedLines{searcher.line_terminator(), bytes, line.start, number,
                                                             haystack, line.start, line.end}));
      } else if (after_left > 0) {
        --after_left;
        last_handed = i;
        ZK_DRIVE_TRY(sink.context(searcher, TestContextLines{bytes, TestContextKind::After, line.start, number}));
      }
    }
  }
finish:
  auto finished = sink.finish(searcher, TestFinish{searched, reported ? binary : std::nullopt});
  if (!finished.ok()) return finished.error();
  return std::nullopt;
}

#undef ZK_DRIVE_TRY

}  // namespace zk::printer::testing
