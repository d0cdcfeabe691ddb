// Substring search throughput: zk's finder, glibc memmem and std::search
// with std::boyer_moore_horspool_searcher, each built once per needle.
//
// Haystacks: 256 MiB of real text (the C headers under /usr/include,
// concatenated and repeated to size; English-like generated text when there
// are none) and its first 4 KiB, searched over and over. Each needle is
// written over the haystack's last bytes, and one iteration finds every
// occurrence, leftmost first, resuming one byte after each: most needles
// occur only at the end, so the search scans the whole haystack. Needles:
// 2, 5, 9, 16, 32, 33 and 300 bytes, "rare" ones made of bytes that are rare
// in text and "common" ones made of its most frequent bytes, which give the
// vector search many candidates.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/text_haystack.h"
#include "literal/memmem/memmem.h"

namespace {

using zk::bench::text_haystack;
using zk::literal::memmem::Finder;

constexpr std::size_t kLarge = std::size_t{256} << 20;
constexpr std::size_t kSmall = 4096;

// Needles of bytes rare in text (capitals and punctuation that C rarely
// uses together) and of its most common bytes.
std::string make_needle(std::size_t len, bool rare) {
  // Every pair of common bytes occurs in text; "ih" is among the rarest.
  if (!rare && len == 2) return "ih";
  const std::string unit = rare ? "ZqQ#@jX%" : "e tae nt";
  std::string out;
  while (out.size() < len) out += unit;
  out.resize(len);
  return out;
}

std::string& large_haystack() {
  static std::string haystack = text_haystack(kLarge);
  return haystack;
}

enum class Peer { Zk, Glibc, Horspool };

// The offset of the leftmost occurrence of the needle by one peer, or the
// haystack's length for none.
struct Searchers {
  explicit Searchers(const std::string& needle)
      : needle(needle), finder(std::string_view(this->needle)), horspool(needle.begin(), needle.end()) {}

  std::size_t find(Peer peer, std::string_view haystack) const {
    switch (peer) {
      case Peer::Zk:
        return finder.find(haystack).value_or(haystack.size());
      case Peer::Glibc: {
        const void* found = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
        if (found == nullptr) return haystack.size();
        return static_cast<std::size_t>(static_cast<const char*>(found) - haystack.data());
      }
      case Peer::Horspool:
        return static_cast<std::size_t>(std::search(haystack.begin(), haystack.end(), horspool) -
                                        haystack.begin());
    }
    return haystack.size();
  }

  // The number of occurrences, resuming one byte after each.
  std::size_t count(Peer peer, std::string_view haystack) const {
    std::size_t count = 0;
    for (std::size_t at = 0; at + needle.size() <= haystack.size();) {
      const std::size_t found = find(peer, haystack.substr(at));
      if (found + at >= haystack.size()) break;
      count += 1;
      at += found + 1;
    }
    return count;
  }

  std::string needle;
  Finder finder;
  std::boyer_moore_horspool_searcher<std::string::const_iterator> horspool;
};

// Runs one peer over the first `hay_len` bytes of `store` with `needle`
// written over their end, and checks every answer against glibc's.
void run(benchmark::State& state, Peer peer, std::string& store, std::size_t hay_len,
         const std::string& needle) {
  const std::size_t at = hay_len - needle.size();
  const std::string saved = store.substr(at, needle.size());
  store.replace(at, needle.size(), needle);
  const std::string_view haystack(store.data(), hay_len);
  const Searchers searchers(needle);
  const std::size_t expected = searchers.count(Peer::Glibc, haystack);
  for (auto _ : state) {
    const std::size_t found = searchers.count(peer, haystack);
    if (found != expected) {
      state.SkipWithError("wrong answer");
      break;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(hay_len));
  state.counters["matches"] = static_cast<double>(expected);
  store.replace(at, needle.size(), saved);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  static std::string small;
  const std::pair<Peer, const char*> peers[] = {
      {Peer::Zk, "zk"}, {Peer::Glibc, "glibc"}, {Peer::Horspool, "horspool"}};
  for (const char* size : {"256MiB", "4KiB"}) {
    for (bool rare : {true, false}) {
      for (std::size_t len : {2, 5, 9, 16, 32, 33, 300}) {
        for (const auto& [peer, peer_name] : peers) {
          const std::string name = std::string(size) + "/" + (rare ? "rare" : "common") + "/" +
                                   std::to_string(len) + "/" + peer_name;
          const bool is_large = std::strcmp(size, "256MiB") == 0;
          auto* bench = benchmark::RegisterBenchmark(
              name.c_str(), [peer = peer, is_large, rare, len](benchmark::State& state) {
                std::string& large = large_haystack();
                if (is_large) {
                  run(state, peer, large, kLarge, make_needle(len, rare));
                } else {
                  if (small.empty()) small = large.substr(0, kSmall);
                  run(state, peer, small, kSmall, make_needle(len, rare));
                }
              });
          if (is_large) bench->Unit(benchmark::kMillisecond)->MinTime(0.5);
        }
      }
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
