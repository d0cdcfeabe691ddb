// What the search of one haystack gives the search worker: whether the file
// counts as matched, and its statistics when the printer's sink keeps them.
#pragma once

#include <optional>

#include "printer/search_stats.h"

namespace zk::printer {

struct SearchOutcome {
  std::optional<SearchStats> stats;
  bool has_match = false;
};

// The outcome a finished sink reports: its match flag (for a summary sink
// listing files without a match, true when the file had none) and a copy of
// its statistics.
template <typename Sink>
SearchOutcome outcome_of_sink(const Sink& sink) {
  return SearchOutcome{sink.stats(), sink.has_match()};
}

}  // namespace zk::printer
