// Fuzz target: a pattern set, a haystack, a span and the build options from
// the input; every search through the built matcher must equal brute force.
//
// Input layout: byte 0 picks the match kind (bits 0-1), the automaton kind
// (bits 2-3; 3 = automatic), the prefilter (bit 4), the start kind (bit 5:
// Both; else bit 7: Anchored; else Unanchored) and, with Both, anchored
// search (bit 6); byte 1 holds the number of patterns (at most 16); then
// each pattern as a length byte (at most 8) and its bytes; the rest is the
// haystack, whose first two bytes choose the span. Every search also runs
// with `earliest`, which must report a real match exactly when one exists.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "literal/aho_corasick/builder.h"
#include "literal/aho_corasick/automaton/testing/reference_automaton.h"

namespace {

using namespace zk::literal::aho_corasick;

[[noreturn]] void fail(const std::string& what, const std::string& got, const std::string& want) {
  std::fprintf(stderr, "%s: got %s, want %s\n", what.c_str(), got.c_str(), want.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t options = data[0];
  const std::size_t count = data[1] % 17;
  std::size_t at = 2;
  std::vector<std::string> patterns;
  for (std::size_t i = 0; i < count && at < size; ++i) {
    const std::size_t wanted = data[at] % 9;
    ++at;
    const std::size_t len = std::min<std::size_t>(wanted, size - at);
    patterns.emplace_back(reinterpret_cast<const char*>(data + at), len);
    at += len;
  }
  const std::string haystack(reinterpret_cast<const char*>(data + at), size - at);

  const MatchKind match_kinds[] = {MatchKind::Standard, MatchKind::LeftmostFirst,
                                   MatchKind::LeftmostLongest, MatchKind::Standard};
  const MatchKind match_kind = match_kinds[options & 3];
  AhoCorasickBuilder builder;
  builder.match_kind(match_kind).prefilter((options & 16) != 0);
  const unsigned kind_bits = (options >> 2) & 3;
  if (kind_bits < 3) builder.kind(static_cast<AutomatonKind>(kind_bits));
  const bool both = (options & 32) != 0;
  const bool anchored_only = !both && (options & 128) != 0;
  builder.start_kind(both            ? StartKind::Both
                     : anchored_only ? StartKind::Anchored
                                     : StartKind::Unanchored);
  BuildResult<AhoCorasick> built = builder.build(patterns);
  if (!built.ok()) fail("build", "an error", "a matcher");
  const AhoCorasick& ac = built.value();

  std::uint64_t end = haystack.size();
  std::uint64_t start = 0;
  if (haystack.size() >= 2) {
    end = static_cast<std::uint8_t>(haystack[0]) % (haystack.size() + 1);
    start = static_cast<std::uint8_t>(haystack[1]) % (end + 2);
  }
  Input input(haystack);
  const bool anchored = anchored_only || ((options & 64) != 0 && both);
  input.span(start, end).anchored(anchored ? Anchored::Yes : Anchored::No);

  const FindResult found = ac.try_find(input);
  if (!found.ok()) fail("find", found.error().debug(), "no error");
  const std::optional<Match> want = testing::brute_find(patterns, match_kind, input);
  if (found.value() != want) fail("find", testing::show(found.value()), testing::show(want));

  const std::vector<Match> all = testing::brute_overlapping(patterns, input);
  if (match_kind == MatchKind::Standard) {
    Result<FindOverlappingIter> it = ac.try_find_overlapping_iter(input);
    if (!it.ok()) fail("overlapping", it.error().debug(), "no error");
    std::vector<Match> got;
    while (std::optional<Match> m = it.value().next()) got.push_back(*m);
    if (got != all) fail("overlapping", testing::show(got), testing::show(all));
  }

  input.earliest(true);
  const FindResult early = ac.try_find(input);
  if (!early.ok()) fail("earliest find", early.error().debug(), "no error");
  const bool real = early.value().has_value()
                        ? std::find(all.begin(), all.end(), *early.value()) != all.end()
                        : all.empty();
  if (!real) fail("earliest find", testing::show(early.value()), testing::show(all));
  return 0;
}
