// The parallel walk against the single-threaded one: on random trees (ignore
// files with good and bad rules, hidden names, sizes around the limit, links
// to files, to directories, to ancestors and to nothing) the multiset of
// results, errors by their display, is the same for 1 to 64 threads. Then
// the rules only the parallel walk has: the dealing of roots, root errors
// before any worker, Skip and Quit, the number of workers, and the hazards,
// each of which must end in time; a listing whose reading fails (made so by
// wrapping `readdir` in this test) shows when a record's error is visited.
// Also run under ThreadSanitizer.
#include "ignore/parallel_walk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <dirent.h>
#include <dlfcn.h>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/walk.h"
#include "ignore/walk_test_support.h"
#include "platform/testing/scratch_directory.h"

// Every listing of a directory named kUnlistable ends in a read error (EIO)
// after its last record, so the walks meet a failed listing record on demand.
namespace {
constexpr std::string_view kUnlistable = "zk_unlistable";

bool names_unlistable(DIR* stream) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", ::dirfd(stream));
  char target[4096];
  const ssize_t length = ::readlink(link, target, sizeof target);
  if (length <= 0) return false;
  const std::string_view path(target, static_cast<std::size_t>(length));
  return path.size() > kUnlistable.size() && path.substr(path.size() - kUnlistable.size()) == kUnlistable &&
         path[path.size() - kUnlistable.size() - 1] == '/';
}
}  // namespace

extern "C" struct dirent* readdir(DIR* stream) {
  using Real = struct dirent* (*)(DIR*);
  static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "readdir"));
  errno = 0;
  struct dirent* entry = real(stream);
  if (entry == nullptr && errno == 0 && names_unlistable(stream)) errno = EIO;
  return entry;
}

namespace zk::ignore {
namespace {

using testing::all_rules_off;
using testing::CollectingFactory;
using testing::joined;
using testing::parallel_lines;
using testing::serial_lines_with_partials;

std::string test_label() {
  return std::string("pwalk_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

std::vector<std::string> sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A random tree below `scratch`/t; the scratch directory itself holds an
// ignore file with a bad line, read as a parent of the root.
void build_random_tree(const platform::testing::ScratchDirectory& scratch, std::uint32_t seed) {
  std::mt19937 random(seed);
  const auto chance = [&](int percent) { return static_cast<int>(random() % 100) < percent; };
  scratch.write_file(".ignore", "{a\n*.skip\n");
  scratch.make_directory("t");
  const char* const names[] = {"a", "b.log", "keep.log", ".h", "c.skip", "d", "e.txt", "sub", "B", "f"};
  const char* const rules[] = {"*.log\n", "!keep.log\n", "sub/\n", "{a\n", ".h\n", "d\n", "/e.txt\n", "!d\n"};
  std::vector<std::pair<std::string, int>> stack = {{"t", 0}};
  std::vector<std::string> directories = {"t"};
  while (!stack.empty()) {
    const auto [dir, depth] = stack.back();
    stack.pop_back();
    if (chance(40)) {
      std::string text;
      for (int line = 0; line < 3; ++line) text += rules[random() % std::size(rules)];
      scratch.write_file(dir + "/.ignore", text);
    }
    const int children = static_cast<int>(random() % 6);
    for (int i = 0; i < children; ++i) {
      const std::string child = dir + "/" + names[random() % std::size(names)] + std::to_string(i);
      const int kind = static_cast<int>(random() % 10);
      if (kind < 3 && depth < 4) {
        scratch.make_directory(child);
        directories.push_back(child);
        stack.push_back({child, depth + 1});
      } else if (kind == 3) {
        // A link to an ancestor (a loop when followed), or to a sibling tree.
        const std::string& target = directories[random() % directories.size()];
        scratch.make_symlink(scratch / target, child);
      } else if (kind == 4) {
        scratch.make_symlink(chance(50) ? "missing" : "../" + std::string("e.txt0"), child);
      } else {
        scratch.write_file(child, std::string(95 + random() % 10, 'x'));
      }
    }
  }
}

TEST(ParallelWalk, SameResultsAsTheSerialWalkForOneToSixtyFourThreads) {
  struct Config {
    bool follow;
    std::optional<std::uint64_t> max_depth;
    std::optional<std::uint64_t> max_file_size;
    bool rules_on;
  };
  const Config configs[] = {{false, std::nullopt, std::nullopt, true},
                            {true, std::nullopt, 100, true},
                            {true, 2, std::nullopt, false},
                            {false, 1, 99, true}};
  for (std::uint32_t seed = 1; seed <= 4; ++seed) {
    platform::testing::ScratchDirectory scratch(test_label() + "_" + std::to_string(seed));
    build_random_tree(scratch, seed);
    for (const Config& config : configs) {
      DirWalkBuilder builder;
      if (!config.rules_on) all_rules_off(builder);
      builder.ignore_builder().settings().use_global_excludes = false;
      builder.add_root(scratch / "t");
      builder.add_root(scratch / "t/missing_root");
      builder.set_follow_links(config.follow);
      builder.set_max_depth(config.max_depth);
      builder.set_max_file_size(config.max_file_size);
      const std::vector<std::string> expected = sorted(serial_lines_with_partials(builder));
      ASSERT_GT(expected.size(), 2u);
      // Every thread count on the first tree, a few on the others.
      for (std::size_t threads = 1; threads <= 64; threads += seed == 1 ? 1 : 9) {
        builder.set_threads(threads);
        const std::vector<std::string> got = sorted(
            testing::within_seconds(20, "the parallel walk", [&] { return parallel_lines(builder); }));
        ASSERT_EQ(joined(got), joined(expected))
            << "seed " << seed << ", " << threads << " threads, follow " << config.follow;
      }
    }
  }
}

// A thread count far above the ceiling runs the ceiling's workers and
// walks as one thread does.
TEST(ParallelWalk, ThreadsAboveTheCeilingWalkAsOne) {
  platform::testing::ScratchDirectory scratch(test_label());
  build_random_tree(scratch, 1);
  DirWalkBuilder builder;
  builder.ignore_builder().settings().use_global_excludes = false;
  builder.add_root(scratch / "t");
  const std::vector<std::string> expected = sorted(serial_lines_with_partials(builder));
  builder.set_threads(ParallelDirWalk::kMaxWorkers * 4);
  const std::vector<std::string> got =
      sorted(testing::within_seconds(60, "the parallel walk", [&] { return parallel_lines(builder); }));
  EXPECT_EQ(joined(got), joined(expected));
}

// With two workers the roots are dealt from the last: c and a to worker 0
// (a on top), b to worker 1. Each worker pops its own queue before it
// steals, so while each holds on to its first item, worker 0's is a and
// worker 1's is b.
TEST(ParallelWalk, RootsAreDealtFromTheLast) {
  platform::testing::ScratchDirectory scratch(test_label());
  for (const char* name : {"a", "b", "c"}) scratch.write_file(name, "x");
  class FirstSeen : public EntryVisitorFactory {
   public:
    std::unique_ptr<EntryVisitor> build() override {
      const std::size_t index = firsts.size();
      firsts.emplace_back();
      return std::make_unique<ClosureVisitor>([this, index](WalkResult result) {
        if (firsts[index].empty()) firsts[index] = testing::line_of(result);
        if (index == 0) return WalkDecision::Continue;  // the root visitor
        // Each worker holds its first item until the other has one (at most
        // 5 s), so neither can steal before the other has popped.
        started[index - 1].store(true);
        for (int waited = 0; !started[2 - index].load() && waited < 5000; ++waited) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return WalkDecision::Continue;
      });
    }
    std::vector<std::string> firsts;  // the root visitor's, then each worker's
    std::atomic<bool> started[2] = {false, false};
  };
  for (int round = 0; round < 10; ++round) {
    DirWalkBuilder builder;
    for (const char* name : {"a", "b", "c"}) builder.add_root(scratch / name);
    builder.set_threads(2);
    FirstSeen factory;
    factory.firsts.reserve(3);
    builder.build_parallel().run(factory);
    ASSERT_EQ(factory.firsts.size(), 3u);
    EXPECT_EQ(factory.firsts[1], scratch / "a");
    EXPECT_EQ(factory.firsts[2], scratch / "b");
  }
  // One worker: the roots in the order given, standard input among them once.
  DirWalkBuilder builder;
  builder.add_root(scratch / "a");
  builder.add_root("-");
  builder.add_root(scratch / "b");
  builder.add_root(scratch / "c");
  builder.set_threads(1);
  EXPECT_EQ(joined(parallel_lines(builder)), joined({scratch / "a", "<stdin>", scratch / "b", scratch / "c"}));
}

TEST(ParallelWalk, RootErrorsReachTheRootVisitorBeforeAnyWorker) {
  platform::testing::ScratchDirectory scratch(test_label());
  DirWalkBuilder builder;
  builder.add_root(scratch / "missing1");
  builder.add_root(scratch / "missing2");
  builder.set_threads(4);
  CollectingFactory factory;
  builder.build_parallel().run(factory);
  EXPECT_EQ(factory.visitors_made, 1u) << "no worker visitor is made when every root fails";
  EXPECT_EQ(factory.lines.size(), 2u);

  // Quit on the first root's error: the run ends there.
  scratch.write_file("present", "x");
  builder.add_root(scratch / "present");
  CollectingFactory quitting([](const WalkResult&) { return WalkDecision::Quit; });
  builder.build_parallel().run(quitting);
  EXPECT_EQ(quitting.visitors_made, 1u);
  EXPECT_EQ(joined(quitting.lines), joined({"error: " + (scratch / "missing1") + ": No such file or directory (os error 2)"}));

  // One file system: a root whose device cannot be read is dropped likewise.
  DirWalkBuilder one_fs;
  one_fs.add_root(scratch / "missing1");
  one_fs.set_one_file_system(true);
  CollectingFactory volume;
  one_fs.build_parallel().run(volume);
  EXPECT_EQ(volume.visitors_made, 1u);
  EXPECT_EQ(volume.lines.size(), 1u);
}

TEST(ParallelWalk, SkipAndQuit) {
  platform::testing::ScratchDirectory scratch(test_label());
  for (const char* dir : {"d", "d/skipped", "d/skipped/deep", "d/kept"}) scratch.make_directory(dir);
  for (const char* file : {"d/skipped/f", "d/skipped/deep/g", "d/kept/h"}) scratch.write_file(file, "x");
  for (std::size_t threads : {1u, 3u, 8u}) {
    DirWalkBuilder builder;
    all_rules_off(builder);
    builder.add_root(scratch / "d");
    builder.set_threads(threads);
    const std::string skipped = scratch / "d/skipped";
    CollectingFactory skipping([&](const WalkResult& result) {
      return result.ok() && result.value().path() == skipped ? WalkDecision::Skip : WalkDecision::Continue;
    });
    builder.build_parallel().run(skipping);
    EXPECT_EQ(joined(sorted(skipping.lines)),
              joined({scratch / "d", scratch / "d/kept", scratch / "d/kept/h", skipped}))
        << threads << " threads";

    std::atomic<int> seen{0};
    CollectingFactory quitting([&](const WalkResult&) {
      ++seen;
      return WalkDecision::Quit;
    });
    testing::within_seconds(10, "a walk told to quit", [&] {
      builder.build_parallel().run(quitting);
      return 0;
    });
    EXPECT_EQ(seen.load(), 1) << "the root's Quit stops every worker, " << threads << " threads";
  }
}

// A listing record that fails is visited after the directory's children
// have been queued, before any of them is visited (one worker), and not at
// all when a Quit comes first; both walks report it alike.
TEST(ParallelWalk, FailedListingRecordIsVisitedAfterTheChildrenAreQueued) {
  platform::testing::ScratchDirectory scratch(test_label());
  const std::string dir = scratch / std::string(kUnlistable);
  scratch.make_directory(std::string(kUnlistable));
  scratch.write_file(std::string(kUnlistable) + "/x", "x");
  scratch.write_file(std::string(kUnlistable) + "/y", "x");
  const std::string record_error = "error: " + dir + ": Input/output error (os error 5)";
  DirWalkBuilder builder;
  all_rules_off(builder);
  builder.add_root(dir);
  builder.set_threads(1);
  const std::vector<std::string> lines = parallel_lines(builder);
  ASSERT_EQ(lines.size(), 4u) << joined(lines);
  EXPECT_EQ(joined({lines[0], lines[1]}), joined({dir, record_error}));
  EXPECT_EQ(joined(sorted({lines[2], lines[3]})), joined({dir + "/x", dir + "/y"}));
  EXPECT_EQ(joined(sorted(serial_lines_with_partials(builder))), joined(sorted(lines)));

  // A broken link met while queueing: the visitor quits on its error, so the
  // record's error, visited later, is lost.
  scratch.make_symlink("missing", std::string(kUnlistable) + "/broken");
  builder.set_follow_links(true);
  CollectingFactory quitting(
      [](const WalkResult& result) { return result.ok() ? WalkDecision::Continue : WalkDecision::Quit; });
  builder.build_parallel().run(quitting);
  EXPECT_EQ(joined(quitting.lines),
            joined({dir, "error: " + dir + "/broken: No such file or directory (os error 2)"}));
}

TEST(ParallelWalk, WorkerCount) {
  EXPECT_EQ(ParallelDirWalk::worker_count(0, 32), 12u);
  EXPECT_EQ(ParallelDirWalk::worker_count(0, 4), 4u);
  EXPECT_EQ(ParallelDirWalk::worker_count(0, 0), 1u);
  EXPECT_EQ(ParallelDirWalk::worker_count(20, 4), 20u);
  EXPECT_EQ(ParallelDirWalk::worker_count(ParallelDirWalk::kMaxWorkers, 4), ParallelDirWalk::kMaxWorkers);
  EXPECT_EQ(ParallelDirWalk::worker_count(ParallelDirWalk::kMaxWorkers + 1, 4), ParallelDirWalk::kMaxWorkers);
  EXPECT_EQ(ParallelDirWalk::worker_count(~std::size_t{0}, 4), ParallelDirWalk::kMaxWorkers);
}

// A receive tries every other worker while there are at most
// kMaxStealTries of them; with more, each fruitless receive tries the next
// kMaxStealTries, so idle workers cost no more per attempt however many
// there are, and every victim is still reached in turn.
TEST(ParallelWalk, ReceiveTriesABoundedRunOfVictims) {
  const auto queues_with_message_at = [](std::size_t count, std::size_t holder) {
    std::vector<platform::WorkStealingDeque<WalkMessage>> deques(count);
    auto handles = std::make_shared<WalkStealers>();
    for (const auto& deque : deques) handles->push_back(deque.stealer());
    deques[holder].push(WalkMessage::quit());
    std::vector<WorkQueue> queues;
    for (std::size_t index = 0; index < count; ++index) {
      queues.push_back(WorkQueue{index, std::move(deques[index]), handles});
    }
    return queues;
  };
  const std::size_t few = WorkQueue::kMaxStealTries + 1;
  std::vector<WorkQueue> small = queues_with_message_at(few, 0);
  EXPECT_TRUE(small[1].receive().has_value()) << "the last of " << few - 1 << " others is tried at once";

  // Worker 0 of 40: others 1..39, the message at 35, tried on the third
  // receive (1-16, 17-32, then 33-39 and 1-9).
  std::vector<WorkQueue> many = queues_with_message_at(40, 35);
  EXPECT_FALSE(many[0].receive().has_value());
  EXPECT_FALSE(many[0].receive().has_value());
  std::optional<WalkMessage> third = many[0].receive();
  ASSERT_TRUE(third.has_value());
  EXPECT_TRUE(third->is_quit());
  // Worker 39 tries 0..15 first: the message, now with worker 0, is found.
  many[0].deque.push(WalkMessage::quit());
  EXPECT_TRUE(many[39].receive().has_value());
}

// Loops, a link to itself, a FIFO, a socket and a device: every walk ends in
// time, the loop is one error, and nothing is opened but directories.
TEST(ParallelWalk, HazardsEndTheWalk) {
  platform::testing::ScratchDirectory scratch(test_label());
  scratch.make_directory("d");
  scratch.make_directory("d/inner");
  scratch.write_file("d/inner/file", "x");
  scratch.make_symlink("..", "d/inner/up");
  scratch.make_symlink("self", "d/self");
  scratch.make_fifo("d/fifo");
  scratch.make_socket("d/socket");
  scratch.make_symlink("/dev/zero", "d/zero");
  scratch.make_symlink(scratch.path(), "d/above");  // above the walk root: followed
  for (const bool follow : {false, true}) {
    DirWalkBuilder builder;
    all_rules_off(builder);
    builder.set_follow_links(follow);
    builder.set_max_file_size(1000);
    builder.add_root(scratch / "d");
    builder.set_threads(4);
    const std::vector<std::string> lines =
        testing::within_seconds(10, "the parallel walk", [&] { return parallel_lines(builder); });
    const std::string all = joined(sorted(lines));
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("File system loop found") != std::string::npos; }),
              follow ? 3 : 0)
        << all;  // d/inner/up; through the link above the root, d/above/d/inner/up and d/above/d/above
    for (const char* name : {"/d/fifo", "/d/socket", "/d/zero"}) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), scratch.path() + name), 1) << name << "\n" << all;
    }
    EXPECT_EQ(joined(sorted(serial_lines_with_partials(builder))), all) << "follow " << follow;
  }
}

}  // namespace
}  // namespace zk::ignore
