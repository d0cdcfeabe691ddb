// A brute-force reference of the line-by-line search: every line in memory,
// each matched on its own, the context, break and stop rules applied line by
// line. It yields the calls a RecordingSink records, for a haystack without
// binary detection, ending with "finish <length> -" when the search ran to
// the end and "finish" alone when stop-on-nonmatch ended it early (the
// bytes searched then depend on how the input was held).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "matcher/line_terminator.h"
#include "matcher/pattern_matcher.h"
#include "searcher/line_searcher.h"
#include "searcher/testing/recording_sink.h"

namespace zk::searcher::testing {

template <matcher::PatternMatcher M>
std::vector<std::string> reference_search(const LineSearcher& searcher, const M& matcher, std::string_view haystack) {
  const std::uint8_t byte = searcher.line_terminator().as_byte();
  std::vector<std::string_view> lines;
  std::vector<std::uint64_t> offsets;
  for (std::size_t start = 0; start < haystack.size();) {
    std::size_t end = haystack.find(static_cast<char>(byte), start);
    end = end == std::string_view::npos ? haystack.size() : end + 1;
    lines.push_back(haystack.substr(start, end - start));
    offsets.push_back(start);
    start = end;
  }
  const std::uint64_t before = searcher.before_context();
  const std::uint64_t after = searcher.after_context();
  const bool context = before > 0 || after > 0;
  std::vector<std::string> calls{"begin"};
  auto number = [&](std::size_t i) { return searcher.line_number() ? std::to_string(i + 1) : std::string("-"); };
  auto emit = [&](std::size_t i, const char* kind) {
    std::string call = kind[0] == 0 ? std::string("matched ") : "context " + std::string(kind) + " ";
    calls.push_back(call + number(i) + " @" + std::to_string(offsets[i]) + " " + escape_bytes(lines[i]));
  };
  // next: index of the line after the last one handed over.
  std::size_t next = 0;
  bool sunk = false;
  bool matched_any = false;
  std::uint64_t left = 0;
  auto maybe_break = [&](std::size_t i) {
    if (context && sunk && next < i) calls.push_back("break");
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view stripped = matcher::strip_line_terminator(lines[i], searcher.line_terminator());
    bool holds = matcher.find_match_end(stripped).value().has_value();
    // Under CRLF a last line ending in a lone CR ends the input, and an empty
    // match after that CR lies past the line: the leftmost match must start
    // before it.
    if (holds && searcher.line_terminator().is_crlf() && !lines[i].empty() && lines[i].back() == '\r') {
      const auto leftmost = matcher.find_at(stripped, 0).value();
      holds = leftmost && leftmost->start() < stripped.size();
    }
    const bool succeeds = holds != searcher.invert_match();
    if (succeeds) {
      matched_any = true;
      const std::size_t first = std::max<std::size_t>(next, i >= before ? i - before : 0);
      for (std::size_t j = first; j < i; ++j) {
        maybe_break(j);
        emit(j, "Before");
        next = j + 1;
        sunk = true;
      }
      maybe_break(i);
      emit(i, "");
      next = i + 1;
      sunk = true;
      left = after;
      continue;
    }
    if (left > 0) {
      emit(i, "After");
      --left;
      next = i + 1;
      sunk = true;
    } else if (searcher.passthru()) {
      emit(i, "Passthru");
      next = i + 1;
      sunk = true;
    }
    if (searcher.stop_on_nonmatch() && matched_any) {
      calls.push_back("finish");
      return calls;
    }
  }
  calls.push_back("finish " + std::to_string(haystack.size()) + " -");
  return calls;
}

}  // namespace zk::searcher::testing
