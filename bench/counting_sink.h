// The sink of the search benchmarks: counts the events handed over (matched
// groups and context lines) and sums their line numbers, so that the
// numbers are used, and keeps the bytes searched.
#pragma once

#include <cstdint>

#include "platform/io_error.h"
#include "platform/result.h"
#include "searcher/line_searcher.h"
#include "searcher/sink.h"

namespace zk::bench {

// Owned by one search of one haystack.
class CountingSink {
 public:
  searcher::SinkAnswer begin(const searcher::LineSearcher&) { return true; }
  searcher::SinkAnswer matched(const searcher::LineSearcher&, const searcher::MatchedLines& lines) {
    ++lines_;
    numbers_ += lines.line_number.value_or(0);
    return true;
  }
  searcher::SinkAnswer context(const searcher::LineSearcher&, const searcher::ContextLines& lines) {
    ++lines_;
    numbers_ += lines.line_number.value_or(0);
    return true;
  }
  searcher::SinkAnswer context_break(const searcher::LineSearcher&) { return true; }
  searcher::SinkAnswer binary_data(const searcher::LineSearcher&, std::uint64_t) { return true; }
  platform::Result<void, platform::IoError> finish(const searcher::LineSearcher&,
                                                   const searcher::SearchFinish& finish) {
    searched_ = finish.byte_count;
    return {};
  }
  // Events handed over: a matched group or a context line each.
  std::uint64_t lines_ = 0;
  std::uint64_t numbers_ = 0;
  std::uint64_t searched_ = 0;
};

}  // namespace zk::bench
