// The parallel walk: dealing the roots, the workers' loop, processing a
// directory (list once, then queue each surviving child), the link-loop
// check, and the protocol that ends the walk.
#include "ignore/parallel_walk.h"

#include <algorithm>
#include <latch>
#include <string_view>
#include <utility>

#include "ignore/skip_log.h"
#include "platform/fatal.h"
#include "platform/processors.h"
#include "platform/threads.h"

namespace zk::ignore {

namespace {

constexpr std::size_t kMaxAutomaticWorkers = 12;

// A waiting worker sleeps 1 ms, or with many waiting one millisecond per
// kIdleWakeupsPerMillisecond of them, up to kMaxIdleSleep: the waiting
// workers together wake about 16 times a millisecond while at most 256
// wait, and never more than kMaxWorkers / kMaxIdleSleep times. The ceiling
// bounds how late a waiting worker sees new work, the end of the walk or a
// Quit.
constexpr std::size_t kIdleWakeupsPerMillisecond = 16;
constexpr std::size_t kMaxIdleSleep = 16;

// How long one waiting worker sleeps when `waiting` workers wait.
std::uint32_t idle_sleep_milliseconds(std::size_t waiting) {
  return static_cast<std::uint32_t>(std::clamp<std::size_t>(waiting / kIdleWakeupsPerMillisecond, 1, kMaxIdleSleep));
}

IgnoreError path_io_error(std::string_view path, platform::IoError error) {
  return IgnoreError::io(std::move(error)).with_path(std::string(path));
}

}  // namespace

ParallelDirWalk DirWalkBuilder::build_parallel() const {
  const std::optional<std::string> cwd = current_dir();
  Ignore root_ignore =
      ignore_builder_.build(cwd ? std::optional<std::string_view>(*cwd) : std::optional<std::string_view>());
  WalkWorkerSettings settings;
  settings.max_depth = max_depth_;
  settings.max_file_size = max_file_size_;
  settings.follow_links = follow_links_;
  settings.own_output = own_output_;
  return ParallelDirWalk(root_paths_, std::move(root_ignore), std::move(settings), one_file_system_, threads_);
}

std::optional<WalkMessage> WorkQueue::receive() {
  if (std::optional<WalkMessage> own = deque.pop()) return own;
  const WalkStealers& handles = *steal_handles;
  const std::size_t others = handles.size() - 1;
  if (others == 0) return std::nullopt;
  const std::size_t tries = std::min(others, kMaxStealTries);
  for (std::size_t step = 0; step < tries; ++step) {
    const std::size_t victim = (index + 1 + (steal_cursor + step) % others) % handles.size();
    // Empty and Retry alike: that victim has nothing now.
    platform::Steal<WalkMessage> stolen = handles[victim].steal_batch_and_pop(deque);
    if (stolen.is_success()) return std::move(stolen.value);
  }
  steal_cursor = (steal_cursor + tries) % others;
  return std::nullopt;
}

WalkWorker::WalkWorker(const WalkWorkerSettings& settings, WorkQueue queue, std::unique_ptr<EntryVisitor> visitor,
                       std::shared_ptr<std::atomic<bool>> quit_flag,
                       std::shared_ptr<std::atomic<std::size_t>> active_workers)
    : settings_(settings),
      queue_(std::move(queue)),
      visitor_(std::move(visitor)),
      quit_flag_(std::move(quit_flag)),
      active_workers_(std::move(active_workers)) {}

void WalkWorker::run() {
  while (std::optional<WalkWorkItem> item = next_item()) {
    if (process_item(std::move(*item)) == WalkDecision::Quit) quit_flag_->store(true, std::memory_order_seq_cst);
  }
}

std::optional<WalkWorkItem> WalkWorker::next_item() {
  std::optional<WalkMessage> message = queue_.receive();
  for (;;) {
    if (quit_flag_->load(std::memory_order_seq_cst)) message = WalkMessage::quit();
    if (message && !message->is_quit()) return std::move(message->work);
    if (message) {
      // Pass the signal on to a worker that may be waiting.
      queue_.deque.push(WalkMessage::quit());
      return std::nullopt;
    }
    if (active_workers_->fetch_sub(1, std::memory_order_seq_cst) == 1) {
      // The last active worker found nothing: the walk is done.
      queue_.deque.push(WalkMessage::quit());
      return std::nullopt;
    }
    for (;;) {
      if (quit_flag_->load(std::memory_order_seq_cst)) return std::nullopt;
      // No worker active: the walk is over. Ending here, rather than on the
      // Quit message passed on from worker to worker, keeps the end of a
      // walk with many workers linear in their number.
      if (active_workers_->load(std::memory_order_seq_cst) == 0) return std::nullopt;
      message = queue_.receive();
      if (message) {
        active_workers_->fetch_add(1, std::memory_order_seq_cst);
        break;
      }
      const std::size_t workers = queue_.steal_handles->size();
      const std::size_t active = active_workers_->load(std::memory_order_relaxed);
      platform::sleep_milliseconds(idle_sleep_milliseconds(workers - std::min(workers, active)));
    }
  }
}

WalkDecision WalkWorker::process_item(WalkWorkItem item) {
  WalkEntry& entry = item.entry;
  if (!entry.is_dir()) return visit(std::move(entry));
  const std::uint64_t depth = entry.depth();
  const std::string path(entry.path());
  PartialErrorList partial;
  if (depth == 0) {
    Ignore::Entered entered = item.ignore.add_parents(path);
    item.ignore = std::move(entered.handle);
    // Problems above the root travel with the root's own entry.
    partial.push_if_some(std::move(entered.error));
  }
  bool descend = true;
  bool elsewhere = false;
  if (item.root_volume) {
    platform::Result<std::uint64_t, platform::IoError> volume = volume_serial_of_path(path);
    if (!volume.ok()) {
      if (visit(platform::make_err(path_io_error(path, std::move(volume).error()))) == WalkDecision::Quit) {
        return WalkDecision::Quit;
      }
      descend = false;
    } else {
      descend = volume.value() == *item.root_volume;
      elsewhere = !descend;
    }
  }
  const bool within_depth = !settings_.max_depth || depth < *settings_.max_depth;
  if ((!within_depth || elsewhere) && skips_logged()) {
    if (!within_depth) {
      log_depth_limit(path, *settings_.max_depth);
    } else {
      log_other_file_system(path);
    }
  }
  std::vector<platform::DirectoryRecord> records;
  std::vector<IgnoreError> deferred;
  std::optional<IgnoreError> read_error;
  if (descend && within_depth) {
    platform::Result<platform::DirectoryListing, platform::IoError> listing = platform::DirectoryListing::open(path);
    if (!listing.ok()) {
      read_error = path_io_error(path, std::move(listing).error()).with_depth(depth);
    } else {
      while (std::optional<platform::Result<platform::DirectoryRecord, platform::IoError>> record =
                 listing.value().next()) {
        if (record->ok()) {
          records.push_back(std::move(*record).value());
        } else {
          deferred.push_back(path_io_error(path, std::move(*record).error()).with_depth(depth + 1));
        }
      }
      std::vector<std::string_view> names;
      names.reserve(records.size());
      for (const platform::DirectoryRecord& record : records) names.push_back(record.name());
      Ignore::Entered entered = item.ignore.enter_dir_listed(path, names);
      item.ignore = std::move(entered.handle);
      partial.push_if_some(std::move(entered.error));
    }
  } else {
    // Not descended: no ignore file is opened or probed.
    item.ignore = item.ignore.enter_dir_unread(path);
  }
  entry.set_partial_error(std::move(partial).into_error());
  const WalkDecision decision = visit(std::move(entry));
  if (decision != WalkDecision::Continue) return decision;
  if (!descend || !within_depth) return WalkDecision::Skip;
  if (read_error) return visit(platform::make_err(std::move(*read_error)));
  for (platform::DirectoryRecord& record : records) {
    if (queue_child(item, std::move(record), depth + 1) == WalkDecision::Quit) return WalkDecision::Quit;
  }
  for (IgnoreError& error : deferred) {
    if (visit(platform::make_err(std::move(error))) == WalkDecision::Quit) return WalkDecision::Quit;
  }
  return WalkDecision::Continue;
}

WalkDecision WalkWorker::queue_child(const WalkWorkItem& item, platform::DirectoryRecord record,
                                     std::uint64_t depth) {
  WalkEntry child = WalkEntry::raw_from_listing(depth, std::move(record));
  if (settings_.follow_links && child.file_type()->is_symlink()) {
    platform::Result<WalkEntry, IgnoreError> followed = WalkEntry::raw_from_path(depth, std::string(child.path()), true);
    if (!followed.ok()) return visit(std::move(followed).take_error());
    child = std::move(followed).value();
    if (child.is_dir()) {
      platform::Result<void, IgnoreError> loop = check_link_loop(item.ignore, child.path(), depth);
      if (!loop.ok()) return visit(std::move(loop).take_error());
    }
  }
  if (const IgnoreVerdict verdict = item.ignore.verdict_for_entry(child); verdict.is_ignore()) {
    if (skips_logged()) log_ignored(child.path(), verdict);
    return WalkDecision::Continue;
  }
  if (settings_.own_output) {
    platform::Result<bool, IgnoreError> own = child.is_own_output(*settings_.own_output);
    if (!own.ok()) return visit(std::move(own).take_error());
    if (own.value()) {
      if (skips_logged()) log_own_output(child.path());
      return WalkDecision::Continue;
    }
  }
  if (settings_.max_file_size && !child.is_dir()) {
    platform::Result<platform::Metadata, IgnoreError> metadata = child.metadata();
    if (metadata.ok() && metadata.value().size > *settings_.max_file_size) {
      if (skips_logged()) log_too_large(child.path(), metadata.value().size, *settings_.max_file_size);
      return WalkDecision::Continue;
    }
  }
  queue_.deque.push(WalkMessage{WalkWorkItem{item.root_volume, std::move(child), item.ignore}});
  return WalkDecision::Continue;
}

platform::Result<void, IgnoreError> WalkWorker::check_link_loop(const Ignore& handle, std::string_view path,
                                                                std::uint64_t depth) {
  const auto failure = [&](platform::IoError error) {
    return platform::make_err(path_io_error(path, std::move(error)).with_depth(depth));
  };
  platform::Result<FileIdentity, platform::IoError> child = FileIdentity::of_path(path);
  if (!child.ok()) return failure(std::move(child).error());
  // From the directory being listed up to the walk root; the directories
  // above the root (outer parents) and the tree root are not the walk's.
  for (const IgnoreNode& node : handle.ancestry()) {
    if (node.is_outer_parent() || node.parent_node() == nullptr) break;
    platform::Result<FileIdentity, platform::IoError> ancestor = FileIdentity::of_path(node.dir_path());
    if (!ancestor.ok()) return failure(std::move(ancestor).error());
    if (ancestor.value() == child.value()) {
      return platform::make_err(IgnoreError::loop(node.dir_path(), std::string(path)).with_depth(depth));
    }
  }
  return {};
}

std::size_t ParallelDirWalk::worker_count(std::size_t threads, std::size_t processors) {
  if (threads != 0) return std::min(threads, kMaxWorkers);
  return std::min(std::max<std::size_t>(processors, 1), kMaxAutomaticWorkers);
}

void ParallelDirWalk::run(EntryVisitorFactory& factory) && {
  const std::size_t workers = worker_count(threads_, threads_ == 0 ? platform::processor_count() : 0);
  std::vector<WalkWorkItem> items;
  {
    std::unique_ptr<EntryVisitor> root_visitor = factory.build();
    for (std::string& path : root_paths_) {
      if (is_stdin_path(path)) {
        items.push_back(WalkWorkItem{std::nullopt, WalkEntry::stdin(), root_ignore_});
        continue;
      }
      std::optional<std::uint64_t> root_volume;
      if (one_file_system_) {
        platform::Result<std::uint64_t, platform::IoError> volume = volume_serial_of_path(path);
        if (!volume.ok()) {
          if (root_visitor->visit(platform::make_err(path_io_error(path, std::move(volume).error()))) ==
              WalkDecision::Quit) {
            return;
          }
          continue;
        }
        root_volume = volume.value();
      }
      platform::Result<WalkEntry, IgnoreError> entry = WalkEntry::raw_from_path(0, std::move(path), false);
      if (!entry.ok()) {
        if (root_visitor->visit(std::move(entry).take_error()) == WalkDecision::Quit) return;
        continue;
      }
      items.push_back(WalkWorkItem{root_volume, std::move(entry).value(), root_ignore_});
    }
  }
  if (items.empty()) return;

  auto quit_flag = std::make_shared<std::atomic<bool>>(false);
  auto active_workers = std::make_shared<std::atomic<std::size_t>>(workers);
  std::vector<platform::WorkStealingDeque<WalkMessage>> deques(workers);
  auto steal_handles = std::make_shared<WalkStealers>();
  steal_handles->reserve(workers);
  for (const platform::WorkStealingDeque<WalkMessage>& deque : deques) steal_handles->push_back(deque.stealer());
  // The last item to queue 0, the one before it to queue 1, and so on: with
  // one worker the roots are popped in the order given.
  std::size_t next_queue = 0;
  for (auto item = items.rbegin(); item != items.rend(); ++item) {
    deques[next_queue].push(WalkMessage{std::move(*item)});
    next_queue = (next_queue + 1) % workers;
  }
  items.clear();

  std::vector<WalkWorker> walk_workers;
  walk_workers.reserve(workers);
  for (std::size_t index = 0; index < workers; ++index) {
    walk_workers.emplace_back(settings_, WorkQueue{index, std::move(deques[index]), steal_handles}, factory.build(),
                              quit_flag, active_workers);
  }

  // Workers wait until every thread has been asked for, so that
  // `active_workers` counts exactly those that started; the queue of a
  // worker that could not start is left to the others' stealing.
  std::latch started(1);
  platform::ScopedThreads threads;
  std::size_t running = 0;
  for (WalkWorker& worker : walk_workers) {
    if (threads.spawn([&worker, &started] {
          started.wait();
          worker.run();
        })) {
      ++running;
    }
  }
  if (running == 0) {
    active_workers->store(1, std::memory_order_seq_cst);
    started.count_down();
    walk_workers.front().run();
    return;
  }
  active_workers->store(running, std::memory_order_seq_cst);
  started.count_down();
  threads.join_all();
}

}  // namespace zk::ignore
