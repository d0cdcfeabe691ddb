// The two multi-literal prefilter kinds of the regex engine, built here from
// needle lists: `prefilter::AhoCorasick` (a leftmost-first matcher with
// anchored and unanchored starts) and `prefilter::Teddy` (a packed searcher
// to find candidates plus an anchored-only DFA for prefix tests).
//
// Constructors never fail loudly: any build that cannot be made gives none,
// and the regex engine chooses another method. Needles keep their order, so
// pattern ID = needle index. The values are immutable and shared by all
// search threads; their searches allocate nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "literal/aho_corasick/ahocorasick.h"
#include "literal/aho_corasick/builder.h"
#include "literal/aho_corasick/dfa/dfa.h"
#include "literal/packed/searcher.h"

namespace zk::literal::prefilter {

// The regex prefilter's matcher uses a DFA up to this many needles and a
// contiguous NFA above.
inline constexpr std::size_t kMaxNeedlesForDfa = 500;

// The byte strings of a list of extracted literals: any range of records
// whose `bytes` is a contiguous container of bytes.
template <class Literals>
std::vector<std::string_view> literal_bytes(const Literals& literals) {
  std::vector<std::string_view> out;
  for (const auto& literal : literals) {
    out.emplace_back(reinterpret_cast<const char*>(literal.bytes.data()), literal.bytes.size());
  }
  return out;
}

class AhoCorasick {
 public:
  // Leftmost-first, no prefilter of its own, both start kinds; a DFA for at
  // most 500 needles, else a contiguous NFA. None when the build fails.
  static std::optional<AhoCorasick> new_from_byte_strings(
      std::span<const std::string_view> needles);
  static std::optional<AhoCorasick> new_from_byte_strings(const std::vector<std::string>& needles);
  template <class Literals>
  static std::optional<AhoCorasick> new_from_literals(const Literals& literals) {
    const std::vector<std::string_view> needles = literal_bytes(literals);
    return new_from_byte_strings(std::span<const std::string_view>(needles));
  }

  // The leftmost-first match in the span, as absolute offsets.
  std::optional<aho_corasick::Span> find(std::string_view haystack,
                                         aho_corasick::Span span) const;
  // The leftmost-first match starting exactly at the span start.
  std::optional<aho_corasick::Span> prefix(std::string_view haystack,
                                           aho_corasick::Span span) const;
  std::uint64_t memory_usage() const { return ac.memory_usage(); }
  // "AhoCorasick { ac: AhoCorasick(...) }".
  std::string debug() const;

  aho_corasick::AhoCorasick ac;
};

class Teddy {
 public:
  // None when there is an empty needle or more than 128, when no packed
  // searcher fits, or when the anchored DFA cannot be built.
  static std::optional<Teddy> new_from_byte_strings(std::span<const std::string_view> needles);
  static std::optional<Teddy> new_from_byte_strings(const std::vector<std::string>& needles);
  template <class Literals>
  static std::optional<Teddy> new_from_literals(const Literals& literals) {
    const std::vector<std::string_view> needles = literal_bytes(literals);
    return new_from_byte_strings(std::span<const std::string_view>(needles));
  }

  // The packed searcher's leftmost-first match in the span.
  std::optional<aho_corasick::Span> find(std::string_view haystack,
                                         aho_corasick::Span span) const;
  // The anchored DFA's leftmost-first match at the span start.
  std::optional<aho_corasick::Span> prefix(std::string_view haystack,
                                           aho_corasick::Span span) const;
  // The packed searcher's bytes plus the anchored DFA's.
  std::uint64_t memory_usage() const;
  // "Teddy { searcher: ..., anchored_ac: ..., minimum_len: N }".
  std::string debug() const;

  packed::Searcher searcher;
  std::shared_ptr<const aho_corasick::dfa::DFA> anchored_ac;
  // The length of the shortest needle.
  std::uint64_t minimum_len = 0;
};

// The matcher of the literal-alternation strategy: the same build as
// `AhoCorasick::new_from_byte_strings`, with the given match kind.
std::optional<AhoCorasick> build_ac_for_meta_literals(aho_corasick::MatchKind kind,
                                                      std::span<const std::string_view> needles);
// The same build with every ASCII letter of the needles matching either
// case.
std::optional<AhoCorasick> build_ac_for_case_folded_meta_literals(aho_corasick::MatchKind kind,
                                                                  std::span<const std::string_view> needles);

}  // namespace zk::literal::prefilter
