// Extended grapheme clusters of a byte string, as Unicode 16.0 defines them:
// every boundary rule, including the Indic conjunct rule (a consonant, then
// Indic_Conjunct_Break Extend or Linker characters with at least one Linker,
// joins the next consonant) and the emoji rule (an Extended_Pictographic
// character, Extend characters and a zero-width joiner join the next
// Extended_Pictographic character).
//
// The input is bytes, not text: a malformed UTF-8 sequence (the longest
// start of a well-formed encoding that the bytes hold, else a single byte)
// is a cluster of its own, so clusters never start inside a well-formed
// encoding and always cover the input exactly. "\r\n" is one cluster.
//
// The properties come from the generated tables (Grapheme_Cluster_Break,
// Extended_Pictographic, Indic_Conjunct_Break); ASCII is answered without
// them. Nothing allocates; any thread may call these.
#pragma once

#include <cstddef>
#include <string_view>

namespace zk::regex::syntax::unicode {

// The byte length of the extended grapheme cluster at the start of `bytes`:
// at least 1 for non-empty bytes, 0 only for empty ones.
std::size_t grapheme_cluster_length(std::string_view bytes);

// The byte length of the first `count` clusters of `bytes` (all of `bytes`
// when it holds fewer).
std::size_t grapheme_clusters_prefix_length(std::string_view bytes, std::size_t count);

}  // namespace zk::regex::syntax::unicode
