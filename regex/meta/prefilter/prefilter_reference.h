// Test support: a brute-force leftmost-first search over a needle list, and
// every prefilter kind that can be built for a list, for differential tests
// of the kinds against it.
//
// Leftmost-first: the earliest start in the span at which some needle fits
// inside the span, and at that start the first needle in list order. The
// single-byte kinds' `prefix` differs: it judges the byte at the span start
// whenever that lies inside the haystack, however short the span.
#pragma once

#include <cstddef>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "regex/meta/prefilter/prefilter.h"

namespace zk::regex::meta::prefilter::reference {

// The first needle in list order that occurs at `at` and ends within `end`.
inline std::optional<SearchSpan> match_at(std::span<const std::string_view> needles,
                                          Haystack haystack, std::size_t at, std::size_t end) {
  for (std::string_view needle : needles) {
    if (needle.size() <= end - at &&
        std::memcmp(haystack.data() + at, needle.data(), needle.size()) == 0) {
      return SearchSpan{at, at + needle.size()};
    }
  }
  return std::nullopt;
}

inline std::optional<SearchSpan> find(std::span<const std::string_view> needles,
                                      Haystack haystack, SearchSpan span) {
  for (std::size_t at = span.start; at < span.end; ++at) {
    if (auto found = match_at(needles, haystack, at, span.end)) return found;
  }
  return std::nullopt;
}

inline std::optional<SearchSpan> prefix(std::span<const std::string_view> needles,
                                        Haystack haystack, SearchSpan span) {
  if (span.start >= span.end) return std::nullopt;
  return match_at(needles, haystack, span.start, span.end);
}

// Whether `kind` is one of the single-byte kinds (memchr, memchr2, memchr3,
// byteset), whose `prefix` is bounded by the haystack, not the span end.
inline bool prefix_reads_past_span_end(const PrefilterChoice& kind) {
  return std::holds_alternative<Memchr>(kind.kind()) || std::holds_alternative<Memchr2>(kind.kind()) ||
         std::holds_alternative<Memchr3>(kind.kind()) || std::holds_alternative<ByteSet>(kind.kind());
}

// The `prefix` answer `kind` owes: that of `prefix` above, and for a
// single-byte kind the needle byte at the span start even past the span end.
inline std::optional<SearchSpan> prefix_of_kind(const PrefilterChoice& kind,
                                                std::span<const std::string_view> needles,
                                                Haystack haystack, SearchSpan span) {
  if (!prefix_reads_past_span_end(kind)) return prefix(needles, haystack, span);
  if (span.start >= haystack.size()) return std::nullopt;
  return match_at(needles, haystack, span.start, span.start + 1);
}

// Every kind that serves `needles` (none of them empty), built directly,
// whether or not the choice would take it.
inline std::vector<PrefilterChoice> every_kind(std::span<const std::string_view> needles) {
  std::vector<PrefilterChoice> kinds;
  bool all_single_bytes = !needles.empty();
  for (std::string_view needle : needles) all_single_bytes = all_single_bytes && needle.size() == 1;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(needles[i][0]); };
  if (all_single_bytes) {
    if (needles.size() == 1) kinds.emplace_back(Memchr{byte(0)});
    if (needles.size() == 2) kinds.emplace_back(Memchr2{byte(0), byte(1)});
    if (needles.size() == 3) kinds.emplace_back(Memchr3{byte(0), byte(1), byte(2)});
    ByteSet set;
    for (std::size_t i = 0; i < needles.size(); ++i) set.flags[byte(i)] = true;
    kinds.emplace_back(set);
  }
  if (needles.size() == 1) {
    kinds.emplace_back(Memmem::new_for(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(needles[0].data()), needles[0].size())));
  }
  if (auto teddy = literal::prefilter::Teddy::new_from_byte_strings(needles)) {
    kinds.emplace_back(Teddy{std::move(*teddy)});
  }
  if (auto ac = literal::prefilter::AhoCorasick::new_from_byte_strings(needles)) {
    kinds.emplace_back(AhoCorasick{std::move(*ac)});
  }
  return kinds;
}

inline Haystack bytes_of(std::string_view text) {
  return Haystack(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace zk::regex::meta::prefilter::reference
