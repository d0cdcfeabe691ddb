// The line terminator: one byte (newline by default, NUL for null data) or
// the pair CR LF.
//
// Lines are always cut after `as_byte` (so under CRLF after each LF, whether
// or not a CR precedes it); `strip_line_terminator` removes `as_bytes` from
// a line only when the line ends with the whole sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zk::matcher {

class LineTerminator {
 public:
  // Byte 0x0A.
  constexpr LineTerminator() = default;
  // Byte `byte`.
  static constexpr LineTerminator byte(std::uint8_t byte) { return LineTerminator(false, byte); }
  // The pair 0x0D 0x0A.
  static constexpr LineTerminator crlf() { return LineTerminator(true, '\n'); }

  constexpr bool is_crlf() const { return crlf_; }
  // The byte lines end with: the terminator byte, or 0x0A under CRLF.
  constexpr std::uint8_t as_byte() const { return byte_; }
  // The whole sequence: one byte, or CR LF. The view of a byte terminator
  // points into this value and lives as long as it does.
  std::string_view as_bytes() const {
    return crlf_ ? std::string_view("\r\n", 2) : std::string_view(reinterpret_cast<const char*>(&byte_), 1);
  }

  // Both CRLF, or both a byte and the same byte.
  friend constexpr bool operator==(const LineTerminator&, const LineTerminator&) = default;

  // "LineTerminator(CRLF)" or "LineTerminator(Byte(N))", N in decimal.
  std::string debug() const;
  void append_debug(std::string& out) const;

 private:
  constexpr LineTerminator(bool crlf, std::uint8_t byte) : crlf_(crlf), byte_(byte) {}

  bool crlf_ = false;
  std::uint8_t byte_ = '\n';
};

// `line` without its terminator when it ends with the whole sequence of
// `terminator`; `line` unchanged otherwise.
std::string_view strip_line_terminator(std::string_view line, LineTerminator terminator);

// Whether offset `at` of `text` (whole lines, the last one perhaps without
// its terminator) is the spot just after a carriage return that ends `text`,
// under CRLF. Lines end only after LF, so such a CR ends the input; the spot
// after it lies past the last line, as the spot after a final terminator
// does, and a match starting there does not count. (The regex's CRLF anchors
// would see a line start there.)
bool is_past_final_lone_cr(std::string_view text, std::size_t at, LineTerminator terminator);

}  // namespace zk::matcher
