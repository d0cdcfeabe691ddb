// Why an NFA could not be built: the error value of the builder and the
// compiler.
//
// Every failure of NFA construction that a pattern can cause is one of these
// kinds, returned upward; the caller decides what the user sees (the
// regex-backed matcher, for instance, turns ExceededSizeLimit into its own
// message with the limit). The debug text is the plain structural form,
// e.g. "BuildError { kind: ExceededSizeLimit { limit: 0 } }".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/result.h"
#include "regex/syntax/error.h"
#include "regex/util/captures.h"

namespace zk::regex::nfa::thompson {

// The number of state and pattern IDs: one more than the largest valid ID.
inline constexpr std::uint64_t kIdLimit = 0x7FFFFFFF;

// A failed request for Unicode word-boundary data. This system always has
// the data, so it is never produced.
struct UnicodeWordBoundaryError {
  bool operator==(const UnicodeWordBoundaryError&) const = default;
};

class BuildError {
 public:
  // A pattern syntax error (not produced on the path from `Hir` values).
  struct Syntax {
    syntax::SyntaxError error;
  };
  // Inconsistent capture names.
  struct Captures {
    util::GroupInfoError error;
  };
  // Missing Unicode word data (never produced).
  struct Word {
    UnicodeWordBoundaryError error;
  };
  // More patterns than IDs.
  struct TooManyPatterns {
    std::uint64_t given;
    std::uint64_t limit;
  };
  // More states than IDs.
  struct TooManyStates {
    std::uint64_t given;
    std::uint64_t limit;
  };
  // The accounted memory went past the configured limit.
  struct ExceededSizeLimit {
    std::uint64_t limit;
  };
  // A capture group index at or above the ID limit.
  struct InvalidCaptureIndex {
    std::uint32_t index;
  };
  // A reverse NFA was asked to hold capture states.
  struct UnsupportedCaptures {};

  using Kind = std::variant<Syntax, Captures, Word, TooManyPatterns, TooManyStates, ExceededSizeLimit,
                            InvalidCaptureIndex, UnsupportedCaptures>;

  explicit BuildError(Kind kind) : kind_(std::move(kind)) {}

  static BuildError too_many_patterns(std::uint64_t given) { return BuildError(TooManyPatterns{given, kIdLimit}); }
  static BuildError too_many_states(std::uint64_t given) { return BuildError(TooManyStates{given, kIdLimit}); }
  static BuildError exceeded_size_limit(std::uint64_t limit) { return BuildError(ExceededSizeLimit{limit}); }
  static BuildError invalid_capture_index(std::uint32_t index) { return BuildError(InvalidCaptureIndex{index}); }
  static BuildError unsupported_captures() { return BuildError(UnsupportedCaptures{}); }

  // The kind with its fields.
  const Kind& kind() const { return kind_; }
  // The fields of kind T, or null when the error is of another kind.
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&kind_);
  }
  // For ExceededSizeLimit, the limit; otherwise nothing.
  std::optional<std::uint64_t> size_limit() const;

  void append_debug(std::string& out) const;
  std::string debug() const;

 private:
  Kind kind_;
};

// The result of every fallible builder and compiler step.
template <typename T>
using BuildResult = platform::Result<T, BuildError>;

// The error branch of a `BuildResult`.
inline platform::Err<BuildError> build_err(BuildError error) { return platform::make_err(std::move(error)); }

}  // namespace zk::regex::nfa::thompson
