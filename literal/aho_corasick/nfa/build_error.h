// The error of every Aho-Corasick build, and the result type that carries it.
//
// A build fails only when an identifier or a length would pass 2^31 - 2:
// too many patterns, a pattern too long, or more states, transitions, match
// entries or table cells than 32-bit IDs can number. It has no message text;
// `debug()` gives the structured form, e.g.
// "BuildError { kind: PatternTooLong { pattern: PatternID(3), len: 9 } }".
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "literal/aho_corasick/automaton/automaton.h"
#include "platform/result.h"

namespace zk::literal::aho_corasick {

enum class BuildErrorKindTag : std::uint8_t { StateIDOverflow, PatternIDOverflow, PatternTooLong };

struct BuildErrorKind {
  BuildErrorKindTag tag = BuildErrorKindTag::StateIDOverflow;
  // StateIDOverflow and PatternIDOverflow.
  std::uint64_t max = 0;
  std::uint64_t requested_max = 0;
  // PatternTooLong.
  PatternID pattern = 0;
  std::uint64_t len = 0;

  friend bool operator==(const BuildErrorKind&, const BuildErrorKind&) = default;
};

class BuildError {
 public:
  static BuildError state_id_overflow(std::uint64_t max, std::uint64_t requested_max) {
    return BuildError({BuildErrorKindTag::StateIDOverflow, max, requested_max, 0, 0});
  }
  static BuildError pattern_id_overflow(std::uint64_t max, std::uint64_t requested_max) {
    return BuildError({BuildErrorKindTag::PatternIDOverflow, max, requested_max, 0, 0});
  }
  static BuildError pattern_too_long(PatternID pattern, std::uint64_t len) {
    return BuildError({BuildErrorKindTag::PatternTooLong, 0, 0, pattern, len});
  }

  const BuildErrorKind& kind() const { return kind_; }
  std::string debug() const;
  friend bool operator==(const BuildError&, const BuildError&) = default;

 private:
  explicit BuildError(BuildErrorKind kind) : kind_(kind) {}
  BuildErrorKind kind_;
};

// A built value or the build error.
template <class T>
using BuildResult = platform::Result<T, BuildError>;

}  // namespace zk::literal::aho_corasick
