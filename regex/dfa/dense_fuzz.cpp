// Fuzz target: patterns, a haystack, a span and an anchoring, searched by
// dense DFAs and held against the PikeVM: the forward end (and the same
// DFA without acceleration), the reverse start from that end, and the set
// of patterns with an overlapping match in the All kind. Every build's
// special ranges must be consistent.
//
// Input layout: byte 0 holds the options (bit 0 UTF-8 mode, bit 1
// `earliest`, bits 2-3 the anchoring: unanchored, anchored, pattern 0, the
// pattern count; bit 4 a prefilter from the prefix literals, bit 5 start
// states kept special, bit 6 the line terminator "a" in place of \n, bit 7
// minimisation of every DFA but the unaccelerated reference), bytes
// 1 and 2 the span's start and end (reduced to the haystack), byte 3 the
// pattern text's length; then the pattern text, one to three patterns
// separated by byte 0x01, and the haystack.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/nfa/compiler.h"
#include "regex/nfa/pikevm.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/fuzz_input.h"

namespace {

using namespace zk::regex;
using util::MatchKind;

// Stops with a crash that the fuzzer reports; `what` names the broken check
// for whoever reads the source at the trapping line.
[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

std::optional<dfa::dense::DFA> build(const nfa::thompson::NFA& nfa, dfa::dense::Config config) {
  config.set_unicode_word_boundary(true).set_dfa_size_limit(std::size_t{1} << 20);
  dfa::dense::Builder builder;
  builder.configure(config);
  auto built = builder.build_from_nfa(nfa);
  if (!built.ok()) {
    if (built.error().kind() != dfa::dense::BuildError::Kind::DFAExceededSizeLimit) fail("unexpected build error");
    return std::nullopt;
  }
  const dfa::dense::DFA& dfa = built.value();
  if (dfa.special().validate() || dfa.special().validate_state_len(dfa.state_len(), dfa.stride2())) {
    fail("special ranges");
  }
  return std::move(built).value();
}

bool same(const dfa::dense::FindResult& a, const std::optional<util::MatchEnd>& b) {
  if (!a.value() || !b) return !a.value() && !b;
  return a.value()->pattern == b->pattern && a.value()->offset == b->offset;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<nfa::testing::FuzzCase> c = nfa::testing::decode_fuzz_case(data, size, 64);
  if (!c) return 0;
  const unsigned options = c->options;
  const std::vector<syntax::hir::Hir>& hirs = c->hirs;
  const bool utf8 = options & 1;
  const std::uint8_t terminator = (options & 0x40) ? 'a' : '\n';
  std::optional<nfa::thompson::NFA> forward = nfa::testing::nfa_of(hirs, utf8, terminator);
  std::optional<nfa::thompson::NFA> reverse = nfa::testing::nfa_of(hirs, utf8, terminator, true);
  if (!forward || !reverse || forward->states_len() > 200) return 0;

  dfa::dense::Config fwd_config;
  const bool minimize = (options & 0x80) != 0;
  fwd_config.set_starts_for_each_pattern(true)
      .set_specialize_start_states((options & 0x20) != 0)
      .set_minimize(minimize);
  if (options & 0x10) {
    std::optional<meta::prefilter::Prefilter> pre = nfa::testing::prefilter_of(MatchKind::LeftmostFirst, hirs);
    if (pre) fwd_config.set_specialize_start_states(true);
    fwd_config.set_prefilter(std::move(pre));
  }
  dfa::dense::Config plain_config;
  plain_config.set_starts_for_each_pattern(true).set_accelerate(false);
  dfa::dense::Config rev_config;
  rev_config.set_starts(dfa::StartSupport::Anchored).set_match_kind(MatchKind::All).set_minimize(minimize);
  dfa::dense::Config all_config;
  all_config.set_starts_for_each_pattern(true).set_match_kind(MatchKind::All).set_minimize(minimize);
  std::optional<dfa::dense::DFA> fwd = build(*forward, fwd_config);
  std::optional<dfa::dense::DFA> plain = build(*forward, plain_config);
  std::optional<dfa::dense::DFA> rev = build(*reverse, rev_config);
  std::optional<dfa::dense::DFA> all = build(*forward, all_config);
  if (!fwd || !plain || !rev || !all) return 0;

  const util::SearchInput input = c->input();

  nfa::PikeVM leftmost(nfa::pikevm::Config(), *forward);
  nfa::pikevm::Cache cache = leftmost.create_cache();
  std::vector<util::Slot> slots(2 * hirs.size(), 0);
  const std::optional<util::MatchEnd> expected = leftmost.find_slots(cache, input, slots);
  const dfa::dense::FindResult got = dfa::dense::find_fwd_checked(*fwd, input);
  const dfa::dense::FindResult unaccelerated = dfa::dense::find_fwd_checked(*plain, input);
  if (!got.ok()) {
    if (unaccelerated.ok()) fail("only the accelerated DFA quit");
    return 0;
  }
  if (!same(got, expected)) fail("forward end differs from the PikeVM's");
  if (unaccelerated.ok() && !same(unaccelerated, expected)) fail("unaccelerated end differs from the PikeVM's");

  if (options & 2) {
    util::SearchInput earliest = input;
    earliest.set_earliest(true);
    const dfa::dense::FindResult first = dfa::dense::find_fwd_checked(*fwd, earliest);
    if (!first.ok() || first.value().has_value() != leftmost.find_slots(cache, earliest, {}).has_value()) {
      fail("earliest search disagrees on whether there is a match");
    }
  }

  if (expected && !input.anchored().is_anchored()) {
    util::SearchInput back = input;
    back.set_span({input.start(), expected->offset});
    back.set_anchored(util::AnchoredMode::yes());
    const dfa::dense::FindResult found = dfa::dense::find_rev_checked(*rev, back);
    // The forward search may have skipped a quit byte with its prefilter.
    if (!found.ok()) {
      if (rev->quitset().is_empty()) fail("reverse search quit without quit bytes");
    } else if (found.value()) {
      if (found.value()->offset != slots[2 * expected->pattern.as_usize()] - 1) fail("reverse start differs");
    } else if (!(forward->is_utf8() && forward->has_empty())) {
      fail("reverse search found nothing");
    }
  }

  nfa::pikevm::Config all_vm_config;
  all_vm_config.set_match_kind(MatchKind::All);
  nfa::PikeVM all_vm(all_vm_config, *forward);
  nfa::pikevm::Cache all_cache = all_vm.create_cache();
  util::PatternSet want(hirs.size());
  all_vm.which_patterns_match(all_cache, input, want);
  util::PatternSet have(hirs.size());
  if (all->which_overlapping_matches(input, have).ok() && have.debug() != want.debug()) {
    fail("overlapping pattern set differs");
  }
  return 0;
}
