// `LazyStateID`: the 32-bit state identifier of the lazy DFA, which packs
// the offset of the state's row in the cache's transition table (bits 0-26)
// with five tags: match (27), start (28), quit (29), dead (30), unknown (31).
//
// The search loops need only one comparison per byte to tell a plain state
// from one that needs attention: every tagged ID exceeds 0x7FFFFFF. An
// unknown transition (not computed yet) reads as negative when the value is
// taken as signed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/result.h"

namespace zk::regex::hybrid {

// A requested untagged ID above 0x7FFFFFF.
struct LazyStateIDError {
  std::uint64_t attempted = 0;

  // "LazyStateIDError { attempted: 134217728 }".
  std::string debug() const;
};

class LazyStateID {
 public:
  static constexpr std::uint32_t kMaskMatch = 1u << 27;
  static constexpr std::uint32_t kMaskStart = 1u << 28;
  static constexpr std::uint32_t kMaskQuit = 1u << 29;
  static constexpr std::uint32_t kMaskDead = 1u << 30;
  static constexpr std::uint32_t kMaskUnknown = 1u << 31;
  // The largest untagged value, and the threshold of the tag test.
  static constexpr std::uint32_t kMax = kMaskMatch - 1;

  // The untagged ID 0.
  constexpr LazyStateID() = default;
  // `id` untagged, or the error when it exceeds `kMax`.
  static platform::Result<LazyStateID, LazyStateIDError> new_(std::size_t id) {
    if (id > kMax) return platform::make_err(LazyStateIDError{id});
    return LazyStateID(static_cast<std::uint32_t>(id));
  }
  // A raw value, tags included.
  static constexpr LazyStateID from_raw(std::uint32_t raw) { return LazyStateID(raw); }

  constexpr std::uint32_t as_u32() const { return value_; }
  // The row offset without tags.
  constexpr std::size_t as_usize_untagged() const { return value_ & kMax; }

  constexpr LazyStateID to_match() const { return LazyStateID(value_ | kMaskMatch); }
  constexpr LazyStateID to_start() const { return LazyStateID(value_ | kMaskStart); }
  constexpr LazyStateID to_quit() const { return LazyStateID(value_ | kMaskQuit); }
  constexpr LazyStateID to_dead() const { return LazyStateID(value_ | kMaskDead); }
  constexpr LazyStateID to_unknown() const { return LazyStateID(value_ | kMaskUnknown); }

  // Whether any tag is set: the one test of the search loops.
  constexpr bool is_tagged() const { return value_ > kMax; }
  constexpr bool is_unknown() const { return static_cast<std::int32_t>(value_) < 0; }
  constexpr bool is_dead() const { return (value_ & kMaskDead) != 0; }
  constexpr bool is_quit() const { return (value_ & kMaskQuit) != 0; }
  constexpr bool is_start() const { return (value_ & kMaskStart) != 0; }
  constexpr bool is_match() const { return (value_ & kMaskMatch) != 0; }

  // "LazyStateID(" with the raw value and ")".
  std::string debug() const;
  void append_debug(std::string& out) const;

  constexpr bool operator==(const LazyStateID&) const = default;

 private:
  constexpr explicit LazyStateID(std::uint32_t value) : value_(value) {}

  std::uint32_t value_ = 0;
};

}  // namespace zk::regex::hybrid
