// Glob sets per path on the path list of the Linux 6.1 source tree (the
// Debian package linux-source-6.1): `is_match_candidate` and `matches_into`
// for sets of 1, 50 and 1,000 globs shaped like real ignore files, against
// the same globs matched one regex at a time and against
// `git check-ignore --no-index --stdin` on the same rules and paths. Every
// benchmark reports paths per second as its item rate (the one-regex loop
// at 1,000 globs over every 20th path).
//
// The rules are written as ignore-file lines; the globs are those lines as
// an ignore file reads them (a line without an inner '/' matches at any
// depth, a leading '/' anchors it), with literal separators and backslash
// escapes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "glob/multi_glob.h"

namespace {

using namespace zk::glob;

constexpr const char* kLinuxTarball = "/usr/src/linux-source-6.1.tar.xz";

// The tree's file paths, without the tarball's top directory.
const std::vector<std::string>& linux_paths() {
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> out;
    const std::string command = std::string("tar -tJf ") + kLinuxTarball + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
      std::string_view path(line);
      if (path.ends_with("\n")) path.remove_suffix(1);
      const std::size_t slash = path.find('/');
      if (slash == std::string_view::npos || slash + 1 == path.size() || path.ends_with("/")) continue;
      out.emplace_back(path.substr(slash + 1));
    }
    ::pclose(pipe);
    return out;
  }();
  return paths;
}

// Ignore-file lines: the hand-written head of a kernel-style ignore file,
// then lines made from the tree's own names so that larger sets stay
// realistic (extensions, names, "dir/*.ext", "dir/" prefixes, "**/"
// suffixes, a few wildcard shapes).
std::vector<std::string> ignore_lines(std::size_t count) {
  static const char* const kHead[] = {
      "*.o",         "*.ko",           "*.cmd",         "*.a",          "modules.order", "/vmlinux",
      "*.mod.c",     "*.[oa]",         "**/*~",         ".tmp_versions/", "/include/generated/",
      "Documentation/output/", "*.dtb",  "*.lz4",       "*.patch",      "tags",          "TAGS",
      "*.orig",      "*.rej",          "/scripts/kconfig/*.tab.c",      "*.so.dbg",      "*.gcno",
      "**/.cache/**", "arch/*/boot/*.img", "*.s[ch]",    "core",         "*.xz",          "*.zst",
      "/tools/**/*.d", "*.bin",        "*.elf",         "*.lst",        "*.symtypes",    "*.tar",
      "*.i",         "*.ll",           "*.asn1.[ch]",   "*.dwo",        "*.gz",          "*.bz2",
      "*.lzma",      "*.lzo",          "*.mod",         "*.so",         "*.su",          "*.tmp",
      "/certs/signing_key.pem", "x509.genkey", "*.pyc",  "ncscope.*",
  };
  std::vector<std::string> lines;
  for (const char* line : kHead) {
    if (lines.size() == count) return lines;
    lines.emplace_back(line);
  }
  std::mt19937_64 rng(7);
  const std::vector<std::string>& paths = linux_paths();
  std::set<std::string> seen(lines.begin(), lines.end());
  while (lines.size() < count && !paths.empty()) {
    const std::string& path = paths[rng() % paths.size()];
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    std::string line;
    switch (rng() % 8) {
      case 0: line = dot == std::string::npos ? name : "*" + name.substr(dot) + "~"; break;
      case 1: line = name + ".bak"; break;
      case 2:
        line = dir.empty() ? name : "/" + dir + "/*" + (dot == std::string::npos ? "" : name.substr(dot)) + ".old";
        break;
      case 3: line = dir.empty() ? name : "/" + dir + "/generated/"; break;
      case 4: line = dir.empty() ? name : dir.substr(dir.rfind('/') + 1) + "/" + name + ".tmp"; break;
      case 5: line = "**/" + name + ".orig"; break;
      case 6: line = name.substr(0, name.size() / 2) + "*.swp"; break;
      default: line = "." + name + ".*.cmd"; break;
    }
    if (seen.insert(line).second) lines.push_back(line);
  }
  return lines;
}

// The glob an ignore file makes of `line`: trailing '/' dropped, a leading
// '/' or an inner '/' anchors it to the root, otherwise it matches at any
// depth; a directory rule also matches everything below it.
std::vector<std::string> globs_of_line(std::string line) {
  const bool directory = line.ends_with("/");
  if (directory) line.pop_back();
  std::string glob;
  if (line.starts_with("/")) {
    glob = line.substr(1);
  } else if (line.find('/') != std::string::npos || line.starts_with("**/")) {
    glob = line;
  } else {
    glob = "**/" + line;
  }
  std::vector<std::string> out = {glob};
  if (directory) out.push_back(glob + "/**");
  return out;
}

std::vector<GlobPattern> globs_for(std::size_t count) {
  std::vector<GlobPattern> globs;
  for (const std::string& line : ignore_lines(count)) {
    for (const std::string& text : globs_of_line(line)) {
      auto glob = GlobPatternBuilder(text).literal_separator(true).backslash_escape(true).build();
      if (glob.ok()) globs.push_back(std::move(glob).value());
    }
  }
  return globs;
}

bool have_paths(benchmark::State& state) {
  if (!linux_paths().empty()) return true;
  state.SkipWithError("linux-source-6.1 is not installed (no /usr/src/linux-source-6.1.tar.xz); "
                      "scripts/bench installs it");
  return false;
}

MultiGlob set_for(std::size_t count) {
  MultiGlobBuilder builder;
  for (GlobPattern& glob : globs_for(count)) builder.add(std::move(glob));
  auto built = builder.build();
  if (!built.ok()) {
    std::fprintf(stderr, "glob set of %zu rules: %s\n", count, built.error().display().c_str());
    std::abort();
  }
  return std::move(built).value();
}

// Every `stride`-th path of the tree: the one-regex-at-a-time peer at 1,000
// globs would take minutes per pass over all of them.
const std::vector<std::string>& sampled_paths(std::size_t stride) {
  static std::vector<std::string> sample;
  static std::size_t sampled_stride = 0;
  if (sampled_stride != stride) {
    sample.clear();
    for (std::size_t i = 0; i < linux_paths().size(); i += stride) sample.push_back(linux_paths()[i]);
    sampled_stride = stride;
  }
  return sample;
}

std::size_t stride_for(std::size_t globs) { return globs >= 1000 ? 20 : 1; }

void finish(benchmark::State& state, std::size_t matched, std::size_t paths = linux_paths().size()) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * paths));
  state.counters["matched"] = static_cast<double>(matched);
  state.counters["paths"] = static_cast<double>(paths);
}

void BM_IsMatch_zk(benchmark::State& state) {
  if (!have_paths(state)) return;
  const MultiGlob set = set_for(static_cast<std::size_t>(state.range(0)));
  std::size_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const std::string& path : linux_paths()) matched += set.is_match_candidate(PathCandidate::new_(path));
    benchmark::DoNotOptimize(matched);
  }
  state.SetLabel(std::to_string(set.len()) + " globs");
  finish(state, matched);
}

void BM_MatchesInto_zk(benchmark::State& state) {
  if (!have_paths(state)) return;
  const MultiGlob set = set_for(static_cast<std::size_t>(state.range(0)));
  std::vector<std::size_t> into;
  std::size_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const std::string& path : linux_paths()) {
      set.matches_into(PathCandidate::new_(path), into);
      matched += into.size();
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetLabel(std::to_string(set.len()) + " globs");
  finish(state, matched);
}

std::vector<zk::regex::meta::Regex> regexes_for(std::size_t count) {
  std::vector<zk::regex::meta::Regex> regexes;
  for (const GlobPattern& glob : globs_for(count)) {
    auto regex = compile_glob_regex(glob.regex());
    if (regex.ok()) regexes.push_back(std::move(regex).value());
  }
  return regexes;
}

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

void BM_IsMatch_OneRegexAtATime(benchmark::State& state) {
  if (!have_paths(state)) return;
  const std::vector<zk::regex::meta::Regex> regexes = regexes_for(static_cast<std::size_t>(state.range(0)));
  const std::vector<std::string>& paths = sampled_paths(stride_for(static_cast<std::size_t>(state.range(0))));
  std::size_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const std::string& path : paths) {
      for (const zk::regex::meta::Regex& regex : regexes) {
        if (regex.is_match_for_globset(bytes_of(path))) {
          ++matched;
          break;
        }
      }
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetLabel(std::to_string(regexes.size()) + " regexes");
  finish(state, matched, paths.size());
}

void BM_MatchesInto_OneRegexAtATime(benchmark::State& state) {
  if (!have_paths(state)) return;
  const std::vector<zk::regex::meta::Regex> regexes = regexes_for(static_cast<std::size_t>(state.range(0)));
  std::vector<std::size_t> into;
  const std::vector<std::string>& paths = sampled_paths(stride_for(static_cast<std::size_t>(state.range(0))));
  std::size_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const std::string& path : paths) {
      into.clear();
      for (std::size_t i = 0; i < regexes.size(); ++i) {
        if (regexes[i].is_match_for_globset(bytes_of(path))) into.push_back(i);
      }
      matched += into.size();
    }
    benchmark::DoNotOptimize(matched);
  }
  state.SetLabel(std::to_string(regexes.size()) + " regexes");
  finish(state, matched, paths.size());
}

// One `git check-ignore --no-index --stdin` over every path per iteration,
// in a scratch repository whose .gitignore holds the rules.
void BM_IsMatch_GitCheckIgnore(benchmark::State& state) {
  if (!have_paths(state)) return;
  if (std::system("command -v git > /dev/null 2>&1") != 0) {
    state.SkipWithError("git is not installed");
    return;
  }
  const std::string dir = "/tmp/zk-bench-glob-" + std::to_string(std::random_device{}());
  if (std::system(("git init -q " + dir).c_str()) != 0) {
    state.SkipWithError("git init failed");
    return;
  }
  {
    std::ofstream ignore(dir + "/.gitignore");
    for (const std::string& line : ignore_lines(static_cast<std::size_t>(state.range(0)))) ignore << line << '\n';
    std::ofstream list(dir + ".paths");
    for (const std::string& path : linux_paths()) list << path << '\n';
  }
  const std::string command =
      "git -C " + dir + " check-ignore --no-index --stdin < " + dir + ".paths > " + dir + ".out; test $? -le 1";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(command.c_str());
    const auto end = std::chrono::steady_clock::now();
    if (status != 0) {
      state.SkipWithError("git check-ignore failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  std::size_t matched = 0;
  {
    std::ifstream out(dir + ".out");
    std::string line;
    while (std::getline(out, line)) ++matched;
  }
  (void)std::system(("rm -rf " + dir + " " + dir + ".paths " + dir + ".out").c_str());
  finish(state, matched);
}

BENCHMARK(BM_IsMatch_zk)->Arg(1)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatch_OneRegexAtATime)->Arg(1)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsMatch_GitCheckIgnore)->Arg(1)->Arg(50)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchesInto_zk)->Arg(1)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchesInto_OneRegexAtATime)->Arg(1)->Arg(50)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
