#include "core/serial.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli/messages.h"
#include "core/haystack.h"
#include "core/search_worker.h"
#include "core/summary.h"
#include "core/walk_haystack.h"
#include "platform/io_error.h"
#include "printer/stdout_stream.h"

namespace zk::core {
namespace {

bool is_broken_pipe(const platform::IoError& error) { return error.kind() == platform::IoErrorKind::BrokenPipe; }

// The walk of the record as haystacks, in the requested order.
platform::Result<std::unique_ptr<HaystackIterator>, platform::Error> haystacks_of(const HighLevelArgs& args) {
  auto walk = args.configure_walk();
  if (!walk.ok()) return std::move(walk).take_error();
  std::unique_ptr<HaystackIterator> haystacks =
      std::make_unique<WalkHaystackIter>(walk.value().build(), HaystackBuilder(args.paths_implicit));
  return args.sort_haystacks(std::move(haystacks));
}

// Writes out what standard output still holds. Block-buffered output would
// otherwise be written when the stream is released, where a failure (a full
// disk) goes unreported; a broken pipe still ends quietly, and so does a
// stream that failed before, whose failure was reported where it happened.
platform::Result<void, platform::Error> final_flush(printer::StdoutStream& out) {
  if (out.write_failed()) return {};
  auto flushed = out.flush();
  if (!flushed.ok() && !is_broken_pipe(flushed.error())) {
    return platform::make_err(platform::Error::from_io(std::move(flushed).take_error().error));
  }
  return {};
}

}  // namespace

platform::Result<bool, platform::Error> search_serially(const HighLevelArgs& args, SearchMode mode) {
  const SummaryClock::time_point start = SummaryClock::now();
  auto haystacks = haystacks_of(args);
  if (!haystacks.ok()) return std::move(haystacks).take_error();
  std::optional<printer::SearchStats> total;
  if (args.stats) total.emplace();
  auto matcher = args.build_matcher();
  if (!matcher.ok()) return std::move(matcher).take_error();
  auto built = args.build_search_worker(std::move(matcher).value(), args.build_searcher(),
                                        args.build_printer(mode, args.build_stdout()));
  if (!built.ok()) return std::move(built).take_error();
  SearchWorker<printer::StdoutStream> worker = std::move(built).value();

  bool matched = false;
  bool searched = false;
  std::unique_ptr<HaystackIterator> iterator = std::move(haystacks).value();
  while (std::optional<Haystack> haystack = iterator->next()) {
    searched = true;
    auto result = worker.search_to_stdout(*haystack);
    if (!result.ok()) {
      if (is_broken_pipe(result.error())) {
        // The reader went away while this file's results were being
        // written: the run ends quietly, and the file counts as matched
        // only when it had a match before then, as in the parallel search,
        // where a file's result is known before its output is printed. An
        // error reported before still makes the status 2.
        matched = matched || worker.failed_search_had_match();
        break;
      }
      cli::set_errored();
      cli::print_message(std::string(haystack->path()) + ": " + result.error().display());
      // Standard output itself failed (a full disk, a closed descriptor):
      // nothing more can be written, so the search stops, reported once.
      if (worker.printer().writer().write_failed()) break;
      continue;
    }
    matched = matched || result.value().has_match;
    if (total && result.value().stats) total->add(*result.value().stats);
    if (matched && args.quit_on_match) break;
  }
  // Ends a walk that stopped early.
  iterator.reset();

  if (args.paths_implicit && !searched) report_nothing_searched();
  printer::StdoutStream& out = worker.printer().writer();
  if (total) (void)write_stats_summary(mode, *total, start, out);
  if (auto flushed = final_flush(out); !flushed.ok()) return std::move(flushed).take_error();
  return matched;
}

platform::Result<bool, platform::Error> list_files_serially(const HighLevelArgs& args) {
  auto haystacks = haystacks_of(args);
  if (!haystacks.ok()) return std::move(haystacks).take_error();
  std::unique_ptr<HaystackIterator> iterator = std::move(haystacks).value();
  auto printer = args.build_path_printer(args.build_stdout());
  bool matched = false;
  while (std::optional<Haystack> haystack = iterator->next()) {
    matched = true;
    if (args.quit_on_match) break;
    auto written = printer.write(haystack->path());
    if (!written.ok()) {
      if (is_broken_pipe(written.error())) break;
      return platform::make_err(platform::Error::from_io(std::move(written).take_error().error));
    }
  }
  iterator.reset();
  if (auto flushed = final_flush(printer.writer()); !flushed.ok()) return std::move(flushed).take_error();
  return matched;
}

}  // namespace zk::core
