// Fuzz target: patterns, a haystack, a span and an anchoring, searched by the
// PikeVM (both match kinds, slot search and which-patterns-match) and the
// bounded backtracker, each held against the brute-force reference, and,
// when the patterns build one, by the one-pass DFA, whose anchored capture
// searches must give the PikeVM's pattern and slots for every slot count.
//
// Input layout: byte 0 holds the options (bit 0 UTF-8 mode, bit 1
// `earliest`, bits 2-3 the anchoring: unanchored, anchored, pattern 0, the
// pattern count; bit 4 a prefilter from the prefix literals), bytes 1 and 2
// the span's start and end (reduced to the haystack), byte 3 the pattern
// text's length; then the pattern text, one to three patterns separated by
// byte 0x01, and the haystack. Small inputs only: the reference explores
// every path, and a search that spends its step budget is not compared.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "regex/nfa/backtrack.h"
#include "regex/nfa/onepass.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/fuzz_input.h"
#include "regex/nfa/testing/reference.h"

namespace {

using namespace zk::regex;
using nfa::testing::Reference;
using nfa::testing::ReferenceMatch;
using nfa::testing::ReferenceQuery;
using util::Slot;

// Stops with a crash that the fuzzer reports; `what` names the broken check
// for whoever reads the source at the trapping line.
[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

bool same(const std::optional<util::MatchEnd>& got, std::span<const Slot> slots, const std::optional<ReferenceMatch>& want) {
  if (!got || !want) return !got && !want;
  if (got->pattern.as_usize() != want->pattern || got->offset != want->end) return false;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] != want->slots[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<nfa::testing::FuzzCase> c = nfa::testing::decode_fuzz_case(data, size, 12);
  if (!c) return 0;
  const unsigned options = c->options;
  const std::vector<syntax::hir::Hir>& hirs = c->hirs;
  const bool utf8 = options & 1;
  std::optional<nfa::thompson::NFA> built = nfa::testing::nfa_of(hirs, utf8);
  if (!built || built->states_len() > 200) return 0;

  util::SearchInput input = c->input();
  input.set_earliest(options & 2);
  const bool with_prefilter = options & 16;

  nfa::pikevm::Config lf;
  nfa::pikevm::Config all;
  all.set_match_kind(util::MatchKind::All);
  nfa::backtrack::Config bt;
  bt.set_visited_capacity(1 << 16);
  if (with_prefilter) {
    lf.set_prefilter(nfa::testing::prefilter_of(util::MatchKind::LeftmostFirst, hirs));
    all.set_prefilter(nfa::testing::prefilter_of(util::MatchKind::All, hirs));
    bt.set_prefilter(nfa::testing::prefilter_of(util::MatchKind::LeftmostFirst, hirs));
  }
  const nfa::PikeVM leftmost(lf, *built);
  const nfa::PikeVM every(all, *built);
  const nfa::BoundedBacktracker backtracker(bt, *built);

  Reference ref(hirs);
  if (ref.slot_len() != built->group_info().slot_len()) fail("slot layouts differ");
  ReferenceQuery q = nfa::testing::query_of(input);
  q.utf8_retry = built->is_utf8() && built->has_empty();

  std::vector<Slot> slots(ref.slot_len(), 0);
  nfa::pikevm::Cache cache = leftmost.create_cache();
  constexpr std::size_t kBudget = 200000;

  ref.set_budget(kBudget);
  const std::optional<ReferenceMatch> want = ref.find(q);
  if (!ref.over_budget()) {
    if (!same(leftmost.find_slots(cache, input, slots), slots, want)) fail("PikeVM leftmost-first");
  }

  ReferenceQuery plain = q;
  plain.earliest = false;
  ref.set_budget(kBudget);
  const std::optional<ReferenceMatch> want_plain = ref.find(plain);
  nfa::backtrack::Cache bcache = backtracker.create_cache();
  auto result = backtracker.find_slots(bcache, input, slots);
  if (!result.ok()) fail("backtracker refused a span within its budget");
  if (!ref.over_budget() && !same(result.value(), slots, want_plain)) fail("backtracker");

  ReferenceQuery qa = q;
  qa.all = true;
  ref.set_budget(kBudget);
  const std::optional<ReferenceMatch> want_all = ref.find(qa);
  nfa::pikevm::Cache acache = every.create_cache();
  if (!ref.over_budget() && !same(every.find_slots(acache, input, slots), slots, want_all)) fail("PikeVM All");

  // The one-pass DFA, where it builds and the request is one it serves.
  for (const nfa::PikeVM* vm : {&leftmost, &every}) {
    nfa::onepass::Config config;
    config.set_match_kind(vm->config().get_match_kind()).set_starts_for_each_pattern(true);
    auto onepass = nfa::onepass::Builder::build(config, *built);
    if (!onepass.ok()) break;
    if (!input.anchored().is_anchored() && !built->is_always_start_anchored()) break;
    nfa::onepass::Cache ocache = onepass.value().create_cache();
    nfa::pikevm::Cache vcache = vm->create_cache();
    const std::size_t first = q.utf8_retry ? 2 * built->pattern_len() : 0;
    for (std::size_t len = first; len <= slots.size(); ++len) {
      std::vector<Slot> expected(len, 0);
      std::vector<Slot> got(len, 0);
      const std::optional<util::MatchEnd> want_vm = vm->find_slots(vcache, input, expected);
      auto found = onepass.value().find_slots(ocache, input, got);
      if (!found.ok()) fail("one-pass DFA refused a request it serves");
      const std::optional<util::PatternID> pid = found.value();
      if (pid.has_value() != want_vm.has_value()) fail("one-pass DFA match");
      if (pid && (*pid != want_vm->pattern || got != expected)) fail("one-pass DFA slots");
    }
  }

  ref.set_budget(kBudget);
  const std::set<std::size_t> want_set = ref.which(qa, q.utf8_retry);
  util::PatternSet set(built->pattern_len());
  every.which_patterns_match(acache, input, set);
  std::set<std::size_t> got_set;
  for (util::PatternID p : set.iter()) got_set.insert(p.as_usize());
  if (!ref.over_budget() && got_set != want_set) fail("which_patterns_match");
  return 0;
}
