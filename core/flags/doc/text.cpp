// Byte-level text helpers: replacement, ASCII trimming, splitting, joining,
// and a display width that counts UTF-8 characters rather than bytes.

#include "core/flags/doc/text.h"

namespace zk::core::flags::doc {

// Plain comparisons keep this independent of the locale and defined for UTF-8 bytes, which are
// negative where char is signed; std::isspace is not defined for those.
bool is_ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// An empty `from` would match at 0 and consume nothing, so the loop would never end. Replacing
// "aa" by "b" in "aaa" gives "ba".
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  while (true) {
    std::size_t at = text.find(from);
    if (at == std::string_view::npos) break;
    out += text.substr(0, at);
    out += to;
    text.remove_prefix(at + from.size());
  }
  out += text;
  return out;
}

std::string_view trim_ascii_whitespace_end(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

// The result is a view into the caller's storage, empty when everything is whitespace.
std::string_view trim_ascii_whitespace(std::string_view text) {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  return trim_ascii_whitespace_end(text);
}

std::vector<std::string_view> split_at(std::string_view text, char separator) {
  std::vector<std::string_view> fields;
  while (true) {
    std::size_t at = text.find(separator);
    // Without a separator `at` is npos, so this takes the whole rest; empty text therefore yields
    // one empty field.
    fields.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return fields;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::string_view> split_lines(std::string_view text) { return split_at(text, '\n'); }

std::string join(std::span<const std::string_view> items, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i != 0) out += separator;
    out += items[i];
  }
  return out;
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  // Skips UTF-8 continuation bytes (10xxxxxx): "•" is E2 80 A2 and counts once.
  for (char c : text) width += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return width;
}

}  // namespace zk::core::flags::doc
