// `dense::Config`, the options of a dense DFA build, and `dense::BuildError`,
// why a build failed.
//
// Every option is unset until given a value and reads as its default while
// unset; `overwrite` merges two configurations, the second's set options
// winning. Build errors carry a kind and a debug form but no display text:
// the engine wrappers turn a failed build into an absent engine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "regex/meta/prefilter/prefilter.h"
#include "regex/util/alphabet.h"
#include "regex/util/match.h"

namespace zk::regex::dfa {

// Which start groups a DFA carries, in this order.
enum class StartSupport : std::uint8_t { Both, Unanchored, Anchored };

// "Both", "Unanchored", "Anchored".
std::string_view start_support_name(StartSupport support);

namespace dense {

class Config {
 public:
  // Give states that can leave only on 1-3 bytes a byte-search skip; default true.
  Config& set_accelerate(bool yes) { return set(accelerate_, yes); }
  // Minimise after determinisation; default false.
  Config& set_minimize(bool yes) { return set(minimize_, yes); }
  // The match semantics; default LeftmostFirst.
  Config& set_match_kind(util::MatchKind kind) { return set(match_kind_, kind); }
  // Which start groups are built; default Both.
  Config& set_starts(StartSupport starts) { return set(starts_, starts); }
  // Also build an anchored start group per pattern; default false.
  Config& set_starts_for_each_pattern(bool yes) { return set(starts_for_each_pattern_, yes); }
  // Use the NFA's byte classes, else every byte its own class; default true.
  Config& set_byte_classes(bool yes) { return set(byte_classes_, yes); }
  // With a Unicode word assertion in the NFA, quit on bytes 0x80-0xFF; default false.
  Config& set_unicode_word_boundary(bool yes) { return set(unicode_word_boundary_, yes); }
  // Bytes on which a search stops with a quit error; default none.
  Config& set_quitset(util::ByteSet bytes) { return set(quitset_, bytes); }
  // Keep start states special after the build; default false.
  Config& set_specialize_start_states(bool yes) { return set(specialize_start_states_, yes); }
  // The prefilter stored in the DFA; default none.
  Config& set_prefilter(std::optional<meta::prefilter::Prefilter> pre) { return set(pre_, std::move(pre)); }
  // Bound on the DFA's memory while it is built; default none.
  Config& set_dfa_size_limit(std::optional<std::size_t> limit) { return set(dfa_size_limit_, limit); }
  // Bound on the determiniser's own bookkeeping; default none.
  Config& set_determinize_size_limit(std::optional<std::size_t> limit) {
    return set(determinize_size_limit_, limit);
  }

  bool get_accelerate() const { return accelerate_.value_or(true); }
  bool get_minimize() const { return minimize_.value_or(false); }
  util::MatchKind get_match_kind() const { return match_kind_.value_or(util::MatchKind::LeftmostFirst); }
  StartSupport get_starts() const { return starts_.value_or(StartSupport::Both); }
  bool get_starts_for_each_pattern() const { return starts_for_each_pattern_.value_or(false); }
  bool get_byte_classes() const { return byte_classes_.value_or(true); }
  bool get_unicode_word_boundary() const { return unicode_word_boundary_.value_or(false); }
  util::ByteSet get_quitset() const { return quitset_.value_or(util::ByteSet()); }
  bool get_specialize_start_states() const { return specialize_start_states_.value_or(false); }
  std::optional<meta::prefilter::Prefilter> get_prefilter() const { return pre_.value_or(std::nullopt); }
  std::optional<std::size_t> get_dfa_size_limit() const { return dfa_size_limit_.value_or(std::nullopt); }
  std::optional<std::size_t> get_determinize_size_limit() const {
    return determinize_size_limit_.value_or(std::nullopt);
  }

  // This configuration with every option that `other` sets taken from it.
  Config overwrite(const Config& other) const;

 private:
  template <class T, class V>
  Config& set(std::optional<T>& slot, V value) {
    slot = std::move(value);
    return *this;
  }

  std::optional<bool> accelerate_;
  std::optional<bool> minimize_;
  std::optional<util::MatchKind> match_kind_;
  std::optional<StartSupport> starts_;
  std::optional<bool> starts_for_each_pattern_;
  std::optional<bool> byte_classes_;
  std::optional<bool> unicode_word_boundary_;
  std::optional<util::ByteSet> quitset_;
  std::optional<bool> specialize_start_states_;
  std::optional<std::optional<meta::prefilter::Prefilter>> pre_;
  std::optional<std::optional<std::size_t>> dfa_size_limit_;
  std::optional<std::optional<std::size_t>> determinize_size_limit_;
};

class BuildError {
 public:
  enum class Kind : std::uint8_t {
    NFA,
    Unsupported,
    TooManyStates,
    TooManyStartStates,
    TooManyMatchPatternIDs,
    DFAExceededSizeLimit,
    DeterminizeExceededSizeLimit,
  };

  static BuildError unsupported(std::string_view message) { return BuildError(Kind::Unsupported, 0, message); }
  static BuildError too_many_states() { return BuildError(Kind::TooManyStates); }
  static BuildError too_many_start_states() { return BuildError(Kind::TooManyStartStates); }
  static BuildError too_many_match_pattern_ids() { return BuildError(Kind::TooManyMatchPatternIDs); }
  static BuildError dfa_exceeded_size_limit(std::size_t limit) {
    return BuildError(Kind::DFAExceededSizeLimit, limit);
  }
  static BuildError determinize_exceeded_size_limit(std::size_t limit) {
    return BuildError(Kind::DeterminizeExceededSizeLimit, limit);
  }

  Kind kind() const { return kind_; }
  // The limit of the two size-limit kinds, else 0.
  std::size_t limit() const { return limit_; }
  // The message of `Unsupported`, else empty.
  std::string_view message() const { return message_; }

  // "BuildError { kind: DFAExceededSizeLimit { limit: 0 } }",
  // "BuildError { kind: Unsupported(\"...\") }", "BuildError { kind: TooManyStates }".
  std::string debug() const;
  void append_debug(std::string& out) const;

  bool operator==(const BuildError&) const = default;

 private:
  explicit BuildError(Kind kind, std::size_t limit = 0, std::string_view message = {})
      : kind_(kind), limit_(limit), message_(message) {}

  Kind kind_;
  std::size_t limit_;
  std::string_view message_;  // static text
};

}  // namespace dense
}  // namespace zk::regex::dfa
