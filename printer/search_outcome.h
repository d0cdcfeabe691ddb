// What the search of one haystack gives the search worker: whether the file
// counts as matched, and its statistics when the printer's sink keeps them.
#pragma once

#include <optional>

#include "printer/search_stats.h"

namespace zk::printer {

// What the search worker learns of one searched file.
struct SearchOutcome {
  // The sink's statistics for the file, when it keeps them.
  std::optional<SearchStats> stats;
  // Whether the file counts as matched.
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
