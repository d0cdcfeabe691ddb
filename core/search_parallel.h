// The search on many threads.
//
// One template search worker is built with its printer writing into a
// print buffer; the parallel walk asks the `SearchVisitorFactory` for one
// visitor per walker thread, and each visitor owns a clone of the template
// (its own matcher caches, searcher buffers, printer and buffer). A visitor
// searches each haystack into its buffer, adds the file's statistics to the
// total under the statistics lock, then prints the buffer whole with the
// `PrintBufferWriter`, so the output of two files never interleaves. The
// statistics lock is never held while printing except by the summary at
// the end, which takes it before the standard-output lock. A broken pipe
// ends the walk quietly; any other failure to print ends it after one
// message; --quiet without statistics ends it at the first match.
#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "core/haystack.h"
#include "core/high_args.h"
#include "core/search_worker.h"
#include "ignore/parallel_walk.h"
#include "platform/error.h"
#include "platform/result.h"
#include "printer/print_buffer.h"
#include "printer/print_buffer_writer.h"
#include "printer/search_stats.h"

namespace zk::core {

// Searches the record's paths on the record's number of threads (not 1);
// whether anything matched, or the error of building the matcher, the
// preprocessor lookup or the walk configuration. Errors of single files are
// messages and do not end the search.
platform::Result<bool, platform::Error> search_parallel(const HighLevelArgs& args);

// The total statistics of a parallel search and the lock around them.
struct StatsTotal {
  explicit StatsTotal(printer::SearchStats zero) : total(zero) {}
  std::mutex mutex;
  printer::SearchStats total;  // guarded by `mutex`
};

// One walker thread's search state: its own worker, and references to what
// all threads share.
class SearchVisitorClosure {
 public:
  SearchVisitorClosure(SearchWorker<printer::PrintBuffer> worker, const HaystackBuilder& haystacks,
                       std::atomic<bool>& searched, std::atomic<bool>& matched, std::atomic<bool>& output_failed,
                       StatsTotal* stats, printer::PrintBufferWriter& writer, const HighLevelArgs& args)
      : worker_(std::move(worker)),
        haystacks_(haystacks),
        searched_(searched),
        matched_(matched),
        output_failed_(output_failed),
        stats_(stats),
        writer_(writer),
        args_(args) {}

  // Searches the haystack of `result` (if any) and prints its output whole;
  // Quit after a broken pipe or another failure to print (reported by the
  // first thread only), or once anything matched under --quiet without
  // statistics; Continue otherwise. Never Skip.
  ignore::WalkDecision call_mut(ignore::WalkResult result);

 private:
  SearchWorker<printer::PrintBuffer> worker_;
  const HaystackBuilder& haystacks_;
  std::atomic<bool>& searched_;
  std::atomic<bool>& matched_;
  // Set by the first thread whose print fails other than by a broken pipe.
  std::atomic<bool>& output_failed_;
  StatsTotal* stats_;  // none without statistics
  printer::PrintBufferWriter& writer_;
  const HighLevelArgs& args_;
};

// Makes one visitor per walker thread, each over a clone of the template
// worker. Used on the starting thread only.
class SearchVisitorFactory final : public ignore::EntryVisitorFactory {
 public:
  SearchVisitorFactory(const SearchWorker<printer::PrintBuffer>& template_worker, const HaystackBuilder& haystacks,
                       std::atomic<bool>& searched, std::atomic<bool>& matched, std::atomic<bool>& output_failed,
                       StatsTotal* stats, printer::PrintBufferWriter& writer, const HighLevelArgs& args)
      : template_worker_(template_worker),
        haystacks_(haystacks),
        searched_(searched),
        matched_(matched),
        output_failed_(output_failed),
        stats_(stats),
        writer_(writer),
        args_(args) {}

  // A visitor over a fresh clone of the template worker.
  std::unique_ptr<ignore::EntryVisitor> build() override;

 private:
  const SearchWorker<printer::PrintBuffer>& template_worker_;
  const HaystackBuilder& haystacks_;
  std::atomic<bool>& searched_;
  std::atomic<bool>& matched_;
  // Set by the first thread whose print fails other than by a broken pipe.
  std::atomic<bool>& output_failed_;
  StatsTotal* stats_;
  printer::PrintBufferWriter& writer_;
  const HighLevelArgs& args_;
};

}  // namespace zk::core
