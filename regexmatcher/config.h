// The options of the regex-backed matcher: how the user's patterns are read
// (case modes, fixed strings, word and whole-line wrapping, Unicode), the
// line terminator no match may contain, the byte a pattern may not match on
// its own, and the size limits of the compiled regex.
//
// A plain value; the defaults are those of a search on the command line
// without flags.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "matcher/line_terminator.h"

namespace zk::regexmatcher {

struct RegexBackedConfig {
  // Letters match case-insensitively.
  bool case_insensitive = false;
  // Case-insensitive only when the patterns hold a literal and no uppercase
  // literal.
  bool case_smart = false;
  // ^ and $ match at line boundaries; the translator always gets it on.
  bool multi_line = true;
  // . also matches the newline.
  bool dot_matches_new_line = false;
  // Always false.
  bool swap_greed = false;
  // Always false.
  bool ignore_whitespace = false;
  // Unicode-aware classes, case folding and word boundaries.
  bool unicode = true;
  // Always false.
  bool octal = false;
  // Size limit of the compiled NFA, in bytes.
  std::size_t size_limit = 100 * (std::size_t{1} << 20);
  // Capacity of the lazy DFA's cache, in bytes.
  std::size_t dfa_size_limit = 1000 * (std::size_t{1} << 20);
  // Deepest nesting the parser allows.
  std::uint32_t nest_limit = 250;
  // The terminator that separates lines; no match contains it.
  std::optional<matcher::LineTerminator> line_terminator;
  // An ASCII byte the patterns must not be able to match on its own.
  std::optional<std::uint8_t> ban;
  // Line anchors treat CR LF as a line end.
  bool crlf = false;
  // Matches must be surrounded by word boundaries.
  bool word = false;
  // The patterns are plain text, not regexes.
  bool fixed_strings = false;
  // Matches must span whole lines.
  bool whole_line = false;
};

}  // namespace zk::regexmatcher
