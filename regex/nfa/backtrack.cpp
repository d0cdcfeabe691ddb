// The bounded backtracker's search: the fit test and setup, the unanchored
// start loop with its prefilter, the exploration of one start, and the
// UTF-8 split retry.
#include "regex/nfa/backtrack.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/fatal.h"
#include "regex/nfa/pikevm.h"
#include "regex/util/option_debug.h"
#include "regex/util/utf8_retry.h"

namespace zk::regex::nfa {

using backtrack::BacktrackJob;
using thompson::State;
using util::MatchEnd;
using util::MatchError;
using util::SearchInput;
using util::Slot;
using util::StateID;

namespace backtrack {

Config Config::overwrite(const Config& other) const {
  Config out = *this;
  out.pre_ = pre_.overwrite(other.pre_);
  // An unset capacity in `other` keeps the copy's value. An explicit 0 counts as set and replaces
  // it.
  if (other.visited_capacity_) out.visited_capacity_ = other.visited_capacity_;
  return out;
}

void Config::append_debug(std::string& out) const {
  out += "Config { pre: ";
  pre_.append_debug(out);
  out += ", visited_capacity: ";
  // Prints the stored option rather than the effective capacity, so a configuration running on the
  // default shows `None` and not 262144.
  util::append_debug_option(out, visited_capacity_,
                            [](std::string& o, std::size_t bytes) { o += std::to_string(bytes); });
  out += " }";
}

std::string Config::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

// Every check comes before the first write to a member, so a refused span leaves the stride and
// the words as they were.
bool VisitedSet::setup(std::size_t states, std::size_t span_len, std::size_t capacity_bytes) {
  constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
  // Adding one to the largest size would wrap to a stride of 0, and all states would then share
  // the same bits.
  if (span_len == kMax) platform::fatal_internal_error("the visited set's stride overflows");
  // The position just past the last byte is explored too, since a match or an empty assertion can
  // sit there: a span of 3 bytes has offsets 0 to 3, hence a stride of 4.
  const std::size_t stride = span_len + 1;
  if (capacity_bytes > kMax / 8) platform::fatal_internal_error("the visited set's capacity in bits overflows");
  const std::size_t capacity_bits = capacity_bytes * 8;
  // The division finds an overflowing product without computing it. The test for zero states keeps
  // it from dividing by zero.
  if (states != 0 && stride > kMax / states) return false;
  const std::size_t needed = states * stride;
  if (needed > capacity_bits) return false;
  stride_ = stride;
  // One fill zeroes the words kept; missing ones are appended zero.
  const std::size_t words = needed / 64 + (needed % 64 != 0 ? 1 : 0);
  // Going from 10 words to 3 clears 3; going from 3 words to 10 clears 3 and lets the resize
  // append 7 zero ones.
  const std::size_t kept = std::min(words, blocks_.size());
  std::fill(blocks_.begin(), blocks_.begin() + static_cast<std::ptrdiff_t>(kept), std::uint64_t{0});
  blocks_.resize(words, 0);
  return true;
}

// Nothing is sized from the backtracker here. The stack and the set start empty, and the first
// search sizes the set for its own span.
Cache::Cache(const BoundedBacktracker&) {}

}  // namespace backtrack

platform::Result<std::optional<MatchEnd>, MatchError> BoundedBacktracker::find_slots(backtrack::Cache& cache,
                                                                                     const SearchInput& input,
                                                                                     std::span<Slot> slots) const {
  platform::Result<std::optional<MatchEnd>, MatchError> first = search(cache, input, slots);
  // Only an empty match can fall between the bytes of one code point, so errors, misses and NFAs
  // that are not UTF-8 or cannot match empty need no second look.
  if (!first.ok() || !first.value() || !nfa_.is_utf8() || !nfa_.has_empty()) return first;
  const MatchEnd m = *first.value();
  // Each retry is a full `search`, which clears the slots and the visited bits again; bits left by
  // the rejected match would otherwise hide paths from the retry.
  return util::retry_utf8_split_fwd(input, m, m.offset,
                                    [&](const SearchInput& retry) { return search(cache, retry, slots); });
}

platform::Result<std::optional<MatchEnd>, MatchError> BoundedBacktracker::search(backtrack::Cache& cache,
                                                                                 const SearchInput& input,
                                                                                 std::span<Slot> slots) const {
  // Slots hold offset + 1, so 0 means absent. Clearing before the fit test means that a refused or
  // exhausted search also leaves no old captures behind.
  std::fill(slots.begin(), slots.end(), Slot{0});
  // `explore` runs until the stack is empty, so a job left by an earlier match would be run
  // against the new haystack.
  cache.stack.clear();
  // An exhausted input may start past its end, as in the span 101 to 100, where a plain
  // subtraction would wrap. It counts as length 0.
  const std::size_t span_len = input.end() > input.start() ? input.end() - input.start() : 0;
  if (!cache.visited.setup(nfa_.states_len(), span_len, config_.get_visited_capacity())) {
    return platform::make_err(MatchError::haystack_too_long(span_len));
  }
  if (input.is_exhausted()) return std::optional<MatchEnd>();
  const std::optional<SearchStart> start = search_start(nfa_, input);
  if (!start) return std::optional<MatchEnd>();
  // An anchored search has one possible start, so it skips both the loop and the prefilter.
  if (start->anchored) return explore(cache, input, slots, start->state, input.start());

  const meta::prefilter::Prefilter* pre = config_.get_prefilter() ? &*config_.get_prefilter() : nullptr;
  const std::size_t end = input.end();
  // The end itself is a valid start, because an empty match can begin there.
  for (std::size_t at = input.start(); at <= end; ++at) {
    if (pre) {
      // The jump relies on the prefilter never passing over the start of a match. Without a
      // candidate in the rest of the span, no later start is tried.
      const std::optional<util::SearchSpan> candidate = pre->find(input.haystack(), util::SearchSpan{at, end});
      if (!candidate) return std::optional<MatchEnd>();
      at = candidate->start;
    }
    // The visited bits stay set from one start to the next. With `a+b` on "aaa", the run from 0
    // has tried the `a` state at 1 already, so the run from 1 soon stops.
    if (std::optional<MatchEnd> m = explore(cache, input, slots, start->state, at)) return m;
  }
  return std::optional<MatchEnd>();
}

// Flattened: the stack pushes are the loop's hot calls.
[[gnu::flatten]] std::optional<MatchEnd> BoundedBacktracker::explore(backtrack::Cache& cache, const SearchInput& input,
                                                    std::span<Slot> slots, StateID start, std::size_t at) const {
  const std::span<const State> states = nfa_.states();
  const std::span<const std::uint8_t> haystack = input.haystack();
  const util::LookMatcher& looks = nfa_.look_matcher();
  const std::size_t span_start = input.start();
  // Byte transitions stop at the span's end (never past the haystack's).
  const std::size_t end = std::min(input.end(), haystack.size());
  std::vector<BacktrackJob>& stack = cache.stack;
  stack.push_back(BacktrackJob::try_state(start, at));
  while (!stack.empty()) {
    const BacktrackJob job = stack.back();
    stack.pop_back();
    // This job surfaces only after all the jobs pushed above it have failed, so alternatives
    // waiting below it see the slot as it was before the capture.
    if (job.kind == BacktrackJob::Kind::RestoreSlot) {
      slots[job.slot] = job.at;
      continue;
    }
    StateID id = job.state;
    std::size_t q = job.at;
    // Follows one path without going through the stack; only the alternatives not taken wait
    // there.
    for (;;) {
      if (q < span_start) platform::fatal_internal_error("backtracking to a position before the span start");
      // A pair seen before ends the path. This also stops loops that consume nothing, which would
      // otherwise go round at the same position forever.
      if (!cache.visited.insert(id, q - span_start)) break;
      const State& state = states[id.as_usize()];
      bool advanced = false;
      switch (state.kind()) {
        case thompson::StateKind::ByteRange: {
          const thompson::Transition& t = state.get<State::ByteRange>()->trans;
          if (q < end && t.matches_byte(haystack[q])) {
            id = t.next;
            ++q;
            advanced = true;
          }
          break;
        }
        case thompson::StateKind::Sparse: {
          if (q >= end) break;
          const std::uint8_t byte = haystack[q];
          for (const thompson::Transition& t : state.get<State::Sparse>()->transitions) {
            // Relies on transitions sorted by start: once a range begins above the byte, no later
            // one can hold it.
            if (t.start > byte) break;
            if (byte <= t.end) {
              id = t.next;
              ++q;
              advanced = true;
              break;
            }
          }
          break;
        }
        case thompson::StateKind::Dense: {
          if (q >= end) break;
          const StateID next = state.get<State::Dense>()->next[haystack[q]];
          // State 0 in the table means that the byte has no transition.
          if (next != StateID::zero()) {
            id = next;
            ++q;
            advanced = true;
          }
          break;
        }
        case thompson::StateKind::Look: {
          const auto* look = state.get<State::Look>();
          // The assertion gets the whole haystack, so bytes outside the span count as context. It
          // consumes nothing, and `q` stays.
          if (looks.holds(look->look, haystack, q)) {
            id = look->next;
            advanced = true;
          }
          break;
        }
        case thompson::StateKind::Union: {
          const std::vector<StateID>& alternates = state.get<State::Union>()->alternates;
          // Without this test, `size() - 1` below would wrap on an empty list.
          if (alternates.empty()) break;
          // Pushed last to first so that they pop in priority order: for alternates A, B, C the
          // stack gets C, then B, while A is followed at once.
          for (std::size_t i = alternates.size() - 1; i >= 1; --i) {
            stack.push_back(BacktrackJob::try_state(alternates[i], q));
          }
          id = alternates[0];
          advanced = true;
          break;
        }
        case thompson::StateKind::BinaryUnion: {
          const auto* u = state.get<State::BinaryUnion>();
          stack.push_back(BacktrackJob::try_state(u->alt2, q));
          id = u->alt1;
          advanced = true;
          break;
        }
        case thompson::StateKind::Capture: {
          const auto* c = state.get<State::Capture>();
          const std::size_t slot = c->slot.as_usize();
          // A slot beyond the caller's list is not recorded, but the path goes on, so a short or
          // empty list changes the captures reported and not the match.
          if (slot < slots.size()) {
            // The old value must be saved before the write. At position 2 an unset slot goes from
            // 0 to 3, and the restore job brings back the 0 if the path fails.
            stack.push_back(BacktrackJob::restore(static_cast<std::uint32_t>(slot), slots[slot]));
            slots[slot] = q + 1;
          }
          id = c->next;
          advanced = true;
          break;
        }
        case thompson::StateKind::Fail:
          break;
        case thompson::StateKind::Match:
          // Jobs left on the stack are dropped by the next search's setup.
          return MatchEnd{state.get<State::Match>()->pattern, q};
      }
      if (!advanced) break;
    }
  }
  // The stack has drained, so every restore job has run and the slots are back to their values on
  // entry.
  return std::nullopt;
}

std::string BoundedBacktracker::debug() const {
  std::string out = "BoundedBacktracker { config: ";
  config_.append_debug(out);
  out += ", nfa: ";
  nfa_.append_debug(out);
  out += " }";
  return out;
}

}  // namespace zk::regex::nfa
