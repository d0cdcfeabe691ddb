// The cache pool's take-and-release pair: on the owner's path (one thread,
// nanoseconds per pair) and with 12 threads on one pool (pairs per second
// over all threads). The peer is the plainest shared pool, a vector of values
// behind one mutex, on the same value type and thread counts.
#include <benchmark/benchmark.h>

#include <memory>
#include <mutex>
#include <vector>

#include "regex/util/pool.h"

namespace {

using zk::regex::util::Pool;

// A scratch value of a typical search cache's size.
struct Scratch {
  std::vector<std::uint64_t> slots = std::vector<std::uint64_t>(32);
};

// Values behind one mutex: pop one (or make one), push it back.
class MutexPool {
 public:
  std::unique_ptr<Scratch> get() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!values_.empty()) {
        std::unique_ptr<Scratch> value = std::move(values_.back());
        values_.pop_back();
        return value;
      }
    }
    return std::make_unique<Scratch>();
  }
  void put(std::unique_ptr<Scratch> value) {
    std::lock_guard<std::mutex> lock(mutex_);
    values_.push_back(std::move(value));
  }

 private:
  std::mutex mutex_;
  std::vector<std::unique_ptr<Scratch>> values_;
};

Pool<Scratch>& shared_pool() {
  static Pool<Scratch> pool(zk::regex::util::default_pool_capacity(), [] { return Scratch(); });
  return pool;
}

void BM_PoolGetRelease(benchmark::State& state) {
  Pool<Scratch>& pool = shared_pool();
  for (auto _ : state) {
    Pool<Scratch>::Guard guard = pool.get();
    benchmark::DoNotOptimize(guard->slots.data());
    guard.release();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_MutexPoolGetPut(benchmark::State& state) {
  static MutexPool pool;
  for (auto _ : state) {
    std::unique_ptr<Scratch> value = pool.get();
    benchmark::DoNotOptimize(value->slots.data());
    pool.put(std::move(value));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

}  // namespace

// One thread: the first to use the pool owns it, so this is the owner's path.
BENCHMARK(BM_PoolGetRelease)->Name("pool/owner/zk");
BENCHMARK(BM_MutexPoolGetPut)->Name("pool/owner/mutex");
BENCHMARK(BM_PoolGetRelease)->Name("pool/12threads/zk")->Threads(12)->UseRealTime();
BENCHMARK(BM_MutexPoolGetPut)->Name("pool/12threads/mutex")->Threads(12)->UseRealTime();

BENCHMARK_MAIN();
