// Start-up cost of the program: each iteration starts `zk -V` with its
// output going to /dev/null and waits for it to end, a thousand iterations
// of wall time; `grep -V` is timed the same way in the same run. What is
// measured is everything between the spawn and the exit status: loading,
// the flag parser's one-time build, parsing and the one write.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs `argv` with standard output and error on /dev/null; its exit status,
// or -1 when it could not be started.
int run_quietly(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void measure(benchmark::State& state, const std::vector<std::string>& argv) {
  for (auto _ : state) {
    if (run_quietly(argv) != 0) {
      state.SkipWithError((argv[0] + " -V did not run or failed").c_str());
      break;
    }
  }
  state.counters["runs_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate);
}

void BM_StartupZk(benchmark::State& state) { measure(state, {ZK_BINARY, "-V"}); }
void BM_StartupGrep(benchmark::State& state) { measure(state, {"grep", "-V"}); }

}  // namespace

BENCHMARK(BM_StartupZk)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartupGrep)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
