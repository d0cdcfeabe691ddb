/*
 * Parses a size in two steps: the leading digits go to `parse_u64`, then what follows must be
 * nothing or one suffix letter that becomes a left shift. Each error keeps the whole input text,
 * and the message and debug forms are built from it and the error kind.
 */
#include "cli/size.h"

namespace zk::cli {

void ParseSizeError::append_display(std::string& out) const {
  switch (kind) {
    case ParseSizeErrorKind::InvalidFormat:
      out += "invalid format for size '";
      out += original;
      out += "', which should be a non-empty sequence of digits followed by an optional 'K', 'M' or 'G' suffix";
      return;
    case ParseSizeErrorKind::InvalidInt:
      out += "invalid integer found in size '";
      out += original;
      out += "': ";
      out += int_error.display();
      return;
    case ParseSizeErrorKind::Overflow:
      out += "size too big in '";
      out += original;
      out += "'";
      return;
  }
}

std::string ParseSizeError::display() const {
  std::string out;
  append_display(out);
  return out;
}

void ParseSizeError::append_debug(std::string& out) const {
  out += "ParseSizeError { original: \"";
  // Quotes and backslashes get a backslash so the quoted text has a clear end; other characters
  // are copied as they are.
  for (char c : original) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += "\", kind: ";
  switch (kind) {
    case ParseSizeErrorKind::InvalidFormat: out += "InvalidFormat"; break;
    case ParseSizeErrorKind::InvalidInt:
      out += "InvalidInt(";
      int_error.append_debug(out);
      out += ")";
      break;
    case ParseSizeErrorKind::Overflow: out += "Overflow"; break;
  }
  out += " }";
}

std::string ParseSizeError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

platform::Result<std::uint64_t, ParseSizeError> parse_human_size(std::string_view text) {
  using platform::make_err;
  // Copies the text, so the error does not depend on the caller's buffer. `int_error` keeps its
  // default, which is not read for the kinds passed here.
  auto fail = [&](ParseSizeErrorKind kind) { return make_err(ParseSizeError{std::string(text), kind}); };
  std::size_t digit_count = 0;
  while (digit_count < text.size() && text[digit_count] >= '0' && text[digit_count] <= '9') ++digit_count;
  if (digit_count == 0) return fail(ParseSizeErrorKind::InvalidFormat);
  // Only digits are handed over and at least one, so overflow is the only failure left. A leading
  // "+", which `parse_u64` would accept, has already been refused above. Because this runs before
  // the suffix check, "99999999999999999999x" is an invalid integer, not a bad format.
  auto number = parse_u64(text.substr(0, digit_count));
  if (!number.ok()) {
    return make_err(ParseSizeError{std::string(text), ParseSizeErrorKind::InvalidInt, number.error()});
  }
  const std::uint64_t value = number.value();
  const std::string_view suffix = text.substr(digit_count);
  if (suffix.empty()) return value;
  if (suffix.size() != 1) return fail(ParseSizeErrorKind::InvalidFormat);
  unsigned shift = 0;
  switch (suffix.front()) {
    case 'K': shift = 10; break;
    case 'M': shift = 20; break;
    case 'G': shift = 30; break;
    default: return fail(ParseSizeErrorKind::InvalidFormat);
  }
  // Compares against the limit shifted down, since the shift itself would silently drop high bits.
  // For K the largest value is 18014398509481983; one more is refused.
  if (value > (UINT64_MAX >> shift)) return fail(ParseSizeErrorKind::Overflow);
  return value << shift;
}

}  // namespace zk::cli
