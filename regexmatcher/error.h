// Why a regex-backed matcher could not be built: a pattern that does not
// parse, translate or compile (`Regex`), a literal line terminator in a
// pattern (`NotAllowed`), a line terminator that is not ASCII
// (`InvalidLineTerminator`), or a pattern that can only match the banned
// byte (`Banned`).
//
// The display texts are what the user sees, and the orchestration looks for
// parts of them to add its hints: they stay byte for byte as written here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "regex/meta/build_error.h"

namespace zk::regexmatcher {

enum class RegexBackedErrorKind : std::uint8_t { Regex, NotAllowed, InvalidLineTerminator, Banned };

class RegexBackedError {
 public:
  // A parse, translation or regex build error with its display text.
  static RegexBackedError regex(std::string text) { return RegexBackedError(RegexBackedErrorKind::Regex, std::move(text), 0); }
  // The literal `literal` (the line terminator's one-character text) may
  // not appear in a pattern.
  static RegexBackedError not_allowed(std::string literal) {
    return RegexBackedError(RegexBackedErrorKind::NotAllowed, std::move(literal), 0);
  }
  // The line terminator byte `byte` is not ASCII.
  static RegexBackedError invalid_line_terminator(std::uint8_t byte) {
    return RegexBackedError(RegexBackedErrorKind::InvalidLineTerminator, {}, byte);
  }
  // A pattern can only match the banned byte `byte` at some place.
  static RegexBackedError banned(std::uint8_t byte) { return RegexBackedError(RegexBackedErrorKind::Banned, {}, byte); }

  // The error of a failed meta regex build: "compiled regex exceeds size
  // limit of {limit}" for the NFA's size limit, else the syntax error's
  // display, else the build error's own display.
  static RegexBackedError from_build_error(const regex::meta::BuildError& error);

  // The same error, told to lie in the pattern at `index` of the list the
  // build was given; the display text does not change.
  RegexBackedError in_pattern(std::size_t index) && {
    pattern_ = index;
    return std::move(*this);
  }

  RegexBackedErrorKind kind() const { return kind_; }
  // The index of the pattern at fault, for an error of one pattern's syntax;
  // none for an error of the patterns together.
  std::optional<std::size_t> pattern() const { return pattern_; }
  // The error text of `Regex`, the literal of `NotAllowed`; empty otherwise.
  const std::string& text() const { return text_; }
  // The byte of `InvalidLineTerminator` and `Banned`; 0 otherwise.
  std::uint8_t byte() const { return byte_; }

  // Appends the display text:
  //   Regex                  the error text, unchanged
  //   NotAllowed             the literal "\n" is not allowed in a regex
  //   InvalidLineTerminator  line terminators must be ASCII, but "\xff" is not
  //   Banned                 pattern contains "\0" but it is impossible to match
  void fmt_display(std::string& out) const;
  std::string display() const;

  // "RegexBackedError { kind: Banned, byte: 0 }", with ", pattern: 2" after
  // the text or byte of an error of one pattern; for internal-error
  // messages and test failures only.
  std::string debug() const;

  friend bool operator==(const RegexBackedError&, const RegexBackedError&) = default;

 private:
  RegexBackedError(RegexBackedErrorKind kind, std::string text, std::uint8_t byte)
      : kind_(kind), text_(std::move(text)), byte_(byte) {}

  RegexBackedErrorKind kind_;
  std::string text_;
  std::uint8_t byte_;
  std::optional<std::size_t> pattern_;
};

// `text` in double quotes, each character escaped as a quoted string shows
// it: \n \r \0 \t, a backslash or double quote after a backslash, other
// control characters as \u{hex} (lowercase, no leading zeros), the rest
// unchanged.
void append_quoted_text(std::string_view text, std::string& out);

// `byte` in double quotes as an escaped byte string shows it: printable
// ASCII as itself, NUL as \0, other control bytes as `append_quoted_text`
// escapes them, 0x80 and up as \x and two lowercase hexadecimal digits.
void append_quoted_byte(std::uint8_t byte, std::string& out);

}  // namespace zk::regexmatcher
