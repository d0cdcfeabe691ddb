// `RetryError`: the signal, internal to the strategies, that a DFA stopped
// before answering (a quit byte, a lazy DFA that gave up, or a limited
// reverse scan that would turn quadratic). The strategy then answers the
// same request again with engines that cannot fail; a `RetryError` never
// leaves a strategy.
//
// Only Quit and GaveUp can come out of the strategies' DFA searches, which
// are configured so that the other kinds cannot arise; meeting one is a
// broken invariant and stops the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "regex/util/match_error.h"

namespace zk::regex::meta {

class RetryError {
 public:
  enum class Kind : std::uint8_t { Quadratic, Fail };

  // A limited reverse search stopped to keep the whole search linear.
  static RetryError quadratic() { return RetryError(Kind::Quadratic, 0); }
  // An engine stopped at `offset`.
  static RetryError fail(std::size_t offset) { return RetryError(Kind::Fail, offset); }

  // The offset at which a DFA search stopped, from its Quit or GaveUp
  // error. Any other kind stops the program with "found impossible error
  // in meta engine: {}" and the error's display text.
  static std::size_t from_match_error(util::MatchError error);
  // The same conversion, as a `Fail` retry.
  static RetryError from_match_error_limited(util::MatchError error);

  Kind kind() const { return kind_; }
  // The offset of a `Fail`; 0 for `Quadratic`.
  std::size_t offset() const { return offset_; }

  // "Quadratic" or "Fail(12)".
  std::string debug() const;

  bool operator==(const RetryError&) const = default;

 private:
  RetryError(Kind kind, std::size_t offset) : kind_(kind), offset_(offset) {}

  Kind kind_;
  std::size_t offset_;
};

}  // namespace zk::regex::meta
