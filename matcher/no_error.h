// The error type of a matcher that cannot fail.
//
// No operation ever returns one. Asking for its display is a broken
// invariant: it stops with "BUG for NoError: an impossible error occurred".
#pragma once

#include <string>

namespace zk::matcher {

struct NoError {
  // Never returns.
  [[noreturn]] std::string display() const;
  [[noreturn]] void append_display(std::string& out) const;
  std::string debug() const { return "NoError"; }
  friend constexpr bool operator==(const NoError&, const NoError&) = default;
};

}  // namespace zk::matcher
