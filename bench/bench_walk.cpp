// Entries per second of the single-threaded walk and of the parallel walk
// (1 to 12 threads) over the Linux source tree made a git repository, with a
// visitor that only counts files, against the peers in the same run:
//   with ignore rules (hidden files shown, no global excludes) against
//     `git ls-files -o --exclude-standard` (aim: at most 0.5 times its time);
//   every filter off against `find . -type f` (aim: at most 0.7 times).
// The tree is $ZK_BENCH_TREE (default /tmp/zk_bench_tree/linux-source-6.1),
// which bench/end_to_end_tree.sh prepares. Each benchmark walks the tree once
// before timing, so the page cache is warm. The file counts are reported as
// counters; zk's count with rules must equal git's.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "ignore/parallel_walk.h"
#include "ignore/walk.h"

namespace {

using zk::ignore::DirWalkBuilder;
using zk::ignore::WalkDecision;
using zk::ignore::WalkResult;

std::string tree_path() {
  const char* tree = std::getenv("ZK_BENCH_TREE");
  return tree != nullptr ? tree : "/tmp/zk_bench_tree/linux-source-6.1";
}

bool tree_present(benchmark::State& state) {
  const std::string probe = tree_path() + "/.git";
  if (std::FILE* file = std::fopen((probe + "/HEAD").c_str(), "r")) {
    std::fclose(file);
    return true;
  }
  state.SkipWithError(("no tree at " + tree_path() + "; run bench/end_to_end_tree.sh once to prepare it").c_str());
  return false;
}

DirWalkBuilder builder_for(bool rules, std::size_t threads) {
  DirWalkBuilder builder;
  builder.add_root(".");
  zk::ignore::IgnoreSettings& settings = builder.ignore_builder().settings();
  settings.skip_hidden = false;
  settings.use_global_excludes = false;
  if (!rules) {
    settings.read_dot_ignore = false;
    settings.use_parent_dirs = false;
    settings.read_gitignore = false;
    settings.read_git_exclude = false;
  }
  builder.set_threads(threads);
  return builder;
}

bool is_searched_file(const WalkResult& result) {
  return result.ok() && !result.value().is_dir() && result.value().file_type()->is_regular_file() &&
         result.value().path().find("/.git/") == std::string_view::npos;
}

std::size_t serial_count(const DirWalkBuilder& builder) {
  std::size_t files = 0;
  zk::ignore::DirWalk walk = builder.build();
  while (std::optional<WalkResult> result = walk.next()) files += is_searched_file(*result);
  return files;
}

class CountingFactory : public zk::ignore::EntryVisitorFactory {
 public:
  std::unique_ptr<zk::ignore::EntryVisitor> build() override {
    return std::make_unique<zk::ignore::ClosureVisitor>([this](WalkResult result) {
      if (is_searched_file(result)) files.fetch_add(1, std::memory_order_relaxed);
      return WalkDecision::Continue;
    });
  }
  std::atomic<std::size_t> files{0};
};

std::size_t parallel_count(const DirWalkBuilder& builder) {
  CountingFactory factory;
  builder.build_parallel().run(factory);
  return factory.files.load();
}

// The lines a command prints in the tree, or -1 when it cannot run.
long command_lines(const std::string& command) {
  std::FILE* pipe = ::popen(("cd '" + tree_path() + "' && " + command).c_str(), "r");
  if (pipe == nullptr) return -1;
  long lines = 0;
  char buffer[1 << 16];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    for (std::size_t i = 0; i < got; ++i) lines += buffer[i] == '\n';
  }
  return ::pclose(pipe) == 0 ? lines : -1;
}

// The walks run in the tree, as zk does when given ".".
struct InTree {
  InTree() { ok = ::chdir(tree_path().c_str()) == 0; }
  bool ok;
};

void BM_DirWalk(benchmark::State& state, bool rules) {
  if (!tree_present(state) || !InTree().ok) return;
  const DirWalkBuilder builder = builder_for(rules, 1);
  std::size_t files = serial_count(builder);
  for (auto _ : state) benchmark::DoNotOptimize(files = serial_count(builder));
  state.counters["files"] = static_cast<double>(files);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files));
}

void BM_ParallelDirWalk(benchmark::State& state, bool rules) {
  if (!tree_present(state) || !InTree().ok) return;
  const DirWalkBuilder builder = builder_for(rules, static_cast<std::size_t>(state.range(0)));
  std::size_t files = parallel_count(builder);
  for (auto _ : state) benchmark::DoNotOptimize(files = parallel_count(builder));
  state.counters["files"] = static_cast<double>(files);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files));
}

void BM_Peer(benchmark::State& state, const char* command) {
  if (!tree_present(state)) return;
  long files = command_lines(command);
  if (files < 0) {
    state.SkipWithError((std::string("peer missing or failed: ") + command).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(files = command_lines(command));
  state.counters["files"] = static_cast<double>(files);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * files);
}

constexpr const char* kGit =
    "GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_SYSTEM=/dev/null git ls-files -o --exclude-standard";
constexpr const char* kFind = "find . -path ./.git -prune -o -type f -print";

BENCHMARK_CAPTURE(BM_DirWalk, rules, true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ParallelDirWalk, rules, true)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer, git_ls_files, kGit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_DirWalk, no_filters, false)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ParallelDirWalk, no_filters, false)
    ->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Peer, find, kFind)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
