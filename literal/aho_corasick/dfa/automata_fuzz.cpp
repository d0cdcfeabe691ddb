// Fuzz target: the three Aho-Corasick automata built from one pattern set
// walk every haystack alike, find what brute force finds, and report the
// same overlapping matches; the prefilter never skips a match.
//
// Input: a control byte (match kind, prefilter, anchored), then the haystack
// and the patterns separated by 0xFF bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "literal/aho_corasick/dfa/dfa.h"
#include "literal/aho_corasick/nfa/contiguous.h"
#include "literal/aho_corasick/nfa/noncontiguous.h"
#include "literal/aho_corasick/nfa/testing/brute_force.h"

namespace {

using namespace zk::literal;
using namespace zk::literal::aho_corasick;

void check(bool ok) {
  if (!ok) std::abort();
}

template <class A, class B>
void same_walk(const A& a, const B& b, const std::string& haystack, Anchored mode) {
  StateID x = a.start_state(mode).value();
  StateID y = b.start_state(mode).value();
  for (std::size_t at = 0;; ++at) {
    check(a.is_dead(x) == b.is_dead(y));
    check(a.is_match(x) == b.is_match(y));
    if (a.is_match(x)) {
      check(a.match_len(x) == b.match_len(y));
      for (std::uint64_t i = 0; i < a.match_len(x); ++i) {
        check(a.match_pattern(x, i) == b.match_pattern(y, i));
      }
    }
    if (at == haystack.size() || a.is_dead(x)) return;
    const auto byte = static_cast<std::uint8_t>(haystack[at]);
    x = a.next_state(mode, x, byte);
    y = b.next_state(mode, y, byte);
  }
}

// Every match of a Standard overlapping search, capped.
template <class A>
std::vector<Match> overlapping(const A& aut, const Input& input) {
  std::vector<Match> out;
  AcOverlapState state;
  while (out.size() < 4096) {
    check(!aut.find_overlapping(input, state).has_value());
    if (!state.found) break;
    out.push_back(*state.found);
  }
  return out;
}

// What the prefilter says about haystack[start, end) agrees with every
// occurrence of a pattern that lies inside the span: none means there is
// none; a possible start or a full match lies at or before the first one,
// and a full match is itself an occurrence.
void check_prefilter(const Prefilter& prefilter, const std::vector<std::string>& patterns,
                     const std::string& haystack, std::uint64_t start) {
  const std::uint64_t end = haystack.size();
  std::optional<std::uint64_t> first;
  for (std::uint64_t at = start; at <= end && !first; ++at) {
    for (const std::string& p : patterns) {
      if (testing::occurs_at(haystack, at, p)) first = at;
    }
  }
  const ScanCandidate c = prefilter.find_in(haystack, start, end);
  if (c.is_none()) {
    check(!first);
    return;
  }
  check(c.position() >= start && c.position() <= end);
  if (first) check(c.position() <= *first);
  if (c.kind == ScanCandidate::Kind::Match) {
    check(c.match.pattern < patterns.size());
    check(c.match.end <= end);
    check(testing::occurs_at(haystack, c.match.start, patterns[c.match.pattern]));
    check(c.match.end == c.match.start + patterns[c.match.pattern].size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  std::vector<std::string> parts(1);
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0xFF) {
      if (parts.size() > 24) break;
      parts.emplace_back();
    } else if (parts.back().size() < 32) {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  const std::string haystack = parts[0];
  const std::vector<std::string> patterns(parts.begin() + 1, parts.end());
  const auto kind = static_cast<MatchKind>(control % 3);
  const bool prefilter = (control & 4) != 0;
  const Anchored mode = (control & 8) != 0 ? Anchored::Yes : Anchored::No;

  BuildResult<noncontiguous::NFA> nnfa =
      noncontiguous::Builder().match_kind(kind).prefilter(prefilter).build(patterns);
  check(nnfa.ok());
  BuildResult<contiguous::NFA> cnfa =
      contiguous::Builder().build_from_noncontiguous(nnfa.value());
  check(cnfa.ok());
  BuildResult<dfa::DFA> both =
      dfa::Builder().start_kind(StartKind::Both).build_from_noncontiguous(nnfa.value());
  check(both.ok());

  BuildResult<dfa::DFA> single =
      dfa::Builder()
          .start_kind(mode == Anchored::Yes ? StartKind::Anchored : StartKind::Unanchored)
          .build_from_noncontiguous(nnfa.value());
  check(single.ok());

  same_walk(nnfa.value(), cnfa.value(), haystack, mode);
  same_walk(nnfa.value(), both.value(), haystack, mode);
  same_walk(nnfa.value(), single.value(), haystack, mode);

  Input input(haystack);
  input.anchored(mode);
  const std::optional<Match> want = testing::first_match(
      patterns, haystack, 0, haystack.size(), kind, mode == Anchored::Yes);
  check(nnfa.value().find(input).value() == want);
  check(cnfa.value().find(input).value() == want);
  check(both.value().find(input).value() == want);
  check(single.value().find(input).value() == want);
  if (kind == MatchKind::Standard) {
    const std::vector<Match> all = overlapping(nnfa.value(), input);
    check(overlapping(cnfa.value(), input) == all);
    check(overlapping(both.value(), input) == all);
    check(overlapping(single.value(), input) == all);
  }
  if (const Prefilter* prefilter = nnfa.value().prefilter()) {
    for (std::uint64_t start = 0; start <= haystack.size(); ++start) {
      check_prefilter(*prefilter, patterns, haystack, start);
    }
  }
  std::string dump;
  nnfa.value().append_debug(dump);
  cnfa.value().append_debug(dump);
  both.value().append_debug(dump);
  return 0;
}
