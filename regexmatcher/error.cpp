// Display texts of the regex-backed matcher's build errors.
#include "regexmatcher/error.h"

#include <optional>

#include "regex/syntax/error.h"

namespace zk::regexmatcher {

namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

// The escape of one ASCII control character or quote-sensitive character;
// false when `c` stands for itself.
bool append_control_escape(std::uint32_t c, std::string& out) {
  switch (c) {
    case '\n': out += "\\n"; return true;
    case '\r': out += "\\r"; return true;
    case '\0': out += "\\0"; return true;
    case '\t': out += "\\t"; return true;
    default: break;
  }
  if (c < 0x20 || c == 0x7F) {
    out += "\\u{";
    bool started = false;
    for (int shift = 28; shift >= 0; shift -= 4) {
      const std::uint32_t digit = (c >> shift) & 0xF;
      if (digit == 0 && !started && shift != 0) continue;
      started = true;
      out += kHexDigits[digit];
    }
    out += '}';
    return true;
  }
  return false;
}

const char* kind_name(RegexBackedErrorKind kind) {
  switch (kind) {
    case RegexBackedErrorKind::Regex: return "Regex";
    case RegexBackedErrorKind::NotAllowed: return "NotAllowed";
    case RegexBackedErrorKind::InvalidLineTerminator: return "InvalidLineTerminator";
    case RegexBackedErrorKind::Banned: return "Banned";
  }
  // Reached only by a value outside the enumerators, as each of them returns above.
  return "?";
}

}  // namespace

void append_quoted_text(std::string_view text, std::string& out) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Handled before the control escapes, which return false for both characters and would let a
    // bare quote end the quoted text early. Bytes from 0x80 up pass through unchanged, so
    // multi-byte UTF-8 characters stay whole.
    if (byte == '\\' || byte == '"') {
      out += '\\';
      out += c;
    } else if (!append_control_escape(byte, out)) {
      out += c;
    }
  }
  out += '"';
}

void append_quoted_byte(std::uint8_t byte, std::string& out) {
  out += '"';
  if (byte >= 0x80) {
    out += "\\x";
    out += kHexDigits[byte >> 4];
    out += kHexDigits[byte & 0xF];
  } else if (!append_control_escape(byte, out)) {
    out += static_cast<char>(byte);
  }
  out += '"';
}

RegexBackedError RegexBackedError::from_build_error(const regex::meta::BuildError& error) {
  // The limit comes first because its message is worded here: the default limit of 100 MiB reads
  // "compiled regex exceeds size limit of 104857600".
  if (const std::optional<std::uint64_t> limit = error.size_limit()) {
    return regex("compiled regex exceeds size limit of " + std::to_string(*limit));
  }
  if (const regex::syntax::SyntaxError* syntax = error.syntax_error()) return regex(syntax->display());
  return regex(error.display());
}

void RegexBackedError::fmt_display(std::string& out) const {
  switch (kind_) {
    case RegexBackedErrorKind::Regex:
      out += text_;
      return;
    case RegexBackedErrorKind::NotAllowed:
      out += "the literal ";
      append_quoted_text(text_, out);
      out += " is not allowed in a regex";
      return;
    case RegexBackedErrorKind::InvalidLineTerminator:
      out += "line terminators must be ASCII, but ";
      append_quoted_byte(byte_, out);
      out += " is not";
      return;
    case RegexBackedErrorKind::Banned:
      out += "pattern contains ";
      append_quoted_byte(byte_, out);
      out += " but it is impossible to match";
      return;
  }
}

std::string RegexBackedError::display() const {
  std::string out;
  fmt_display(out);
  return out;
}

std::string RegexBackedError::debug() const {
  std::string out = "RegexBackedError { kind: ";
  out += kind_name(kind_);
  // Shows just the field that the kind fills. A newline literal refused in pattern 2 gives
  // RegexBackedError { kind: NotAllowed, text: "\n", pattern: 2 }.
  if (kind_ == RegexBackedErrorKind::Regex || kind_ == RegexBackedErrorKind::NotAllowed) {
    out += ", text: ";
    append_quoted_text(text_, out);
  } else {
    out += ", byte: " + std::to_string(byte_);
  }
  if (pattern_) out += ", pattern: " + std::to_string(*pattern_);
  out += " }";
  return out;
}

}  // namespace zk::regexmatcher
