// The fourteen ASCII classes ([:alpha:] and the others) as byte ranges, in
// the order of their kinds: alnum, alpha, ascii, blank, cntrl, digit, graph,
// lower, print, punct, space, upper, word, xdigit. The ASCII forms of the Perl
// classes are rows of this table: \d is digit, \s is space, \w is word.
// Constant data; shared by all threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zk::regex::syntax::unicode {

// One inclusive run of bytes, first <= last.
struct ByteRange {
  std::uint8_t first;
  std::uint8_t last;
};

// One ASCII class: its name as written between "[:" and ":]", and its
// ascending, non-touching byte ranges.
struct AsciiClass {
  std::string_view name;
  std::span<const ByteRange> ranges;
};

namespace ascii_detail {
inline constexpr ByteRange kAlnum[] = {{0x30, 0x39}, {0x41, 0x5A}, {0x61, 0x7A}};
inline constexpr ByteRange kAlpha[] = {{0x41, 0x5A}, {0x61, 0x7A}};
inline constexpr ByteRange kAscii[] = {{0x00, 0x7F}};
inline constexpr ByteRange kBlank[] = {{0x09, 0x09}, {0x20, 0x20}};
inline constexpr ByteRange kCntrl[] = {{0x00, 0x1F}, {0x7F, 0x7F}};
inline constexpr ByteRange kDigit[] = {{0x30, 0x39}};
inline constexpr ByteRange kGraph[] = {{0x21, 0x7E}};
inline constexpr ByteRange kLower[] = {{0x61, 0x7A}};
inline constexpr ByteRange kPrint[] = {{0x20, 0x7E}};
inline constexpr ByteRange kPunct[] = {{0x21, 0x2F}, {0x3A, 0x40}, {0x5B, 0x60}, {0x7B, 0x7E}};
inline constexpr ByteRange kSpace[] = {{0x09, 0x0D}, {0x20, 0x20}};
inline constexpr ByteRange kUpper[] = {{0x41, 0x5A}};
inline constexpr ByteRange kWord[] = {{0x30, 0x39}, {0x41, 0x5A}, {0x5F, 0x5F}, {0x61, 0x7A}};
inline constexpr ByteRange kXdigit[] = {{0x30, 0x39}, {0x41, 0x46}, {0x61, 0x66}};
}  // namespace ascii_detail

// The table, indexed by kind in the order above.
inline constexpr std::array<AsciiClass, 14> ASCII_CLASSES = {{
    {"alnum", ascii_detail::kAlnum},
    {"alpha", ascii_detail::kAlpha},
    {"ascii", ascii_detail::kAscii},
    {"blank", ascii_detail::kBlank},
    {"cntrl", ascii_detail::kCntrl},
    {"digit", ascii_detail::kDigit},
    {"graph", ascii_detail::kGraph},
    {"lower", ascii_detail::kLower},
    {"print", ascii_detail::kPrint},
    {"punct", ascii_detail::kPunct},
    {"space", ascii_detail::kSpace},
    {"upper", ascii_detail::kUpper},
    {"word", ascii_detail::kWord},
    {"xdigit", ascii_detail::kXdigit},
}};

// The byte ranges of the class named exactly `name`; none for another name.
constexpr std::optional<std::span<const ByteRange>> ascii_class_ranges(std::string_view name) {
  for (const AsciiClass& c : ASCII_CLASSES) {
    if (c.name == name) return c.ranges;
  }
  return std::nullopt;
}

}  // namespace zk::regex::syntax::unicode
