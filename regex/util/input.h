// The search request every regex engine takes: `SearchInput`, a borrowed
// haystack with the `SearchSpan` to search in it, its `AnchoredMode` and
// whether the search may stop at the first known match (`earliest`).
//
// The span's end is at most the haystack length and its start at most its
// end plus one; a start of end + 1 is the exhausted input, for which every
// engine reports no match at once. The setters check this invariant and stop
// the program when a caller breaks it. A request owns nothing: it borrows
// its haystack for one search and is cheap to copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "regex/util/identifiers.h"

namespace zk::regex::util {

// A half-open byte range [start, end) of a haystack.
struct SearchSpan {
  std::size_t start = 0;
  std::size_t end = 0;

  // The number of bytes in the span (0 when start >= end).
  constexpr std::size_t len() const { return end > start ? end - start : 0; }
  constexpr bool is_empty() const { return start >= end; }

  // The text form: both offsets in decimal joined by two dots ("3..7").
  std::string debug() const;
  void append_debug(std::string& out) const;

  constexpr bool operator==(const SearchSpan&) const = default;
};

// How a search is anchored: `No` (a match may start anywhere in the span),
// `Yes` (a match must start at the span start) or `Pattern` (a match of the
// given pattern must start at the span start).
class AnchoredMode {
 public:
  enum class Kind : std::uint8_t { No, Yes, Pattern };

  // Unanchored.
  constexpr AnchoredMode() = default;
  static constexpr AnchoredMode no() { return AnchoredMode(); }
  static constexpr AnchoredMode yes() { return AnchoredMode(Kind::Yes, PatternID()); }
  static constexpr AnchoredMode pattern(PatternID pid) { return AnchoredMode(Kind::Pattern, pid); }

  constexpr Kind kind() const { return kind_; }
  // True for `Yes` and `Pattern`.
  constexpr bool is_anchored() const { return kind_ != Kind::No; }
  // The pattern of `Pattern`; none for the other two.
  constexpr std::optional<PatternID> pattern_id() const {
    if (kind_ == Kind::Pattern) return pid_;
    return std::nullopt;
  }

  // "No", "Yes" or "Pattern(PatternID(3))".
  std::string debug() const;
  void append_debug(std::string& out) const;

  constexpr bool operator==(const AnchoredMode&) const = default;

 private:
  constexpr AnchoredMode(Kind kind, PatternID pid) : kind_(kind), pid_(pid) {}

  Kind kind_ = Kind::No;
  PatternID pid_;
};

// One search request over a borrowed haystack.
class SearchInput {
 public:
  // A request for the whole haystack: unanchored, not earliest.
  explicit SearchInput(std::span<const std::uint8_t> haystack)
      : haystack_(haystack), span_{0, haystack.size()} {}
  explicit SearchInput(std::string_view haystack)
      : SearchInput(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(haystack.data()),
                                                  haystack.size())) {}

  std::span<const std::uint8_t> haystack() const { return haystack_; }
  SearchSpan span() const { return span_; }
  std::size_t start() const { return span_.start; }
  std::size_t end() const { return span_.end; }
  AnchoredMode anchored() const { return anchored_; }
  bool earliest() const { return earliest_; }

  // Replaces the span. A span whose end exceeds the haystack length, or
  // whose start exceeds its end plus one, stops the program with "invalid
  // span {start}..{end} for haystack of length {len}".
  void set_span(SearchSpan span) {
    if (span.end > haystack_.size() || span.start > span.end + 1) fatal_invalid_span(span, haystack_.size());
    span_ = span;
  }
  // A copy of this request with another span (checked as by `set_span`).
  SearchInput with_span(SearchSpan span) const {
    SearchInput copy = *this;
    copy.set_span(span);
    return copy;
  }
  // `set_span` with only the start or only the end replaced.
  void set_start(std::size_t start) { set_span(SearchSpan{start, span_.end}); }
  void set_end(std::size_t end) { set_span(SearchSpan{span_.start, end}); }

  void set_anchored(AnchoredMode mode) { anchored_ = mode; }
  void set_earliest(bool earliest) { earliest_ = earliest; }

  // True when the span's start is past its end: nothing is left to search.
  bool is_exhausted() const { return span_.start > span_.end; }

  // Whether `offset` lies on a UTF-8 character boundary of the haystack:
  // true at the haystack end, false beyond it, and otherwise unless the
  // byte there is a continuation byte (0x80 to 0xBF). Only that byte is
  // looked at; the haystack need not be valid UTF-8.
  bool is_char_boundary(std::size_t offset) const {
    if (offset >= haystack_.size()) return offset == haystack_.size();
    return (haystack_[offset] & 0xC0) != 0x80;
  }

  // "SearchInput { haystack: N bytes, span: 3..7, anchored: No, earliest: false }".
  std::string debug() const;

 private:
  [[noreturn]] static void fatal_invalid_span(SearchSpan span, std::size_t haystack_len);

  std::span<const std::uint8_t> haystack_;
  SearchSpan span_;
  AnchoredMode anchored_;
  bool earliest_ = false;
};

}  // namespace zk::regex::util
