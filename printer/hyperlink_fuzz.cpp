// Fuzz target: hyperlink formats. Any text parses to a template or to an
// error with a message; a non-empty accepted template has a path part, a
// column part only with a line part, and starts with literal text holding a
// valid URL scheme before its first colon. The text taken as a host name is
// encoded into host-name bytes and "%XX" escapes only, which decode back to
// it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "printer/hyperlink.h"

namespace {

using zk::printer::HyperlinkPart;

bool is_scheme_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s, format of %zu bytes\n", what, text.size());
  std::abort();
}

// The host encoding of `text`: every byte a host-name byte or the start of
// an upper-case "%XX" escape, decoding back to `text`.
void check_host_encoding(std::string_view text) {
  static constexpr std::string_view kHostBytes = "-._~!$&'()*+,;=";
  static constexpr std::string_view kHex = "0123456789ABCDEF";
  std::string encoded;
  zk::printer::append_host_encoded(text, encoded);
  std::string decoded;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      if (i + 2 >= encoded.size()) fail("a cut escape in a host", text);
      const std::size_t high = kHex.find(encoded[i + 1]);
      const std::size_t low = kHex.find(encoded[i + 2]);
      if (high == std::string_view::npos || low == std::string_view::npos) fail("a bad escape in a host", text);
      decoded += static_cast<char>(high * 16 + low);
      i += 2;
      continue;
    }
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alphanumeric && kHostBytes.find(c) == std::string_view::npos) fail("a raw byte outside the host set", text);
    decoded += c;
  }
  if (decoded != text) fail("a host that does not decode back", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_host_encoding(text);
  const auto parsed = zk::printer::HyperlinkTemplate::parse(text);
  if (!parsed.ok()) {
    if (parsed.error().display().empty()) fail("empty error message", text);
    return 0;
  }
  const auto& parts = parsed.value().parts();
  if (parts.empty()) return 0;
  bool path = false, line = false, column = false;
  for (const HyperlinkPart& part : parts) {
    path |= part.kind == HyperlinkPart::Kind::Path;
    line |= part.kind == HyperlinkPart::Kind::Line;
    column |= part.kind == HyperlinkPart::Kind::Column;
    if (part.kind == HyperlinkPart::Kind::Text && part.text.empty()) fail("empty text part", text);
    if (part.kind != HyperlinkPart::Kind::Text && !part.text.empty()) fail("variable with text", text);
  }
  if (!path) fail("accepted without a path part", text);
  if (column && !line) fail("accepted a column without a line", text);
  if (line != parsed.value().uses_line()) fail("uses_line disagrees with the parts", text);
  if (parts[0].kind != HyperlinkPart::Kind::Text) fail("first part is no text", text);
  const std::string_view first = parts[0].text;
  const std::size_t colon = first.find(':');
  if (colon == std::string_view::npos || colon == 0) fail("no scheme", text);
  for (std::size_t i = 0; i < colon; ++i) {
    if (!is_scheme_character(first[i])) fail("invalid scheme character", text);
  }
  return 0;
}
