/*
 * Turns decimal text into a 64-bit unsigned value in one left-to-right pass. A failure carries
 * only its kind, and the message or debug text is built from that kind when asked for.
 */
#include "cli/number.h"

namespace zk::cli {

std::string_view ParseIntError::display() const {
  switch (kind) {
    case ParseIntErrorKind::Empty: return "cannot parse integer from empty string";
    case ParseIntErrorKind::InvalidDigit: return "invalid digit found in string";
    case ParseIntErrorKind::PosOverflow: return "number too large to fit in target type";
  }
  return "invalid digit found in string";
}

void ParseIntError::append_debug(std::string& out) const {
  out += "ParseIntError { kind: ";
  switch (kind) {
    case ParseIntErrorKind::Empty: out += "Empty"; break;
    case ParseIntErrorKind::InvalidDigit: out += "InvalidDigit"; break;
    case ParseIntErrorKind::PosOverflow: out += "PosOverflow"; break;
  }
  out += " }";
}

std::string ParseIntError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

platform::Result<std::uint64_t, ParseIntError> parse_u64(std::string_view text) {
  using platform::make_err;
  if (text.empty()) return make_err(ParseIntError{ParseIntErrorKind::Empty});
  std::string_view digits = text;
  if (digits.front() == '+') digits.remove_prefix(1);
  // A lone "+" ends here; without this check the loop would not run and the result would be 0.
  if (digits.empty()) return make_err(ParseIntError{ParseIntErrorKind::InvalidDigit});
  constexpr std::uint64_t kMax = UINT64_MAX;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return make_err(ParseIntError{ParseIntErrorKind::InvalidDigit});
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, so value * 10 + digit cannot wrap. With value 1844674407370955161
    // a digit 5 passes and gives the maximum, while a digit 6 lowers the limit to
    // 1844674407370955160 and fails.
    if (value > (kMax - digit) / 10) return make_err(ParseIntError{ParseIntErrorKind::PosOverflow});
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace zk::cli
