// The parallel search's twelve steps, its visitor factory and the visitor.
#include "core/search_parallel.h"

#include <optional>
#include <string>
#include <utility>

#include "cli/messages.h"
#include "core/run.h"
#include "core/summary.h"
#include "platform/fatal.h"

namespace zk::core {
namespace {

// "zk: {path}: {error}" while messages are on; the error flag either way.
void report_haystack_error(const Haystack& haystack, const platform::IoError& error) {
  cli::set_errored();
  cli::print_message(std::string(haystack.path()) + ": " + error.display());
}

}  // namespace

ignore::WalkDecision SearchVisitorClosure::call_mut(ignore::WalkResult result) {
  // Standard output has failed on another thread: nothing more is searched.
  if (output_failed_.load()) return ignore::WalkDecision::Quit;
  std::optional<Haystack> haystack = haystacks_.build_from_walk_result(std::move(result));
  if (!haystack) return ignore::WalkDecision::Continue;
  // Counted before the search: a file that then fails to open was searched.
  searched_.store(true);
  printer::PrintBuffer& buffer = worker_.printer().writer();
  buffer.clear();
  // A child's output is printed as soon as it has been searched, before the
  // child is waited for; the buffer is then empty and prints nothing below.
  std::optional<platform::Result<void, platform::IoError>> printed_early;
  auto searched = worker_.search_into_buffer(*haystack, [&] {
    printed_early = writer_.print(buffer);
    buffer.clear();
  });
  if (!searched.ok()) {
    report_haystack_error(*haystack, searched.error());
    if (!printed_early || printed_early->ok()) return ignore::WalkDecision::Continue;
    // What the child gave could not be written either: the walk stops, and
    // as on one thread the file's own failure is the one reported.
    if (printed_early->error().kind() != platform::IoErrorKind::BrokenPipe) output_failed_.store(true);
    return ignore::WalkDecision::Quit;
  }
  const SearchResult& outcome = searched.value();
  if (outcome.has_match) matched_.store(true);
  if (stats_ != nullptr) {
    if (!outcome.stats) platform::fatal_internal_error("a search that gathers statistics returned none");
    const std::lock_guard<std::mutex> lock(stats_->mutex);
    stats_->total.add(*outcome.stats);
  }
  auto printed = printed_early ? std::move(*printed_early) : writer_.print(buffer);
  if (!printed.ok()) {
    if (printed.error().kind() == platform::IoErrorKind::BrokenPipe) return ignore::WalkDecision::Quit;
    // Any other failure of standard output (a full disk, a closed
    // descriptor) is reported by the first thread to meet it, and the walk
    // stops as it does under --quiet.
    if (!output_failed_.exchange(true)) report_haystack_error(*haystack, printed.error());
    return ignore::WalkDecision::Quit;
  }
  if (args_.quit_on_match && matched_.load()) return ignore::WalkDecision::Quit;
  return ignore::WalkDecision::Continue;
}

std::unique_ptr<ignore::EntryVisitor> SearchVisitorFactory::build() {
  auto closure = std::make_shared<SearchVisitorClosure>(template_worker_.clone(), haystacks_, searched_, matched_,
                                                        output_failed_, stats_, writer_, args_);
  return std::make_unique<ignore::ClosureVisitor>(
      [closure](ignore::WalkResult&& result) { return closure->call_mut(std::move(result)); });
}

platform::Result<bool, platform::Error> search_parallel(const HighLevelArgs& args) {
  const SummaryClock::time_point start = SummaryClock::now();
  printer::PrintBufferWriter writer(color_choice_of(args.color_mode));
  writer.set_separator(args.file_separator);

  auto matcher = args.build_matcher();
  if (!matcher.ok()) return std::move(matcher).take_error();
  searcher::LineSearcher searcher = args.build_searcher();
  const flags::SearchMode mode = args.run_mode.search;
  // With several threads the printer writes no separator between files;
  // the writer puts it between printed buffers instead.
  auto printer = args.build_printer(mode, writer.buffer());
  auto built = args.build_search_worker(std::move(matcher).value(), std::move(searcher), std::move(printer));
  if (!built.ok()) return std::move(built).take_error();
  SearchWorker<printer::PrintBuffer> template_worker = std::move(built).value();

  // Configured only now, so a matcher error comes before a walk error.
  auto walk_builder = args.configure_walk();
  if (!walk_builder.ok()) return std::move(walk_builder).take_error();
  ignore::ParallelDirWalk walk = walk_builder.value().build_parallel();

  std::atomic<bool> matched{false};
  std::atomic<bool> searched{false};
  std::atomic<bool> output_failed{false};
  std::optional<StatsTotal> stats;
  if (args.stats) stats.emplace(*args.stats);
  const HaystackBuilder haystacks(args.paths_implicit);
  SearchVisitorFactory factory(template_worker, haystacks, searched, matched, output_failed,
                               stats ? &*stats : nullptr, writer, args);
  std::move(walk).run(factory);

  if (args.paths_implicit && !searched.load()) report_nothing_searched();
  if (stats) {
    // The statistics lock before the standard-output lock, as everywhere.
    const std::lock_guard<std::mutex> lock(stats->mutex);
    printer::PrintBuffer& buffer = template_worker.printer().writer();
    if (write_stats_summary(mode, stats->total, start, buffer).ok()) (void)writer.print(buffer);
  }
  return matched.load();
}

}  // namespace zk::core
