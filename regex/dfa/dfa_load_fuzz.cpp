// Arbitrary bytes through both DFA loaders, dense and sparse; whatever
// either accepts must be searchable without a fault.
//
// The first input byte chooses how far from a 4-aligned address the rest is
// placed (so both the aligned and the refused dense cases are reached, and
// the sparse form is read unaligned) and how the searches are anchored; the
// rest is handed to `dense::DFA::from_bytes` and `sparse::DFA::from_bytes`.
// The bytes after those a loader consumed become the haystack: forward (and
// for the dense form reverse) searches, earliest or not, over every span
// start, in each anchored mode, with the UTF-8 retries. The sanitizers catch
// any read outside the given bytes; the parses alone (`from_bytes_unchecked`)
// must never fail other than with an error value, and the sparse one must
// accept whatever the full sparse load accepts, reading as many bytes.
#include <cstddef>
#include <cstdint>
#include <span>

#include "regex/dfa/dense.h"
#include "regex/dfa/dense_search.h"
#include "regex/dfa/sparse.h"
#include "regex/dfa/sparse_search.h"
#include "regex/dfa/testing/byte_writer.h"

namespace {

using zk::regex::dfa::dense::DFA;
using zk::regex::util::AnchoredMode;
using zk::regex::util::PatternID;
using zk::regex::util::SearchInput;

// The search of `haystack` from `start` to its end that `choice` asks for.
SearchInput input_at(std::span<const std::uint8_t> haystack, std::size_t start, std::uint8_t choice) {
  SearchInput input(haystack);
  input.set_span({start, haystack.size()});
  switch ((choice >> 2) % 4) {
    case 0: break;
    case 1: input.set_anchored(AnchoredMode::yes()); break;
    case 2: input.set_anchored(AnchoredMode::pattern(PatternID::zero())); break;
    default: input.set_anchored(AnchoredMode::pattern(PatternID::new_unchecked(1))); break;
  }
  input.set_earliest((choice & 0x10) != 0);
  return input;
}

// At most the first 64 bytes after the `used` bytes of a loaded form.
std::span<const std::uint8_t> haystack_after(std::span<const std::uint8_t> bytes, std::size_t used) {
  if (used > bytes.size()) __builtin_trap();
  std::span<const std::uint8_t> haystack = bytes.subspan(used);
  return haystack.size() > 64 ? haystack.first(64) : haystack;
}

void search_all(const DFA& dfa, std::span<const std::uint8_t> haystack, std::uint8_t choice) {
  for (std::size_t start = 0; start <= haystack.size(); ++start) {
    const SearchInput input = input_at(haystack, start, choice);
    auto fwd = zk::regex::dfa::dense::find_fwd_static(dfa, input);
    if (fwd.ok() && fwd.value()) (void)zk::regex::dfa::dense::find_fwd_static_utf8(dfa, input, *fwd.value());
    SearchInput back = input;
    back.set_span({0, start});
    auto rev = zk::regex::dfa::dense::find_rev_static(dfa, back);
    if (rev.ok() && rev.value()) (void)zk::regex::dfa::dense::find_rev_static_utf8(dfa, back, *rev.value());
  }
}

// Every match of the sparse form lies inside the searched span.
void search_all(const zk::regex::dfa::sparse::DFA& dfa, std::span<const std::uint8_t> haystack, std::uint8_t choice) {
  for (std::size_t start = 0; start <= haystack.size(); ++start) {
    const SearchInput input = input_at(haystack, start, choice);
    auto found = zk::regex::dfa::sparse::find_fwd_static_checked(dfa, input);
    if (found.ok() && found.value() && (found.value()->offset < start || found.value()->offset > haystack.size())) {
      __builtin_trap();
    }
  }
}

void load_sparse(std::span<const std::uint8_t> bytes, std::uint8_t choice) {
  using zk::regex::dfa::sparse::DFA;
  const auto unchecked = DFA::from_bytes_unchecked(bytes);
  const auto loaded = DFA::from_bytes(bytes);
  if (!loaded.ok()) return;
  // The parse alone accepts what the full load accepts, reading as much.
  if (!unchecked.ok() || unchecked.value().second != loaded.value().second) __builtin_trap();
  search_all(loaded.value().first, haystack_after(bytes, loaded.value().second), choice);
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

  load_sparse(bytes, choice);
  (void)DFA::from_bytes_unchecked(bytes);
  auto loaded = DFA::from_bytes(bytes);
  if (!loaded.ok()) return 0;
  search_all(loaded.value().first, haystack_after(bytes, loaded.value().second), choice);
  return 0;
}
