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

namespace {

using namespace zk::regex;
using util::MatchKind;

// Stops with a crash that the fuzzer reports; `what` names the broken check
// for whoever reads the source at the trapping line.
[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

std::optional<nfa::thompson::NFA> compile(const std::vector<syntax::hir::Hir>& hirs, bool reverse, bool utf8,
                                          std::uint8_t terminator) {
  nfa::thompson::Config config;
  util::LookMatcher looks;
  looks.set_line_terminator(terminator);
  config.set_utf8(utf8).set_look_matcher(looks).set_reverse(reverse);
  if (reverse) config.set_which_captures(nfa::thompson::CaptureSelection::None);
  nfa::thompson::Compiler compiler;
  compiler.configure(config);
  auto built = compiler.build_from_hirs(hirs);
  if (!built.ok()) return std::nullopt;
  return std::move(built).value();
}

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
  if (size < 4) return 0;
  const unsigned options = data[0];
  const std::size_t pattern_len = data[3];
  if (pattern_len > 24 || size < 4 + pattern_len) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 4), pattern_len);
  const std::string haystack(reinterpret_cast<const char*>(data + 4 + pattern_len), size - 4 - pattern_len);
  if (haystack.size() > 64) return 0;

  std::vector<syntax::hir::Hir> hirs;
  std::size_t from = 0;
  while (hirs.size() < 3) {
    const std::size_t cut = text.find('\x01', from);
    std::optional<syntax::hir::Hir> hir = nfa::testing::parse_hir(text.substr(from, cut - from));
    if (!hir) return 0;
    hirs.push_back(std::move(*hir));
    if (cut == std::string_view::npos) break;
    from = cut + 1;
  }
  const bool utf8 = options & 1;
  const std::uint8_t terminator = (options & 0x40) ? 'a' : '\n';
  std::optional<nfa::thompson::NFA> forward = compile(hirs, false, utf8, terminator);
  std::optional<nfa::thompson::NFA> reverse = compile(hirs, true, utf8, terminator);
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

  const std::size_t n = haystack.size();
  const std::size_t end = data[2] % (n + 1);
  const std::size_t start = data[1] % (end + 2);
  util::SearchInput input(haystack);
  input.set_span({start, end});
  switch ((options >> 2) & 3) {
    case 1: input.set_anchored(util::AnchoredMode::yes()); break;
    case 2: input.set_anchored(util::AnchoredMode::pattern(util::PatternID::must(0))); break;
    case 3: input.set_anchored(util::AnchoredMode::pattern(util::PatternID::must(hirs.size()))); break;
    default: break;
  }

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
    back.set_span({start, expected->offset});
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
