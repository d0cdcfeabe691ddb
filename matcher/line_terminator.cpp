/*
 * Writes a terminator as debug text and tests the ends of text against one, without copying that
 * text.
 */
#include "matcher/line_terminator.h"

namespace zk::matcher {

void LineTerminator::append_debug(std::string& out) const {
  if (crlf_) {
    out += "LineTerminator(CRLF)";
    return;
  }
  out += "LineTerminator(Byte(";
  out += std::to_string(byte_);
  out += "))";
}

std::string LineTerminator::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

std::string_view strip_line_terminator(std::string_view line, LineTerminator terminator) {
  const std::string_view sequence = terminator.as_bytes();
  // The size test must come first: for "\n" under CRLF, 1 - 2 would wrap and `substr` would throw.
  if (line.size() >= sequence.size() && line.substr(line.size() - sequence.size()) == sequence) {
    line.remove_suffix(sequence.size());
  }
  return line;
}

bool is_past_final_lone_cr(std::string_view text, std::size_t at, LineTerminator terminator) {
  // `back()` on an empty view is undefined, hence the emptiness test before it.
  return terminator.is_crlf() && at == text.size() && !text.empty() && text.back() == '\r';
}

}  // namespace zk::matcher
