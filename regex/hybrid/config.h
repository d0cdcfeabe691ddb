// The lazy DFA's configuration and build error.
//
// Eleven options, each unset until given a value; an unset option reads as
// its default where it is used. Two configurations merge by `overwrite`:
// the second's set options win. `minimum_cache_clear_count` and
// `minimum_bytes_per_state` are three-way: unset, set to no limit, or set to
// a count (unset means no limit). The prefilter handle is shared, never
// copied.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <variant>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/nfa/prefilter_setting.h"
#include "regex/util/alphabet.h"
#include "regex/util/match.h"

namespace zk::regex::hybrid {

// The default cache capacity: 2 MiB.
inline constexpr std::size_t kDefaultCacheCapacity = 2 * 1024 * 1024;

class Config {
 public:
  Config() = default;

  Config& set_match_kind(util::MatchKind kind) {
    match_kind_ = kind;
    return *this;
  }
  // The prefilter of unanchored forward searches, or none.
  Config& set_prefilter(const std::optional<meta::prefilter::Prefilter>& pre) {
    pre_.set(pre);
    return *this;
  }
  Config& set_starts_for_each_pattern(bool yes) {
    starts_for_each_pattern_ = yes;
    return *this;
  }
  Config& set_byte_classes(bool yes) {
    byte_classes_ = yes;
    return *this;
  }
  Config& set_unicode_word_boundary(bool yes) {
    unicode_word_boundary_ = yes;
    return *this;
  }
  Config& set_quitset(util::ByteSet set) {
    quitset_ = set;
    return *this;
  }
  Config& set_specialize_start_states(bool yes) {
    specialize_start_states_ = yes;
    return *this;
  }
  Config& set_cache_capacity(std::size_t bytes) {
    cache_capacity_ = bytes;
    return *this;
  }
  Config& set_skip_cache_capacity_check(bool yes) {
    skip_cache_capacity_check_ = yes;
    return *this;
  }
  Config& set_minimum_cache_clear_count(std::optional<std::size_t> count) {
    minimum_cache_clear_count_ = count;
    return *this;
  }
  Config& set_minimum_bytes_per_state(std::optional<std::size_t> bytes) {
    minimum_bytes_per_state_ = bytes;
    return *this;
  }

  // Each option with its default: LeftmostFirst, no prefilter, false, true,
  // false, the empty set, false, 2 MiB, false, no limit, no limit.
  util::MatchKind get_match_kind() const { return match_kind_.value_or(util::MatchKind::LeftmostFirst); }
  const std::optional<meta::prefilter::Prefilter>& get_prefilter() const { return pre_.get(); }
  bool get_starts_for_each_pattern() const { return starts_for_each_pattern_.value_or(false); }
  bool get_byte_classes() const { return byte_classes_.value_or(true); }
  bool get_unicode_word_boundary() const { return unicode_word_boundary_.value_or(false); }
  util::ByteSet get_quitset() const { return quitset_.value_or(util::ByteSet()); }
  bool get_specialize_start_states() const { return specialize_start_states_.value_or(false); }
  std::size_t get_cache_capacity() const { return cache_capacity_.value_or(kDefaultCacheCapacity); }
  bool get_skip_cache_capacity_check() const { return skip_cache_capacity_check_.value_or(false); }
  std::optional<std::size_t> get_minimum_cache_clear_count() const {
    return minimum_cache_clear_count_.value_or(std::nullopt);
  }
  std::optional<std::size_t> get_minimum_bytes_per_state() const {
    return minimum_bytes_per_state_.value_or(std::nullopt);
  }

  // This configuration with every option that `other` sets taken from it.
  Config overwrite(const Config& other) const;

  // "Config { match_kind: ..., pre: ..., ... }": the eleven options in
  // declaration order, each None or Some(value).
  void append_debug(std::string& out) const;
  std::string debug() const;

 private:
  std::optional<util::MatchKind> match_kind_;
  nfa::PrefilterSetting pre_;
  std::optional<bool> starts_for_each_pattern_;
  std::optional<bool> byte_classes_;
  std::optional<bool> unicode_word_boundary_;
  std::optional<util::ByteSet> quitset_;
  std::optional<bool> specialize_start_states_;
  std::optional<std::size_t> cache_capacity_;
  std::optional<bool> skip_cache_capacity_check_;
  std::optional<std::optional<std::size_t>> minimum_cache_clear_count_;
  std::optional<std::optional<std::size_t>> minimum_bytes_per_state_;
};

// Why a lazy DFA was not built.
struct BuildErrorKind {
  // The resolved cache capacity is below the minimum the DFA needs.
  struct CapacityTooSmall {
    std::size_t minimum = 0;
    std::size_t given = 0;
    bool operator==(const CapacityTooSmall&) const = default;
  };
  // A feature the lazy DFA cannot handle.
  struct Unsupported {
    std::string message;
    bool operator==(const Unsupported&) const = default;
  };
  using Value = std::variant<CapacityTooSmall, Unsupported>;
};

class BuildError {
 public:
  static BuildError capacity_too_small(std::size_t minimum, std::size_t given) {
    return BuildError(BuildErrorKind::CapacityTooSmall{minimum, given});
  }
  static BuildError unsupported(std::string message) {
    return BuildError(BuildErrorKind::Unsupported{std::move(message)});
  }

  const BuildErrorKind::Value& kind() const { return kind_; }

  // "BuildError { kind: CapacityTooSmall { minimum: 1234, given: 1 } }" or
  // "BuildError { kind: Unsupported(\"...\") }".
  std::string debug() const;

 private:
  explicit BuildError(BuildErrorKind::Value kind) : kind_(std::move(kind)) {}

  BuildErrorKind::Value kind_;
};

// The message of a Unicode word boundary without heuristic support.
inline constexpr const char* kUnicodeWordBoundaryMessage =
    "cannot build lazy DFAs for regexes with Unicode word boundaries; switch to ASCII word boundaries, or "
    "heuristically enable Unicode word boundaries or use a different regex engine";

}  // namespace zk::regex::hybrid
