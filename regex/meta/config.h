// The options of a meta regex: `meta::Config`, seventeen options that pick
// the engines a regex gets and how they are configured.
//
// Every option is unset until given a value and reads as its default at the
// point of use; the defaults are never stored, so merging two configurations
// with `overwrite` keeps "unset" apart from "set to the default value". The
// options whose value is itself optional (the size limits, `pre`) are
// three-way: unset (the default), set to none (no limit, no explicit
// prefilter), or set to a value. A configuration is a small value, copied
// freely; a prefilter in it is a shared handle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/nfa/config.h"
#include "regex/util/match.h"

namespace zk::regex::meta {

// Which capture groups the NFA keeps: every group, only each pattern's
// whole-match group, or none.
using WhichCaptures = nfa::thompson::CaptureSelection;

class Config {
 public:
  // Default values of the options, read when an option is unset.
  static constexpr std::size_t kDefaultNfaSizeLimit = 10 * (1u << 20);
  static constexpr std::size_t kDefaultOnepassSizeLimit = 1u << 20;
  static constexpr std::size_t kDefaultHybridCacheCapacity = 2 * (1u << 20);
  static constexpr std::size_t kDefaultDfaSizeLimit = 40 * (1u << 10);
  static constexpr std::size_t kDefaultDfaStateLimit = 30;

  // Every option unset.
  Config() = default;

  Config& set_match_kind(util::MatchKind kind) { return set(match_kind_, kind); }
  Config& set_utf8_empty(bool yes) { return set(utf8_empty_, yes); }
  Config& set_autopre(bool yes) { return set(autopre_, yes); }
  // A prefilter to use instead of one derived from the patterns; none leaves
  // the choice to `autopre`.
  Config& set_prefilter(const std::optional<prefilter::Prefilter>& pre) {
    pre_set_ = true;
    pre_ = pre ? std::make_shared<const prefilter::Prefilter>(*pre) : nullptr;
    return *this;
  }
  Config& set_which_captures(WhichCaptures which) { return set(which_captures_, which); }
  // None means no limit.
  Config& set_nfa_size_limit(std::optional<std::size_t> limit) { return set(nfa_size_limit_, limit); }
  Config& set_onepass_size_limit(std::optional<std::size_t> limit) { return set(onepass_size_limit_, limit); }
  Config& set_hybrid_cache_capacity(std::size_t bytes) { return set(hybrid_cache_capacity_, bytes); }
  Config& set_hybrid(bool yes) { return set(hybrid_, yes); }
  Config& set_dfa(bool yes) { return set(dfa_, yes); }
  Config& set_dfa_size_limit(std::optional<std::size_t> limit) { return set(dfa_size_limit_, limit); }
  Config& set_dfa_state_limit(std::optional<std::size_t> limit) { return set(dfa_state_limit_, limit); }
  Config& set_onepass(bool yes) { return set(onepass_, yes); }
  Config& set_backtrack(bool yes) { return set(backtrack_, yes); }
  Config& set_byte_classes(bool yes) { return set(byte_classes_, yes); }
  Config& set_line_terminator(std::uint8_t byte) { return set(line_terminator_, byte); }
  Config& set_pool_capacity(std::size_t stacks) { return set(pool_capacity_, stacks); }

  // Each option read through its default.
  util::MatchKind get_match_kind() const { return match_kind_.value_or(util::MatchKind::LeftmostFirst); }
  bool get_utf8_empty() const { return utf8_empty_.value_or(true); }
  bool get_autopre() const { return autopre_.value_or(true); }
  // The explicit prefilter; null when unset or set to none.
  const prefilter::Prefilter* get_prefilter() const { return pre_.get(); }
  WhichCaptures get_which_captures() const { return which_captures_.value_or(WhichCaptures::All); }
  std::optional<std::size_t> get_nfa_size_limit() const { return nfa_size_limit_.value_or(kDefaultNfaSizeLimit); }
  std::optional<std::size_t> get_onepass_size_limit() const {
    return onepass_size_limit_.value_or(kDefaultOnepassSizeLimit);
  }
  std::size_t get_hybrid_cache_capacity() const {
    return hybrid_cache_capacity_.value_or(kDefaultHybridCacheCapacity);
  }
  bool get_hybrid() const { return hybrid_.value_or(true); }
  bool get_dfa() const { return dfa_.value_or(true); }
  std::optional<std::size_t> get_dfa_size_limit() const { return dfa_size_limit_.value_or(kDefaultDfaSizeLimit); }
  std::optional<std::size_t> get_dfa_state_limit() const {
    return dfa_state_limit_.value_or(kDefaultDfaStateLimit);
  }
  bool get_onepass() const { return onepass_.value_or(true); }
  bool get_backtrack() const { return backtrack_.value_or(true); }
  bool get_byte_classes() const { return byte_classes_.value_or(true); }
  std::uint8_t get_line_terminator() const { return line_terminator_.value_or('\n'); }
  // The stack count of the cache pool: the option, or the process-wide
  // default of the pool when unset.
  std::size_t get_pool_capacity() const;
  // Whether the pool capacity was given.
  bool is_pool_capacity_set() const { return pool_capacity_.has_value(); }

  // This configuration with every option that `other` sets taken from
  // `other`; the other options keep this one's state, set or unset. A
  // prefilter taken from either side is shared.
  Config overwrite(const Config& other) const;

  // "Config { match_kind: None, utf8_empty: Some(true), ... }": the
  // seventeen options in order; for internal-error messages only.
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  template <class T, class V>
  Config& set(std::optional<T>& option, V&& value) {
    option = T(std::forward<V>(value));
    return *this;
  }

  std::optional<util::MatchKind> match_kind_;
  std::optional<bool> utf8_empty_;
  std::optional<bool> autopre_;
  // Set when `pre_set_`; null for none. A pointer, so that copies of a
  // configuration share the handle without copying an optional of it.
  bool pre_set_ = false;
  std::shared_ptr<const prefilter::Prefilter> pre_;
  std::optional<WhichCaptures> which_captures_;
  std::optional<std::optional<std::size_t>> nfa_size_limit_;
  std::optional<std::optional<std::size_t>> onepass_size_limit_;
  std::optional<std::size_t> hybrid_cache_capacity_;
  std::optional<bool> hybrid_;
  std::optional<bool> dfa_;
  std::optional<std::optional<std::size_t>> dfa_size_limit_;
  std::optional<std::optional<std::size_t>> dfa_state_limit_;
  std::optional<bool> onepass_;
  std::optional<bool> backtrack_;
  std::optional<bool> byte_classes_;
  std::optional<std::uint8_t> line_terminator_;
  std::optional<std::size_t> pool_capacity_;
};

// The syntax options a caller hands to `meta::Builder::set_syntax`.
struct SyntaxConfig {
  std::uint32_t nest_limit = 250;
  std::uint8_t line_terminator = '\n';
  bool case_insensitive = false;
  bool multi_line = false;
  bool dot_matches_new_line = false;
  bool crlf = false;
  bool swap_greed = false;
  bool ignore_whitespace = false;
  bool unicode = true;
  bool utf8 = true;
  bool octal = false;
};

}  // namespace zk::regex::meta
