// The verdict of one ignore file for each path of a generated project tree:
// `strip_root` and `matched_stripped` (for the path and each directory above
// it) of a rule set built from a typical project ignore file (extensions,
// build directories, anchored paths, directory-only rules and re-included
// names), against `git check-ignore --no-index --stdin` given the same file
// and paths. The counts of ignored paths must agree.
// Every benchmark reports paths per second as its item rate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "ignore/rule_set.h"

namespace {

using zk::ignore::IgnoreRuleSet;
using zk::ignore::IgnoreRuleSetBuilder;

constexpr const char* kRoot = "project";

const char* const kRules[] = {
    "# build output",  "/build/",       "/dist/",         "target/",        "*.o",          "*.a",
    "*.so",            "*.pyc",         "__pycache__/",   "node_modules/",  ".cache/",      "*.log",
    "!keep.log",       "*.tmp",         "*~",             ".*.swp",         "/coverage",    "docs/_build/",
    "*.min.js",        "**/gen/*.c",    "src/**/*.bak",   "vendor/**",      "!vendor/README", "*.[oa]",
    "core",            "tags",          "/.env",          "*.class",        "out/",         "*.egg-info/",
};

// Paths "project/d1/d2/name.ext" from a few hundred directories and names.
const std::vector<std::string>& project_paths() {
  static const std::vector<std::string> paths = [] {
    const char* const dirs[] = {"src", "lib", "test", "docs", "tools", "gen", "vendor", "build", "util", "core",
                                "net", "io", "ui", "api", "node_modules", "target", "out", "assets"};
    const char* const exts[] = {".c", ".h", ".cpp", ".py", ".js", ".o", ".log", ".md", ".txt", ".bak", ".pyc", ""};
    std::mt19937_64 rng(11);
    std::vector<std::string> out;
    for (int i = 0; i < 200000; ++i) {
      std::string path = kRoot;
      const int depth = 1 + static_cast<int>(rng() % 4);
      for (int d = 0; d < depth; ++d) path += "/" + std::string(dirs[rng() % std::size(dirs)]);
      path += "/file" + std::to_string(rng() % 500) + exts[rng() % std::size(exts)];
      out.push_back(std::move(path));
    }
    return out;
  }();
  return paths;
}

// Whether `path` is ignored as git answers it: an ignored directory above
// it ignores it, else its own verdict decides. (A walk asks once per
// directory; this asks for every directory of every path, as git does.)
bool is_ignored(const IgnoreRuleSet& set, std::string_view path) {
  const std::string_view relative = set.strip_root(path);
  for (std::size_t slash = relative.find('/'); slash != std::string_view::npos; slash = relative.find('/', slash + 1)) {
    if (set.matched_stripped(relative.substr(0, slash), true).is_ignore()) return true;
  }
  return set.matched_stripped(relative, false).is_ignore();
}

void BM_RuleSet_zk(benchmark::State& state) {
  IgnoreRuleSetBuilder builder(kRoot);
  for (const char* rule : kRules) (void)builder.add_line(std::nullopt, rule);
  const IgnoreRuleSet set = builder.build().value();
  const std::vector<std::string>& paths = project_paths();
  std::size_t ignored = 0;
  for (auto _ : state) {
    ignored = 0;
    for (const std::string& path : paths) ignored += is_ignored(set, path);
    benchmark::DoNotOptimize(ignored);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths.size()));
  state.counters["ignored"] = static_cast<double>(ignored);
}
BENCHMARK(BM_RuleSet_zk)->Unit(benchmark::kMillisecond);

// One `git check-ignore` process over every path per iteration, in a
// scratch repository whose .gitignore holds the same rules.
void BM_RuleSet_GitCheckIgnore(benchmark::State& state) {
  if (std::system("command -v git > /dev/null 2>&1") != 0) {
    state.SkipWithError("git is not installed");
    return;
  }
  const std::string dir = "/tmp/zk_bench_ignore_" + std::to_string(::getpid());
  if (std::system(("rm -rf " + dir + " && mkdir -p " + dir + " && git init -q " + dir).c_str()) != 0) {
    state.SkipWithError("git init failed");
    return;
  }
  {
    std::ofstream ignore(dir + "/.gitignore");
    for (const char* rule : kRules) ignore << rule << "\n";
    std::ofstream list(dir + ".paths");
    for (const std::string& path : project_paths()) list << path.substr(std::string(kRoot).size() + 1) << "\n";
  }
  const std::string command = "cd " + dir + " && GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null " +
                              "git check-ignore --no-index --stdin < " + dir + ".paths > " + dir +
                              ".out; test $? -le 1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("git check-ignore failed");
      break;
    }
  }
  std::size_t ignored = 0;
  std::ifstream out(dir + ".out");
  for (std::string line; std::getline(out, line);) ++ignored;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * project_paths().size()));
  state.counters["ignored"] = static_cast<double>(ignored);
  std::system(("rm -rf " + dir + " " + dir + ".paths " + dir + ".out").c_str());
}
BENCHMARK(BM_RuleSet_GitCheckIgnore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
