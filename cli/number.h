// Unsigned decimal 64-bit integers as the command line writes them: an
// optional single leading "+", then one or more ASCII digits and nothing
// else. The digits are read left to right and the first problem met is
// reported, so an overlong run of digits is an overflow even when a bad
// character follows it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace zk::cli {

// Why a text is not an unsigned 64-bit number.
enum class ParseIntErrorKind : std::uint8_t { Empty, InvalidDigit, PosOverflow };

struct ParseIntError {
  ParseIntErrorKind kind;

  // "cannot parse integer from empty string", "invalid digit found in
  // string" or "number too large to fit in target type".
  std::string_view display() const;
  // "ParseIntError { kind: PosOverflow }".
  std::string debug() const;
  void append_debug(std::string& out) const;
};

// The number written in `text`, or why it is none (a lone "+" is an invalid
// digit, and so is any "-").
platform::Result<std::uint64_t, ParseIntError> parse_u64(std::string_view text);

}  // namespace zk::cli
