// The search of one file by its path into a printer: the printer makes the
// file's sink, the line searcher searches the file into it, and the sink's
// match flag and statistics become the search worker's outcome.
//
// One template serves every printer and output writer: the search into a
// worker thread's print buffer (parallel search) and the search to the
// standard output stream (single-threaded search) differ only in the writer
// behind the printer. Every error of the search (opening the file, the
// configuration, reading, the sink) comes back unchanged; the sink is then
// dropped without further output.
#pragma once

#include <string_view>

#include "matcher/pattern_matcher.h"
#include "platform/io_error.h"
#include "platform/result.h"
#include "printer/print_buffer.h"
#include "printer/search_outcome.h"
#include "printer/stdout_stream.h"
#include "searcher/line_searcher.h"
#include "searcher/search.h"

namespace zk::printer {

// Searches the file at `path` into `printer` (a standard, summary or JSON
// printer over any writer). A JSON sink always counts, so its outcome
// always carries statistics. When the search fails and `had_match` is
// given, it receives whether the sink had counted the file as matched
// before the failure.
template <matcher::PatternMatcher M, typename Printer>
platform::Result<SearchOutcome, platform::IoError> search_path_with_printer(const M& matcher,
                                                                           searcher::LineSearcher& searcher,
                                                                           Printer& printer, std::string_view path,
                                                                           bool* had_match = nullptr) {
  auto sink = printer.sink_with_path(matcher, path);
  auto searched = searcher.search_path(matcher, path, sink);
  if (!searched.ok()) {
    if (had_match != nullptr) *had_match = sink.has_match();
    return std::move(searched).take_error();
  }
  return outcome_of_sink(sink);
}

// The search into a printer over a worker thread's print buffer.
template <matcher::PatternMatcher M, template <typename> typename Printer>
platform::Result<SearchOutcome, platform::IoError> search_path_into_buffer(const M& matcher,
                                                                          searcher::LineSearcher& searcher,
                                                                          Printer<PrintBuffer>& printer,
                                                                          std::string_view path) {
  return search_path_with_printer(matcher, searcher, printer, path);
}

// The search into a printer over the standard output stream.
template <matcher::PatternMatcher M, template <typename> typename Printer>
platform::Result<SearchOutcome, platform::IoError> search_path_to_stdout(const M& matcher,
                                                                        searcher::LineSearcher& searcher,
                                                                        Printer<StdoutStream>& printer,
                                                                        std::string_view path) {
  return search_path_with_printer(matcher, searcher, printer, path);
}

}  // namespace zk::printer
