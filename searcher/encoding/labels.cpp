/*
 * Finds the encoding for a label by trimming it, folding it to lower case in a stack buffer and
 * searching the sorted table, without allocating.
 */
#include "searcher/encoding/labels.h"

#include <algorithm>
#include <string>

namespace zk::searcher::encoding {
namespace {

bool is_ascii_whitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

}  // namespace

std::optional<Encoding> lookup_label(std::string_view label) {
  while (!label.empty() && is_ascii_whitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_ascii_whitespace(label.back())) label.remove_suffix(1);
  // This test must come before the copy, since folded has room for just kLongestLabel characters.
  if (label.empty() || label.size() > kLongestLabel) return std::nullopt;
  char folded[kLongestLabel];
  for (std::size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    folded[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  const std::string_view key(folded, label.size());
  const EncodingLabel* begin = kEncodingLabels;
  const EncodingLabel* end = kEncodingLabels + kLabelCount;
  // lower_bound gives the first entry not less than key, which may be a different label or the
  // end, so both are ruled out before the entry is used.
  const EncodingLabel* found =
      std::lower_bound(begin, end, key, [](const EncodingLabel& entry, std::string_view k) { return entry.label < k; });
  if (found == end || found->label != key) return std::nullopt;
  return found->encoding;
}

}  // namespace zk::searcher::encoding
