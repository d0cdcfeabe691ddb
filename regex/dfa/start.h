// Start kinds of the DFA engines: what precedes a forward search's start (or
// follows a reverse search's end) decides which start state a search takes,
// because look-behind assertions ($, ^, \b and their kin) depend on it.
//
// `StartByteMap` maps each possible look-behind byte to its kind in one table
// read; a search with no byte before its start is of kind `Text`. Immutable
// after construction and shared by both DFA engines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "regex/util/look.h"

namespace zk::regex::dfa {

// The six kinds of start, numbered 0 to 5 in this order.
enum class StartKind : std::uint8_t { NonWordByte, WordByte, Text, LineLF, LineCR, CustomLineTerminator };

// The number of start kinds: the width of one group of a start table.
inline constexpr std::size_t kStartKindCount = 6;

// "NonWordByte", "WordByte", "Text", "LineLF", "LineCR" or
// "CustomLineTerminator".
std::string_view start_kind_name(StartKind kind);

// Whether `byte` is an ASCII word byte: 0-9, A-Z, a-z or the underscore.
constexpr bool is_word_byte(std::uint8_t byte) {
  return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         byte == '_';
}

// The start kind of every byte before a search's start.
class StartByteMap {
 public:
  // The map for a look matcher: NonWordByte by default, LineLF for \n,
  // LineCR for \r, WordByte for word bytes, and CustomLineTerminator for the
  // matcher's line terminator when it is neither \n nor \r (even a word
  // byte).
  explicit StartByteMap(const util::LookMatcher& looks);
  // The map holding `kinds` as they are, as a loaded DFA carries it.
  static StartByteMap from_kinds(const std::array<StartKind, 256>& kinds) {
    StartByteMap map{util::LookMatcher()};
    map.map_ = kinds;
    return map;
  }

  // The start kind of a search preceded by `byte`.
  StartKind get(std::uint8_t byte) const { return map_[byte]; }
  // The kind of every byte.
  const std::array<StartKind, 256>& kinds() const { return map_; }

  // "StartByteMap {" then each run of bytes with one kind ("0x00-0x09 =>
  // NonWordByte"), separated by ", ", then "}".
  std::string debug() const;

  bool operator==(const StartByteMap&) const = default;

 private:
  std::array<StartKind, 256> map_{};
};

}  // namespace zk::regex::dfa
