// Helpers of the walk tests: ignore switches all off, a walk's results as
// text lines (serial, or collected from every worker of a parallel walk), a time limit that ends a hung test, the mount table, `find`,
// and running a check as an unprivileged user when the tests run as root.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <future>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ignore/parallel_walk.h"
#include "ignore/walk.h"
#include "platform/testing/command_lines.h"
#include "platform/testing/mount_points.h"
#include "platform/testing/unprivileged.h"

namespace zk::ignore::testing {

using platform::testing::lines_of_command;

// Every ignore switch off: the walk sees what `find` sees.
inline void all_rules_off(DirWalkBuilder& builder) {
  IgnoreSettings& settings = builder.ignore_builder().settings();
  settings.skip_hidden = false;
  settings.read_dot_ignore = false;
  settings.use_parent_dirs = false;
  settings.use_global_excludes = false;
  settings.read_gitignore = false;
  settings.read_git_exclude = false;
}

// One line per result: the entry's path, or "error: " and the display.
inline std::string line_of(const WalkResult& result) {
  if (result.ok()) return result.value().is_stdin() ? std::string("<stdin>") : std::string(result.value().path());
  return "error: " + result.error().display();
}

inline std::vector<std::string> serial_lines(const DirWalkBuilder& builder) {
  std::vector<std::string> lines;
  DirWalk walk = builder.build();
  while (std::optional<WalkResult> result = walk.next()) lines.push_back(line_of(*result));
  return lines;
}

// Runs `body` on its own thread; a body that does not end in time fails the
// test and ends the process, so a hung walk cannot hang the suite.
template <typename Body>
auto within_seconds(int seconds, const std::string& what, Body body) -> decltype(body()) {
  using Value = decltype(body());
  std::packaged_task<Value()> task(std::move(body));
  std::future<Value> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
    ADD_FAILURE() << what << " did not end within " << seconds << " s";
    std::fflush(nullptr);
    std::_Exit(1);
  }
  runner.join();
  return done.get();
}

inline std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

using platform::testing::dev_mount_point;

using platform::testing::expect_passes_unprivileged;

// Collects every result of a parallel walk as a line (see line_of), from
// any worker, and counts the visitors it made.
class CollectingFactory : public EntryVisitorFactory {
 public:
  explicit CollectingFactory(std::function<WalkDecision(const WalkResult&)> decide = nullptr)
      : decide_(std::move(decide)) {}

  std::unique_ptr<EntryVisitor> build() override {
    ++visitors_made;
    return std::make_unique<ClosureVisitor>([this](WalkResult result) {
      const WalkDecision decision = decide_ ? decide_(result) : WalkDecision::Continue;
      std::string line = line_of(result);
      if (result.ok() && result.value().partial_error()) line += " +partial " + result.value().partial_error()->display();
      const std::lock_guard<std::mutex> hold(mutex_);
      lines.push_back(std::move(line));
      return decision;
    });
  }

  std::vector<std::string> lines;
  std::size_t visitors_made = 0;

 private:
  std::function<WalkDecision(const WalkResult&)> decide_;
  std::mutex mutex_;
};

inline std::vector<std::string> parallel_lines(const DirWalkBuilder& builder) {
  CollectingFactory factory;
  builder.build_parallel().run(factory);
  return std::move(factory.lines);
}

// The serial walk's lines in the form of CollectingFactory's.
inline std::vector<std::string> serial_lines_with_partials(const DirWalkBuilder& builder) {
  std::vector<std::string> lines;
  DirWalk walk = builder.build();
  while (std::optional<WalkResult> result = walk.next()) {
    std::string line = line_of(*result);
    if (result->ok() && result->value().partial_error()) line += " +partial " + result->value().partial_error()->display();
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace zk::ignore::testing
