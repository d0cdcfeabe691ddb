// The peers' side of the all-matches benchmarks: every leftmost match of one
// pattern over a text, the next search starting at the previous end, with
// RE2 (Latin-1) and with PCRE2's JIT, counting matches per iteration; a
// missing peer reports itself skipped. Also the patterns these benchmarks
// give both sides.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "bench/peers.h"

namespace zk::bench {

// A pattern in our syntax and the same for both peers, in bytes mode.
struct PeerPattern {
  const char* ours;
  const char* peers;
};

inline void all_matches_re2(benchmark::State& state, const char* pattern, const std::string& text) {
#ifdef ZK_BENCH_RE2
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  const RE2 re(pattern, options);
  if (!re.ok()) return state.SkipWithError("pattern does not compile");
  re2::StringPiece match;
  std::size_t matches = 0;
  for (auto _ : state) {
    std::size_t at = 0;
    while (at <= text.size() && re.Match(text, at, text.size(), RE2::UNANCHORED, &match, 1)) {
      ++matches;
      const std::size_t end = static_cast<std::size_t>(match.data() - text.data()) + match.size();
      at = match.empty() ? end + 1 : end;
    }
  }
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
#else
  (void)pattern;
  (void)text;
  state.SkipWithError("RE2 (libre2-dev) is not installed");
#endif
}

inline void all_matches_pcre2_jit(benchmark::State& state, const std::string& pattern, const std::string& text) {
#ifdef ZK_BENCH_PCRE2
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), 0, &error, &offset,
                                   nullptr);
  if (code == nullptr || pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) != 0) {
    pcre2_code_free(code);
    return state.SkipWithError("the second peer's JIT is not available");
  }
  pcre2_match_data* data = pcre2_match_data_create_from_pattern(code, nullptr);
  const auto* subject = reinterpret_cast<PCRE2_SPTR>(text.data());
  std::size_t matches = 0;
  for (auto _ : state) {
    std::size_t at = 0;
    while (at <= text.size() && pcre2_jit_match(code, subject, text.size(), at, 0, data, nullptr) > 0) {
      ++matches;
      const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
      at = ov[1] == ov[0] ? ov[1] + 1 : ov[1];
    }
  }
  pcre2_match_data_free(data);
  pcre2_code_free(code);
  state.counters["matches/iter"] = static_cast<double>(matches) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
#else
  (void)pattern;
  (void)text;
  state.SkipWithError("PCRE2 (libpcre2-dev) is not installed");
#endif
}

}  // namespace zk::bench
