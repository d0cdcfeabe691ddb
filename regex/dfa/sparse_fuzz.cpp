// Fuzz target: arbitrary bytes through the sparse DFA loader, and on success
// forward searches of haystacks taken from the bytes after the loaded form.
//
// The loader must never read outside the input, whatever it holds; a DFA it
// accepts must be searchable without reading outside its state bytes, over
// every span start of the haystack and every anchored mode, and every match
// it reports must lie in the span. The unchecked loader must accept whatever
// the checked one accepts, reading the same number of bytes.
//
// Input layout: the serialised sparse DFA, then the haystack (the bytes the
// loader did not read), of which the first byte, when there is one, chooses
// the options: bit 0 `earliest`, bits 1-2 the anchoring (unanchored,
// anchored, pattern 0, pattern 1).
#include <cstddef>
#include <cstdint>
#include <span>

#include "regex/dfa/sparse.h"
#include "regex/dfa/sparse_search.h"

namespace {

using namespace zk::regex;

// Stops with a crash that the fuzzer reports; `what` names the broken check
// for whoever reads the source at the trapping line.
[[noreturn]] void fail([[maybe_unused]] const char* what) { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const dfa::sparse::LoadResult loaded = dfa::sparse::DFA::from_bytes(bytes);
  const dfa::sparse::LoadResult unchecked = dfa::sparse::DFA::from_bytes_unchecked(bytes);
  if (!loaded.ok()) return 0;
  if (!unchecked.ok()) fail("the unchecked loader refused what the checked one accepted");
  if (unchecked.value().second != loaded.value().second) fail("the two loaders read different lengths");
  const dfa::sparse::DFA& dfa = loaded.value().first;
  std::span<const std::uint8_t> haystack = bytes.subspan(loaded.value().second);
  std::uint8_t options = 0;
  if (!haystack.empty()) {
    options = haystack[0];
    haystack = haystack.subspan(1);
  }
  const std::size_t limit = haystack.size() < 64 ? haystack.size() : 64;
  haystack = haystack.first(limit);
  util::AnchoredMode mode = util::AnchoredMode::no();
  switch ((options >> 1) & 3) {
    case 1: mode = util::AnchoredMode::yes(); break;
    case 2: mode = util::AnchoredMode::pattern(util::PatternID::zero()); break;
    case 3: mode = util::AnchoredMode::pattern(util::PatternID::new_unchecked(1)); break;
    default: break;
  }
  for (std::size_t start = 0; start <= haystack.size(); ++start) {
    util::SearchInput input(haystack);
    input.set_span({start, haystack.size()});
    input.set_earliest((options & 1) != 0);
    input.set_anchored(mode);
    const dfa::sparse::FindResult found = dfa::sparse::find_fwd_static_checked(dfa, input);
    if (found.ok() && found.value()) {
      if (found.value()->offset < start || found.value()->offset > haystack.size()) fail("match outside the span");
    }
  }
  return 0;
}
