// The parallel walk: N worker threads, each with a last-in first-out
// work-stealing deque of work items, so each walks its part of the tree
// depth first and takes the oldest half of another's queue when its own runs
// dry. A worker lists a directory once (the listing gives each child's type
// without a system call), applies the skip rules of the single-threaded walk
// to each child before queueing it, and hands every result to its own
// visitor, whose answer can skip a directory's contents or stop every
// worker. The walk itself takes no lock; idle workers sleep 1 ms between
// attempts (longer when many wait, see below), and the last worker to find
// nothing leaves a Quit message that a worker with work to finish passes
// on; waiting workers end as soon as they see that no worker is active.
// Visitors are made on the starting thread before any worker starts; each
// is used by one thread only.
//
// The cost of a walk grows linearly with the number of workers, which is at
// most `kMaxWorkers`: an idle worker tries a bounded number of victims per
// attempt, going on where its last attempt stopped; a waiting worker
// sleeps one millisecond per 16 waiting workers (at least 1, at most 16),
// so that all of them together wake at most about 64 times a millisecond
// however many they are; and the end needs no message passed from worker
// to worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ignore/error.h"
#include "ignore/file_identity.h"
#include "ignore/ignore.h"
#include "ignore/walk.h"
#include "ignore/walk_entry.h"
#include "platform/directory.h"
#include "platform/result.h"
#include "platform/work_stealing_deque.h"

namespace zk::ignore {

// A visitor's answer to one result.
enum class WalkDecision : std::uint8_t {
  Continue = 0,
  // Do not walk this directory's contents; for other entries as Continue.
  Skip = 1,
  // Stop the whole walk: every worker ends after its current item.
  Quit = 2,
};

// One worker's consumer of results; made on the starting thread, then used
// by exactly one worker thread.
class EntryVisitor {
 public:
  virtual ~EntryVisitor() = default;
  // Takes one result and says how the walk goes on.
  virtual WalkDecision visit(WalkResult result) = 0;
};

// The visitor that calls a closure of the caller.
class ClosureVisitor final : public EntryVisitor {
 public:
  using Closure = std::function<WalkDecision(WalkResult)>;
  explicit ClosureVisitor(Closure closure) : closure_(std::move(closure)) {}
  WalkDecision visit(WalkResult result) override { return closure_(std::move(result)); }

 private:
  Closure closure_;
};

// The caller's maker of visitors, used only on the starting thread.
class EntryVisitorFactory {
 public:
  virtual ~EntryVisitorFactory() = default;
  // A new visitor.
  virtual std::unique_ptr<EntryVisitor> build() = 0;
};

// One entry still to be processed, with the handle of its directory.
struct WalkWorkItem {
  // The device of the walk root it descends from; only with one file system.
  std::optional<std::uint64_t> root_volume;
  WalkEntry entry;
  Ignore ignore;
};

// What the deques carry: work, or the signal that the walk ends.
struct WalkMessage {
  // None for Quit.
  std::optional<WalkWorkItem> work;

  static WalkMessage quit() { return WalkMessage{std::nullopt}; }
  bool is_quit() const { return !work.has_value(); }
};

using WalkStealers = std::vector<platform::Stealer<WalkMessage>>;

// One worker's queue and the steal handles of every worker's queue.
struct WorkQueue {
  // The most other workers one receive tries.
  static constexpr std::size_t kMaxStealTries = 16;

  std::size_t index = 0;
  platform::WorkStealingDeque<WalkMessage> deque;
  std::shared_ptr<const WalkStealers> steal_handles;
  // Where the next receive starts among the other workers (0 is index+1);
  // stays 0 while there are no more of them than `kMaxStealTries`.
  std::size_t steal_cursor = 0;

  // Pops from the own deque; when it is empty, tries other workers once
  // each, in the order index+1, ..., N-1, 0, ..., index-1, and takes the
  // first message a batch steal gives. With more than `kMaxStealTries`
  // others, one receive tries that many, starting where the last fruitless
  // receive stopped.
  std::optional<WalkMessage> receive();
};

// The settings every worker reads; immutable while the workers run.
struct WalkWorkerSettings {
  std::optional<std::uint64_t> max_depth;
  std::optional<std::uint64_t> max_file_size;
  bool follow_links = false;
  std::shared_ptr<const FileIdentity> own_output;
};

// One worker thread's state.
class WalkWorker {
 public:
  WalkWorker(const WalkWorkerSettings& settings, WorkQueue queue, std::unique_ptr<EntryVisitor> visitor,
             std::shared_ptr<std::atomic<bool>> quit_flag, std::shared_ptr<std::atomic<std::size_t>> active_workers);

  // Processes items until there are none or the walk quits.
  void run();
  // The next item; none when this worker is to end.
  std::optional<WalkWorkItem> next_item();
  // Visits the item's entry and, for a directory, queues its children.
  WalkDecision process_item(WalkWorkItem item);
  // Applies the skip rules to one listing record at `depth` below `item`'s
  // directory and queues what survives; failures are visited.
  WalkDecision queue_child(const WalkWorkItem& item, platform::DirectoryRecord record, std::uint64_t depth);
  // Whether directory `path` (at `depth`, reached through a followed link)
  // is one of the directories from `handle`'s up to the walk root's:
  // a Loop error then, or an I/O error when an identity cannot be read.
  static platform::Result<void, IgnoreError> check_link_loop(const Ignore& handle, std::string_view path,
                                                              std::uint64_t depth);

 private:
  WalkDecision visit(WalkResult result) { return visitor_->visit(std::move(result)); }

  const WalkWorkerSettings& settings_;
  WorkQueue queue_;
  std::unique_ptr<EntryVisitor> visitor_;
  std::shared_ptr<std::atomic<bool>> quit_flag_;
  std::shared_ptr<std::atomic<std::size_t>> active_workers_;
};

// A walk over the builder's roots on several threads; runs once.
class ParallelDirWalk {
 public:
  // Walks everything, handing every result to visitors made by `factory`,
  // and returns when every worker thread has ended.
  void run(EntryVisitorFactory& factory) &&;

  // The most workers a walk runs, whatever it is asked for: far more than
  // any machine has processors, and few enough that per-worker state
  // (queues, visitors, threads) stays small.
  static constexpr std::size_t kMaxWorkers = 1024;

  // The number of workers for `threads` (0: the processors, 1 when none are
  // reported, at most 12), never more than `kMaxWorkers`.
  static std::size_t worker_count(std::size_t threads, std::size_t processors);

 private:
  friend class DirWalkBuilder;
  ParallelDirWalk(std::vector<std::string> root_paths, Ignore root_ignore, WalkWorkerSettings settings,
                  bool one_file_system, std::size_t threads)
      : root_paths_(std::move(root_paths)),
        root_ignore_(std::move(root_ignore)),
        settings_(std::move(settings)),
        one_file_system_(one_file_system),
        threads_(threads) {}

  std::vector<std::string> root_paths_;
  Ignore root_ignore_;
  WalkWorkerSettings settings_;
  bool one_file_system_;
  std::size_t threads_;
};

}  // namespace zk::ignore
