// Test support: the differential comparison of two meta regexes built from
// the same patterns under different configurations, over all five
// searches of the front door. Shared by the differential test and the fuzz
// target.
//
// Non-earliest searches must agree exactly (pattern, span, every capture
// slot); with `earliest` a search may stop at the first match state it
// meets, so only whether a match exists must agree, and not even that for
// a regex that can match empty in UTF-8 mode: there the leftmost-first
// match may be dropped for ending inside a code point while an earlier,
// empty match that an earliest search stops at is kept. The glob searches
// run over the whole haystack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "regex/meta/regex.h"
#include "regex/util/input.h"
#include "regex/util/pattern_set.h"
#include "regex/util/pool.h"

namespace zk::regex::meta::testing {

// "none" or "p0 3..7 [1, 4, 0, 0]".
inline std::string describe_slots(std::optional<util::PatternID> pid, std::span<const util::Slot> slots) {
  if (!pid) return "none";
  std::string out = "p" + std::to_string(pid->as_usize()) + " [";
  for (std::size_t i = 0; i < slots.size(); ++i) out += (i > 0 ? ", " : "") + std::to_string(slots[i]);
  return out + "]";
}

inline std::string describe_match(const std::optional<util::PatternMatch>& m) {
  return m ? m->debug() : "none";
}

inline std::string describe_end(const std::optional<util::MatchEnd>& m) { return m ? m->debug() : "none"; }

// The answers of one regex to one input, as text: the search, the half
// search, the slot search with every slot and with a random shorter list.
struct Answers {
  std::string search;
  std::string half;
  std::string slots;
  std::string few_slots;
  bool half_found = false;
};

// With `existence` only whether each search finds a match is recorded.
inline Answers answers(const Regex& regex, const util::SearchInput& input, std::size_t few, bool strict,
                       bool existence = false) {
  Answers out;
  if (input.earliest() && !strict) {
    regex.search(input);
    regex.find_end_for_searcher(input);
    regex.search_slots(input, {});
    return out;
  }
  // Under All every engine runs to the span's end and reports the last
  // end it meets, so the half search's offset is compared even there.
  const bool end_only = existence && !input.earliest();
  existence = existence || input.earliest();
  const std::optional<util::PatternMatch> m = regex.search(input);
  out.search = existence ? (m ? "some" : "none") : describe_match(m);
  const std::optional<util::MatchEnd> half = regex.find_end_for_searcher(input);
  out.half_found = half.has_value();
  if (end_only) {
    out.half = half ? "end " + std::to_string(half->offset) : "none";
  } else {
    out.half = existence ? (half ? "some" : "none") : describe_end(half);
  }
  util::Captures caps = regex.create_captures();
  std::vector<util::Slot> slots(caps.slots().size(), 0);
  const std::optional<util::PatternID> pid = regex.search_slots(input, slots);
  out.slots = existence ? (pid ? "some" : "none") : describe_slots(pid, slots);
  std::vector<util::Slot> part(std::min(few, slots.size()), 0);
  const std::optional<util::PatternID> part_pid = regex.search_slots(input, part);
  out.few_slots = existence ? (part_pid ? "some" : "none") : describe_slots(part_pid, part);
  return out;
}

// The input on which any other strategy owes the answer that `got` gives
// to `input` when `got` is the prefilter-only strategy: that strategy knows
// only pattern 0, so a search anchored to any pattern is simply anchored.
// (A single-byte kind's anchored search over an empty span never reaches
// the strategy: the front door finds such a span too short for any match.)
// Any other strategy: `input`.
inline util::SearchInput owed_input(const Regex& got, const util::SearchInput& input) {
  if (!got.strategy_name().starts_with("prefilter ") || !input.anchored().is_anchored()) return input;
  util::SearchInput owed = input;
  owed.set_anchored(util::AnchoredMode::yes());
  return owed;
}

// An empty text when `got` and `want` give the same answers to `input`,
// else a description of the first difference.
// `strict` is false for a regex that can match empty in UTF-8 mode.
// `existence` compares only whether a match is found (and the half
// search's end): with the All match kind the engines agree on that, but a
// DFA reports the first pattern of its last match state where the PikeVM
// reports the last one it met, and the DFA pair's reverse scan reaches the
// furthest start where the PikeVM keeps its last matching thread's.
inline std::string compare(const Regex& got, const Regex& want, const util::SearchInput& input, std::size_t few,
                           bool strict, bool existence = false) {
  const Answers a = answers(got, input, few, strict, existence);
  const Answers b = answers(want, owed_input(got, input), few, strict, existence);
  if (a.search != b.search) return "search: " + a.search + " but expected " + b.search;
  if (a.half != b.half) return "find_end_for_searcher: " + a.half + " but expected " + b.half;
  if (a.slots != b.slots) return "search_slots: " + a.slots + " but expected " + b.slots;
  if (a.few_slots != b.few_slots) {
    return "search_slots with " + std::to_string(few) + " slots: " + a.few_slots + " but expected " + b.few_slots;
  }
  if (!(input.earliest() && !strict) && (a.search != "none") != a.half_found) return "search and find_end_for_searcher disagree: " + a.search;
  return "";
}

// The same for the two glob searches over the whole haystack.
inline std::string compare_globs(const Regex& got, const Regex& want, std::span<const std::uint8_t> haystack,
                                 bool strict) {
  const bool a = got.is_match_for_globset(haystack);
  const bool b = want.is_match_for_globset(haystack);
  if (strict && a != b) return std::string("is_match_for_globset: ") + (a ? "true" : "false") + " but expected " +
                     (b ? "true" : "false");
  const std::size_t n = want.pattern_len();
  util::Pool<util::PatternSet> sets(1, [n] { return util::PatternSet(n); });
  std::string a_set;
  {
    auto set = got.which_patterns_match_for_globset(haystack, sets);
    a_set = set->debug();
  }
  auto set = want.which_patterns_match_for_globset(haystack, sets);
  if (a_set != set->debug()) return "which_patterns_match_for_globset: " + a_set + " but expected " + set->debug();
  return "";
}

}  // namespace zk::regex::meta::testing
