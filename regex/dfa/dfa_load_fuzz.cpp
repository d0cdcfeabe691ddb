// Arbitrary bytes through the dense DFA loader; whatever it accepts must be
// searchable without a fault.
//
// The first input byte chooses how far from a 4-aligned address the rest is
// placed (so both the aligned and the refused cases are reached) and how
// the searches are anchored; the rest is handed to `dense::DFA::from_bytes`.
// The bytes after those the loader consumed become the haystack: forward
// and reverse searches, earliest or not, over every span start, in each
// anchored mode, with the UTF-8 retries. The sanitizers catch any read
// outside the given bytes; the loader's parse alone (`from_bytes_unchecked`)
// must also never fail other than with an error value.
#include <cstddef>
#include <cstdint>
#include <span>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/testing/byte_writer.h"

namespace {

using zk::regex::dfa::dense::DFA;
using zk::regex::util::AnchoredMode;
using zk::regex::util::PatternID;
using zk::regex::util::SearchInput;

void search_all(const DFA& dfa, std::span<const std::uint8_t> haystack, std::uint8_t choice) {
  for (std::size_t start = 0; start <= haystack.size(); ++start) {
    SearchInput input(haystack);
    input.set_span({start, haystack.size()});
    switch ((choice >> 2) % 4) {
      case 0: break;
      case 1: input.set_anchored(AnchoredMode::yes()); break;
      case 2: input.set_anchored(AnchoredMode::pattern(PatternID::zero())); break;
      default: input.set_anchored(AnchoredMode::pattern(PatternID::new_unchecked(1))); break;
    }
    input.set_earliest((choice & 0x10) != 0);
    auto fwd = zk::regex::dfa::dense::find_fwd_static(dfa, input);
    if (fwd.ok() && fwd.value()) (void)zk::regex::dfa::dense::find_fwd_static_utf8(dfa, input, *fwd.value());
    SearchInput back = input;
    back.set_span({0, start});
    auto rev = zk::regex::dfa::dense::find_rev_static(dfa, back);
    if (rev.ok() && rev.value()) (void)zk::regex::dfa::dense::find_rev_static_utf8(dfa, back, *rev.value());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  const std::size_t misalign = choice % 4;
  // Copy into storage whose alignment this input chooses, ending exactly
  // where the bytes do so that any read past them is caught.
  const zk::regex::dfa::testing::AlignedBytes storage(std::span<const std::uint8_t>(data + 1, size - 1), misalign);
  const std::span<const std::uint8_t> bytes = storage.span();

  (void)DFA::from_bytes_unchecked(bytes);
  auto loaded = DFA::from_bytes(bytes);
  if (!loaded.ok()) return 0;
  const std::size_t used = loaded.value().second;
  if (used > bytes.size()) __builtin_trap();
  std::span<const std::uint8_t> haystack = bytes.subspan(used);
  if (haystack.size() > 64) haystack = haystack.first(64);
  search_all(loaded.value().first, haystack, choice);
  return 0;
}
