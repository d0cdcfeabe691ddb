// Why a search failed: `MatchError`, raised only by the engines that can
// fail (the dense and lazy DFAs, the one-pass DFA, the bounded backtracker).
//
// A `MatchError` is one pointer wide: it owns one heap record of its kind,
// allocated only on the failure path, so a search result carrying one stays
// small and a successful search never allocates. Its display texts are
// fixed; the meta regex reacts to the kinds (retrying on Quit and GaveUp)
// and never passes one on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "regex/util/input.h"

namespace zk::regex::util {

// The kind of a search failure with its fields.
struct MatchErrorKind {
  enum class Type : std::uint8_t { Quit, GaveUp, HaystackTooLong, UnsupportedAnchored };

  Type type = Type::Quit;
  std::uint8_t byte = 0;     // Quit: the byte the DFA was configured to quit on
  std::size_t offset = 0;    // Quit, GaveUp: where the search stopped
  std::size_t len = 0;       // HaystackTooLong: the span length
  AnchoredMode mode;         // UnsupportedAnchored: the requested anchoring

  // "Quit { byte: \n, offset: 12 }", "GaveUp { offset: 3 }", ...
  std::string debug() const;
  bool operator==(const MatchErrorKind&) const = default;
};

class MatchError {
 public:
  // A DFA met a quit byte at `offset`.
  static MatchError quit(std::uint8_t byte, std::size_t offset);
  // The lazy DFA gave up at `offset` (its cache was cleared too often).
  static MatchError gave_up(std::size_t offset);
  // The bounded backtracker cannot cover a span of `len` bytes.
  static MatchError haystack_too_long(std::size_t len);
  // The engine was built without support for the anchoring `mode`.
  static MatchError unsupported_anchored(AnchoredMode mode);

  MatchError(const MatchError& other) : kind_(std::make_unique<MatchErrorKind>(*other.kind_)) {}
  MatchError& operator=(const MatchError& other) {
    if (this != &other) kind_ = std::make_unique<MatchErrorKind>(*other.kind_);
    return *this;
  }
  MatchError(MatchError&&) noexcept = default;
  MatchError& operator=(MatchError&&) noexcept = default;

  const MatchErrorKind& kind() const { return *kind_; }

  // The display text:
  //   Quit:                "quit search after observing byte {byte} at offset {offset}"
  //   GaveUp:              "gave up searching at offset {offset}"
  //   HaystackTooLong:     "haystack of length {len} is too long"
  //   UnsupportedAnchored: "unanchored searches are not supported or enabled" (No),
  //                        "anchored searches are not supported or enabled" (Yes),
  //                        "anchored searches for a specific pattern ({pattern}) are
  //                        not supported or enabled" (Pattern).
  // The byte is shown by `debug_escaped_byte`; numbers in decimal.
  void fmt_display(std::string& out) const;
  std::string display() const;

  // "MatchError(Quit { byte: \n, offset: 12 })".
  std::string debug() const;

  bool operator==(const MatchError& other) const { return *kind_ == *other.kind_; }

 private:
  explicit MatchError(std::unique_ptr<MatchErrorKind> kind) : kind_(std::move(kind)) {}

  std::unique_ptr<MatchErrorKind> kind_;
};

static_assert(sizeof(MatchError) == sizeof(void*), "a MatchError is one pointer wide");

}  // namespace zk::regex::util
