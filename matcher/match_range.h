// The byte span of one match: start and end offsets into the haystack that
// was searched, start <= end.
//
// Building a range with start > end is a broken invariant and stops the
// program with "assertion failed: start <= end".
#pragma once

#include <cstdint>
#include <string>

#include "platform/fatal.h"

namespace zk::matcher {

class MatchRange {
 public:
  // The range [start, end); stops when start > end.
  constexpr MatchRange(std::uint64_t start, std::uint64_t end) : start_(start), end_(end) {
    if (start > end) {
      platform::fatal_internal_error("assertion failed: start <= end");
    }
  }
  // The empty range at offset `at`.
  static constexpr MatchRange zero(std::uint64_t at) { return MatchRange(at, at); }

  constexpr std::uint64_t start() const { return start_; }
  constexpr std::uint64_t end() const { return end_; }
  constexpr std::uint64_t length() const { return end_ - start_; }
  // True when start equals end.
  constexpr bool is_empty() const { return start_ == end_; }

  // Both ends moved forward by `offset`.
  constexpr MatchRange offset(std::uint64_t offset) const { return MatchRange(start_ + offset, end_ + offset); }
  // The same start with `end` as its end; stops when that end is before the start.
  constexpr MatchRange with_end(std::uint64_t end) const { return MatchRange(start_, end); }
  // The same end with `start` as its start; stops when that start is after the end.
  constexpr MatchRange with_start(std::uint64_t start) const { return MatchRange(start, end_); }

  friend constexpr bool operator==(const MatchRange&, const MatchRange&) = default;

  // The debug form, "start..end".
  std::string debug() const { return std::to_string(start_) + ".." + std::to_string(end_); }

 private:
  std::uint64_t start_;
  std::uint64_t end_;
};

}  // namespace zk::matcher
