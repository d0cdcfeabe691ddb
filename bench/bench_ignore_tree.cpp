// The ignore tree over a generated repository on disk: a node per directory
// (`enter_dir`, reading its .gitignore files) and `verdict_for_entry` for
// every entry the walk meets, against `git check-ignore --no-index --stdin`
// given the same paths in the same repository. The counts of ignored
// entries must agree. Every benchmark reports entries per second as its item
// rate (for zk, the time includes reading the ignore files).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "ignore/ignore.h"

namespace {

using zk::ignore::Ignore;
using zk::ignore::IgnoreRootBuilder;
using zk::ignore::WalkEntry;

const char* const kTopRules[] = {"*.o",     "*.a",  "*.log",   "!keep.log", "build/", "/dist/",    "*.tmp",
                                 "*~",      ".*.swp", "gen/*.c", "**/cache/", "core",   "*.[oa]",    "tags",
                                 "out/",    "*.pyc", "__pycache__/", "/coverage", "docs/_build/", "*.min.js"};
const char* const kSubRules[] = {"*.bak", "!important.bak", "/local", "*.gen.h", "!*.keep", "data/"};

// A directory of the walk: its path, its parent's index, its entries.
struct Dir {
  std::string path;
  std::size_t parent;
  std::vector<WalkEntry> entries;
  // For each entry, the index of its directory, or none for other entries.
  std::vector<std::size_t> entry_dirs;
  std::vector<std::size_t> children;
};

constexpr std::size_t kNoDir = static_cast<std::size_t>(-1);

struct Tree {
  std::string top;
  std::vector<Dir> dirs;  // parents before children
  std::vector<std::string> relative_paths;
  std::size_t entries = 0;
};

void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// About 40,000 entries in 2,000 directories, five levels at most, with a
// .gitignore at the top and in one directory of ten.
const Tree& tree() {
  static const Tree built = [] {
    Tree t;
    t.top = "/tmp/zk_bench_ignore_tree_" + std::to_string(::getpid());
    std::system(("rm -rf " + t.top + " && mkdir -p " + t.top + " && git init -q " + t.top).c_str());
    std::string top_rules;
    for (const char* rule : kTopRules) top_rules += std::string(rule) + "\n";
    write(t.top + "/.gitignore", top_rules);
    const char* const dir_names[] = {"src", "lib", "gen", "cache", "build", "docs", "net", "io", "ui", "data"};
    const char* const exts[] = {".c", ".h", ".o", ".log", ".bak", ".tmp", ".py", ".pyc", ".gen.h", ".keep", ""};
    std::mt19937_64 rng(36);
    t.dirs.push_back({t.top, 0, {}, {}, {}});
    std::vector<std::pair<std::size_t, int>> pending = {{0, 0}};
    while (!pending.empty() && t.dirs.size() < 2000) {
      auto [index, depth] = pending.front();
      pending.erase(pending.begin());
      const std::string dir = t.dirs[index].path;
      if (index != 0 && rng() % 10 == 0) {
        std::string rules;
        for (const char* rule : kSubRules) rules += std::string(rule) + "\n";
        write(dir + "/.gitignore", rules);
      }
      for (int f = 0; f < 18; ++f) write(dir + "/f" + std::to_string(f) + exts[rng() % std::size(exts)], "");
      if (depth < 5) {
        for (int d = 0; d < 4; ++d) {
          const std::string child = dir + "/" + dir_names[rng() % std::size(dir_names)] + std::to_string(d);
          std::system(("mkdir -p " + child).c_str());
          t.dirs.push_back({child, index, {}, {}, {}});
          t.dirs[index].children.push_back(t.dirs.size() - 1);
          pending.push_back({t.dirs.size() - 1, depth + 1});
        }
      }
    }
    for (Dir& dir : t.dirs) {
      FILE* list = ::popen(("ls -A " + dir.path).c_str(), "r");
      char line[4096];
      while (std::fgets(line, sizeof line, list) != nullptr) {
        std::string name(line);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        if (name == ".git") continue;
        const std::string path = dir.path + "/" + name;
        dir.entries.push_back(WalkEntry::raw_from_path(1, path, false).value());
        std::size_t child = kNoDir;
        for (std::size_t c : dir.children) {
          if (t.dirs[c].path == path) child = c;
        }
        dir.entry_dirs.push_back(child);
        t.relative_paths.push_back(path.substr(t.top.size() + 1));
      }
      ::pclose(list);
    }
    t.entries = t.relative_paths.size();
    return t;
  }();
  return built;
}

void BM_IgnoreTree_zk(benchmark::State& state) {
  const Tree& t = tree();
  std::size_t ignored = 0;
  std::vector<Ignore> handles;
  for (auto _ : state) {
    ignored = 0;
    handles.clear();
    // Git counts every entry below an ignored directory as ignored.
    std::vector<char> dir_ignored(t.dirs.size(), 0);
    IgnoreRootBuilder builder;
    builder.settings().skip_hidden = false;  // as git: the .gitignore files are entries too
    const Ignore root = builder.build(std::nullopt);
    const Ignore above = root.add_parents(t.top).handle;
    for (std::size_t i = 0; i < t.dirs.size(); ++i) {
      const Ignore& parent = i == 0 ? above : handles[t.dirs[i].parent];
      handles.push_back(parent.enter_dir(t.dirs[i].path).handle);
      const Dir& dir = t.dirs[i];
      for (std::size_t e = 0; e < dir.entries.size(); ++e) {
        const bool is_ignored = dir_ignored[i] != 0 || handles.back().verdict_for_entry(dir.entries[e]).is_ignore();
        ignored += is_ignored;
        if (dir.entry_dirs[e] != kNoDir) dir_ignored[dir.entry_dirs[e]] = is_ignored;
      }
    }
    benchmark::DoNotOptimize(ignored);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.entries));
  state.counters["ignored"] = static_cast<double>(ignored);
}
BENCHMARK(BM_IgnoreTree_zk)->Unit(benchmark::kMillisecond)->UseRealTime();

// One `git check-ignore` process over every entry per iteration.
void BM_IgnoreTree_GitCheckIgnore(benchmark::State& state) {
  if (std::system("command -v git > /dev/null 2>&1") != 0) {
    state.SkipWithError("git is not installed");
    return;
  }
  const Tree& t = tree();
  {
    std::ofstream list(t.top + ".paths");
    for (const std::string& path : t.relative_paths) list << path << "\n";
  }
  const std::string command = "cd " + t.top + " && GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null " +
                              "git check-ignore --no-index --stdin < " + t.top + ".paths > " + t.top +
                              ".out; test $? -le 1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("git check-ignore failed");
      break;
    }
  }
  std::size_t ignored = 0;
  std::ifstream out(t.top + ".out");
  for (std::string line; std::getline(out, line);) ++ignored;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * t.entries));
  state.counters["ignored"] = static_cast<double>(ignored);
}
BENCHMARK(BM_IgnoreTree_GitCheckIgnore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::system(("rm -rf " + tree().top + " " + tree().top + ".paths " + tree().top + ".out").c_str());
  return 0;
}
