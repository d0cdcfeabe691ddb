// Byte search throughput: each entry point against glibc's memchr / memrchr
// and std::count, on 64 B, 4 KiB, 1 MiB and 256 MiB, with the needle absent
// and with it frequent (a line end every 48 to 80 bytes, ~64 on average).
// Frequent forward searches find every occurrence in a loop, as a line
// iterator does; frequent reverse searches walk back over every occurrence.
// BM_GrepCountLines times `grep -c ''` over the same 256 MiB of lines, for
// comparison with counting them with memchr_count.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <string>

#include "literal/bytesearch/bytesearch.h"

namespace {

using zk::literal::bytesearch::memchr2_fwd;
using zk::literal::bytesearch::memchr2_rev;
using zk::literal::bytesearch::memchr3_fwd;
using zk::literal::bytesearch::memchr3_rev;
using zk::literal::bytesearch::memchr_count;
using zk::literal::bytesearch::memchr_fwd;
using zk::literal::bytesearch::memchr_rev;

constexpr std::size_t kLargest = std::size_t{256} << 20;
constexpr std::uint8_t kNeedle = '\n';
constexpr std::uint8_t kNeedle2 = '\r';
constexpr std::uint8_t kNeedle3 = '\t';

// kLargest bytes of lower-case text, 64-byte aligned, with or without line
// ends; built on first use and kept for the run.
const std::uint8_t* text(bool with_lines) {
  struct Free {
    void operator()(std::uint8_t* p) const { ::operator delete(p, std::align_val_t{64}); }
  };
  static std::unique_ptr<std::uint8_t, Free> buffers[2];
  auto& buffer = buffers[with_lines];
  if (!buffer) {
    buffer.reset(static_cast<std::uint8_t*>(::operator new(kLargest, std::align_val_t{64})));
    std::uint64_t state = 0x2545f4914f6cdd1du;
    std::size_t next_line_end = 63;
    for (std::size_t i = 0; i < kLargest; ++i) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      std::uint8_t b = static_cast<std::uint8_t>('a' + (state >> 40) % 26);
      if (with_lines && i == next_line_end) {
        b = kNeedle;
        next_line_end += 48 + (state >> 20) % 33;
      }
      buffer.get()[i] = b;
    }
  }
  return buffer.get();
}

enum Density { kAbsent = 0, kFrequent = 1 };

// Runs body(start, end) per iteration over the first range(0) bytes.
template <typename Body>
void run(benchmark::State& state, Body body) {
  const auto len = static_cast<std::size_t>(state.range(0));
  const std::uint8_t* start = text(state.range(1) == kFrequent);
  const std::uint8_t* end = start + len;
  for (auto _ : state) {
    benchmark::DoNotOptimize(body(start, end));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * len));
}

// Forward: the first match only when absent, every match when frequent.
template <typename Find>
std::uint64_t all_forward(Find find, const std::uint8_t* start, const std::uint8_t* end) {
  std::uint64_t hits = 0;
  for (const std::uint8_t* p = find(start, end); p != nullptr; p = find(p + 1, end)) ++hits;
  return hits;
}

template <typename Find>
std::uint64_t all_reverse(Find find, const std::uint8_t* start, const std::uint8_t* end) {
  std::uint64_t hits = 0;
  for (const std::uint8_t* p = find(start, end); p != nullptr; p = find(start, p)) ++hits;
  return hits;
}

struct ZkFwd {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return memchr_fwd(kNeedle, s, e);
  }
};
struct ZkFwd2 {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return memchr2_fwd(kNeedle, kNeedle2, s, e);
  }
};
struct ZkFwd3 {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return memchr3_fwd(kNeedle, kNeedle2, kNeedle3, s, e);
  }
};
struct ZkRev {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return memchr_rev(kNeedle, s, e);
  }
};
struct ZkRev2 {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return memchr2_rev(kNeedle, kNeedle2, s, e);
  }
};
struct ZkRev3 {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return memchr3_rev(kNeedle, kNeedle2, kNeedle3, s, e);
  }
};
struct GlibcFwd {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return static_cast<const std::uint8_t*>(
        std::memchr(s, kNeedle, static_cast<std::size_t>(e - s)));
  }
};
struct GlibcRev {
  const std::uint8_t* operator()(const std::uint8_t* s, const std::uint8_t* e) const {
    return static_cast<const std::uint8_t*>(
        ::memrchr(s, kNeedle, static_cast<std::size_t>(e - s)));
  }
};

template <typename Find>
void BM_Forward(benchmark::State& state) {
  run(state, [](const std::uint8_t* s, const std::uint8_t* e) { return all_forward(Find{}, s, e); });
}

template <typename Find>
void BM_Reverse(benchmark::State& state) {
  run(state, [](const std::uint8_t* s, const std::uint8_t* e) { return all_reverse(Find{}, s, e); });
}

void BM_memchr_count(benchmark::State& state) {
  run(state, [](const std::uint8_t* s, const std::uint8_t* e) { return memchr_count(kNeedle, s, e); });
}

void BM_std_count(benchmark::State& state) {
  run(state, [](const std::uint8_t* s, const std::uint8_t* e) {
    return static_cast<std::uint64_t>(std::count(s, e, kNeedle));
  });
}

// Times `grep -c ''` (a count of lines) over the 256 MiB of lines, written
// once to a temporary file that stays in the page cache. The count goes to a
// file: with its output on /dev/null, grep may stop at the first line.
void BM_GrepCountLines(benchmark::State& state) {
  const std::string path = "/tmp/zk_bench_bytesearch_lines.txt";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(text(true)), static_cast<std::streamsize>(kLargest));
  }
  const std::string command = "grep -c '' " + path + " > " + path + ".count";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("grep failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLargest));
  std::remove(path.c_str());
  std::remove((path + ".count").c_str());
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bytes", "frequent"});
  for (const long density : {kAbsent, kFrequent}) {
    for (const long len : {64L, 4096L, 1L << 20, static_cast<long>(kLargest)}) {
      b->Args({len, density});
    }
  }
}

BENCHMARK(BM_Forward<ZkFwd>)->Name("memchr_fwd")->Apply(sizes);
BENCHMARK(BM_Forward<ZkFwd2>)->Name("memchr2_fwd")->Apply(sizes);
BENCHMARK(BM_Forward<ZkFwd3>)->Name("memchr3_fwd")->Apply(sizes);
BENCHMARK(BM_Forward<GlibcFwd>)->Name("glibc_memchr")->Apply(sizes);
BENCHMARK(BM_Reverse<ZkRev>)->Name("memchr_rev")->Apply(sizes);
BENCHMARK(BM_Reverse<ZkRev2>)->Name("memchr2_rev")->Apply(sizes);
BENCHMARK(BM_Reverse<ZkRev3>)->Name("memchr3_rev")->Apply(sizes);
BENCHMARK(BM_Reverse<GlibcRev>)->Name("glibc_memrchr")->Apply(sizes);
BENCHMARK(BM_memchr_count)->Name("memchr_count")->Apply(sizes);
BENCHMARK(BM_std_count)->Name("std_count")->Apply(sizes);
BENCHMARK(BM_GrepCountLines)->Name("grep_count_lines")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
