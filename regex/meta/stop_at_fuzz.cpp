// Fuzz target: one pattern, a haystack, a span and a minimum start. The
// stop-at forward scan and the limited reverse scan must give the same
// answers on the dense and on the lazy DFA of the pattern, and must agree
// with the ordinary scans of the same DFAs: a stop-at match is the ordinary
// match, a stop the ordinary "none", a retry the ordinary error at the same
// offset; a limited reverse answer is the ordinary answer, and a failure
// of it the ordinary failure.
//
// Input: byte 0 holds the flags (anchored forward scan, earliest); bytes 1
// and 2 the span; byte 3 the minimum start; the rest is split at the first
// NUL byte into the pattern and the haystack.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/hybrid/search.h"
#include "regex/meta/stop_at.h"
#include "regex/meta/testing/fuzz_patterns.h"
#include "regex/nfa/compiler.h"
#include "regex/nfa/testing/engines.h"

namespace {

using namespace zk::regex;

[[noreturn]] void fail(const std::string& what, const std::string& pattern, const util::SearchInput& input) {
  std::fprintf(stderr, "%s\npattern: %s\ninput: %s\n", what.c_str(), pattern.c_str(), input.debug().c_str());
  std::abort();
}

std::string show(const meta::StopAtResult& r) {
  if (!r.ok()) return r.error().debug();
  return r.value().debug();
}

std::string show(const meta::LimitedResult& r) {
  if (!r.ok()) return r.error().debug();
  return r.value() ? r.value()->debug() : "none";
}

std::string show(const dfa::dense::FindResult& r) {
  if (!r.ok()) return "Fail(" + std::to_string(r.error().kind().offset) + ")";
  return r.value() ? r.value()->debug() : "none";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5 || size > 200) return 0;
  const std::uint8_t flags = data[0];
  const std::optional<meta::testing::FuzzPatterns> split =
      meta::testing::split_fuzz_patterns(std::span(data + 4, size - 4), 0, 1, 40);
  if (!split || split->haystack.size() > 64) return 0;
  const std::string& pattern = split->patterns.front();
  const std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir(pattern);
  if (!hir) return 0;
  const std::optional<nfa::thompson::NFA> forward_nfa = nfa::testing::directed_nfa_of(*hir, true, false);
  const std::optional<nfa::thompson::NFA> reverse_nfa = nfa::testing::directed_nfa_of(*hir, true, true);
  if (!forward_nfa || !reverse_nfa || forward_nfa->states_len() > 200) return 0;

  const auto dense_of = [](const nfa::thompson::NFA& nfa, bool reverse) -> std::optional<dfa::dense::DFA> {
    dfa::dense::Config config;
    config.set_match_kind(reverse ? util::MatchKind::All : util::MatchKind::LeftmostFirst)
        .set_unicode_word_boundary(true)
        .set_dfa_size_limit(std::size_t{1} << 20)
        .set_determinize_size_limit(std::size_t{1} << 20);
    if (reverse) config.set_starts(dfa::StartSupport::Anchored);
    dfa::dense::Builder builder;
    builder.configure(config);
    auto built = builder.build_from_nfa(nfa);
    if (!built.ok()) return std::nullopt;
    return std::move(built).value();
  };
  const auto lazy_of = [](const nfa::thompson::NFA& nfa, bool reverse) -> std::optional<hybrid::DFA> {
    hybrid::Config config;
    config.set_match_kind(reverse ? util::MatchKind::All : util::MatchKind::LeftmostFirst)
        .set_unicode_word_boundary(true);
    hybrid::Builder builder;
    builder.configure(config);
    auto built = builder.build_from_nfa(nfa);
    if (!built.ok()) return std::nullopt;
    return std::move(built).value();
  };
  const std::optional<dfa::dense::DFA> dense_forward = dense_of(*forward_nfa, false);
  const std::optional<dfa::dense::DFA> dense_reverse = dense_of(*reverse_nfa, true);
  const std::optional<hybrid::DFA> lazy_forward = lazy_of(*forward_nfa, false);
  const std::optional<hybrid::DFA> lazy_reverse = lazy_of(*reverse_nfa, true);
  if (!dense_forward || !dense_reverse || !lazy_forward || !lazy_reverse) return 0;

  const std::string& haystack = split->haystack;
  const std::size_t n = haystack.size();
  const std::size_t end = data[2] % (n + 1);
  const std::size_t start = data[1] % (end + 1);
  const std::size_t min_start = data[3] % (n + 1);
  util::SearchInput input(haystack);
  input.set_span(util::SearchSpan{start, end});

  // Forward.
  util::SearchInput forward = input;
  if ((flags & 1) != 0) forward.set_anchored(util::AnchoredMode::yes());
  forward.set_earliest((flags & 2) != 0);
  const meta::StopAtResult dense_stop = meta::dense::find_fwd_stop_at(*dense_forward, forward);
  hybrid::Cache forward_cache(*lazy_forward);
  const meta::StopAtResult lazy_stop = meta::hybrid::find_fwd_stop_at(*lazy_forward, forward_cache, forward);
  if (show(dense_stop) != show(lazy_stop)) {
    fail("stop-at: dense " + show(dense_stop) + ", lazy " + show(lazy_stop), pattern, forward);
  }
  const dfa::dense::FindResult ordinary = dfa::dense::find_fwd(*dense_forward, forward);
  std::string expected = show(ordinary);
  if (dense_stop.ok() && !dense_stop.value().is_matched()) {
    if (expected != "none") fail("stop-at stopped where the ordinary scan finds " + expected, pattern, forward);
  } else if (expected != (dense_stop.ok() ? dense_stop.value().matched()->debug() : show(dense_stop))) {
    fail("stop-at " + show(dense_stop) + ", ordinary " + expected, pattern, forward);
  }

  // Limited reverse.
  util::SearchInput reverse = input;
  reverse.set_anchored(util::AnchoredMode::yes());
  const meta::LimitedResult dense_limited = meta::dense::find_rev_limited(*dense_reverse, reverse, min_start);
  hybrid::Cache reverse_cache(*lazy_reverse);
  const meta::LimitedResult lazy_limited =
      meta::hybrid::find_rev_limited(*lazy_reverse, reverse_cache, reverse, min_start);
  if (show(dense_limited) != show(lazy_limited)) {
    fail("limited: dense " + show(dense_limited) + ", lazy " + show(lazy_limited), pattern, reverse);
  }
  if (!(!dense_limited.ok() && dense_limited.error().kind() == meta::RetryError::Kind::Quadratic)) {
    expected = show(dfa::dense::find_rev(*dense_reverse, reverse));
    if (show(dense_limited) != expected) {
      fail("limited " + show(dense_limited) + ", ordinary " + expected, pattern, reverse);
    }
  }
  return 0;
}
