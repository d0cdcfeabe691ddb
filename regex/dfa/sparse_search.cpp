// The sparse DFA's forward search instances and retry.
#include "regex/dfa/sparse_search.h"

#include "regex/dfa/search.h"
#include "regex/util/utf8_retry.h"

namespace zk::regex::dfa::sparse {

using util::MatchEnd;
using util::SearchInput;

FindResult find_fwd_static(const DFA& dfa, const SearchInput& input) {
  // Picking the template copy here settles the choice between earliest and leftmost once per
  // search, before the loop starts.
  if (input.earliest()) return search::find_fwd<true>(dfa, input, nullptr);
  return search::find_fwd<false>(dfa, input, nullptr);
}

FindResult find_fwd_static_utf8(const DFA& dfa, const SearchInput& input, MatchEnd first) {
  // The retry calls back into the plain search, not the checked one, so retries never nest.
  return util::retry_utf8_split_fwd(input, first, first.offset,
                                    [&](const SearchInput& again) { return find_fwd_static(dfa, again); });
}

FindResult find_fwd_static_checked(const DFA& dfa, const SearchInput& input) {
  FindResult result = find_fwd_static(dfa, input);
  // An error, no match, or a DFA lacking either flag goes back unchanged.
  if (!result.ok() || !result.value() || !(dfa.has_empty() && dfa.is_utf8())) return result;
  return find_fwd_static_utf8(dfa, input, *result.value());
}

}  // namespace zk::regex::dfa::sparse
