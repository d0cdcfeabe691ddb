/*
 * Turns match kinds and match results into text, and ends the program when a PatternMatch is built
 * with its start after its end.
 */
#include "regex/util/match.h"

#include "platform/fatal.h"

namespace zk::regex::util {

std::string_view match_kind_name(MatchKind kind) {
  switch (kind) {
    case MatchKind::All: return "All";
    case MatchKind::LeftmostFirst: return "LeftmostFirst";
  }
  // Reached only if kind holds a value that is not an enumerator.
  return "?";
}

// Appends the pattern's own debug form in place, giving for example "MatchEnd { pattern:
// PatternID(0), offset: 3 }".
std::string MatchEnd::debug() const {
  std::string out = "MatchEnd { pattern: ";
  pattern.append_debug(out);
  out += ", offset: " + std::to_string(offset) + " }";
  return out;
}

std::string PatternMatch::debug() const {
  std::string out = "PatternMatch { pattern: ";
  pattern_.append_debug(out);
  out += ", span: ";
  span_.append_debug(out);
  out += " }";
  return out;
}

void PatternMatch::fatal_invalid_match_span() { platform::fatal_internal_error("invalid match span"); }

}  // namespace zk::regex::util
