// Human-readable sizes: decimal digits with an optional binary suffix K, M
// or G (upper case only), as the size flags take them. The result is exact
// or an error; a product that does not fit in 64 bits is an overflow, never
// a wrapped value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/number.h"
#include "platform/result.h"

namespace zk::cli {

enum class ParseSizeErrorKind : std::uint8_t { InvalidFormat, InvalidInt, Overflow };

// Why a text is not a size; it keeps the text so the message shows what was
// typed.
struct ParseSizeError {
  std::string original;
  ParseSizeErrorKind kind;
  // The integer parser's error; meaningful only for InvalidInt.
  ParseIntError int_error{ParseIntErrorKind::PosOverflow};

  // The message for the kind, with `original` quoted in it.
  std::string display() const;
  void append_display(std::string& out) const;
  // ParseSizeError { original: "10k", kind: InvalidFormat }, with
  // InvalidInt(ParseIntError { kind: PosOverflow }) for that kind.
  std::string debug() const;
  void append_debug(std::string& out) const;
};

// The count of bytes written in `text`.
platform::Result<std::uint64_t, ParseSizeError> parse_human_size(std::string_view text);

}  // namespace zk::cli
