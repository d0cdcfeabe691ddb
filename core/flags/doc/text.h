// Small text helpers of the documentation renderers.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zk::core::flags::doc {

// `text` with every occurrence of `from` (non-empty) replaced by `to`,
// scanning left to right without rescanning what was replaced.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

// `text` without leading and trailing ASCII whitespace.
std::string_view trim_ascii_whitespace(std::string_view text);

// `text` without trailing ASCII whitespace.
std::string_view trim_ascii_whitespace_end(std::string_view text);

// The fields of `text` split at every `separator` ("a," gives "a" and "").
std::vector<std::string_view> split_at(std::string_view text, char separator);

// The lines of `text` split at "\n" ("a\n" gives "a" and "").
std::vector<std::string_view> split_lines(std::string_view text);

// `items` joined with `separator` between them.
std::string join(std::span<const std::string_view> items, std::string_view separator);

// True for the ASCII whitespace bytes: space, \t, \n, \v, \f, \r.
bool is_ascii_space(char c);

// The display width of UTF-8 `text`: one column per character.
std::size_t display_width(std::string_view text);

}  // namespace zk::core::flags::doc
