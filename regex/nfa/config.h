// The options of the Thompson compiler and which capture groups it keeps.
//
// Every option is unset until given a value and reads as its default while
// unset; `overwrite` merges two configurations, the second's set options
// winning, so a caller can adjust a default configuration option by option.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "regex/util/look.h"

namespace zk::regex::nfa::thompson {

// Which capture groups get capture states, in this order.
enum class CaptureSelection : std::uint8_t {
  All,       // every group, the implicit group 0 of each pattern included
  Implicit,  // only group 0 of each pattern
  None,      // no capture states at all
};

// "All", "Implicit", "None".
const char* capture_selection_name(CaptureSelection which);

class Config {
 public:
  // The builder's size limit in bytes; none (the default) means no limit.
  Config& set_nfa_size_limit(std::optional<std::uint64_t> limit) {
    nfa_size_limit_ = limit;
    return *this;
  }
  // How assertions are evaluated; default: line terminator line feed.
  Config& set_look_matcher(util::LookMatcher matcher) {
    look_matcher_ = matcher;
    return *this;
  }
  // Empty matches must not split an encoded code point; default true.
  Config& set_utf8(bool yes) {
    utf8_ = yes;
    return *this;
  }
  // Compile an NFA of the reversed language; default false.
  Config& set_reverse(bool yes) {
    reverse_ = yes;
    return *this;
  }
  // Accepted and merged; the compiler never acts on it. Default false.
  Config& set_shrink(bool yes) {
    shrink_ = yes;
    return *this;
  }
  // Default All.
  Config& set_which_captures(CaptureSelection which) {
    which_captures_ = which;
    return *this;
  }

  std::optional<std::uint64_t> get_nfa_size_limit() const { return nfa_size_limit_.value_or(std::nullopt); }
  util::LookMatcher get_look_matcher() const { return look_matcher_.value_or(util::LookMatcher()); }
  bool get_utf8() const { return utf8_.value_or(true); }
  bool get_reverse() const { return reverse_.value_or(false); }
  bool get_shrink() const { return shrink_.value_or(false); }
  CaptureSelection get_which_captures() const { return which_captures_.value_or(CaptureSelection::All); }

  // This configuration with every option that `other` sets taken from it.
  Config overwrite(const Config& other) const;

 private:
  std::optional<std::optional<std::uint64_t>> nfa_size_limit_;
  std::optional<util::LookMatcher> look_matcher_;
  std::optional<bool> utf8_;
  std::optional<bool> reverse_;
  std::optional<bool> shrink_;
  std::optional<CaptureSelection> which_captures_;
};

}  // namespace zk::regex::nfa::thompson
