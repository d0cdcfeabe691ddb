// The PikeVM's searches: the start configuration, the epsilon closure with
// its undo steps, the step over one byte, the leftmost loop with its stop
// rules and prefilter skip, the UTF-8 split retry, and which-patterns-match.
//
// The loop is instantiated for its variants (which-patterns-match or slot
// search) as a template rather than branching per byte on them.
#include "regex/nfa/pikevm.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/fatal.h"
#include "regex/util/option_debug.h"
#include "regex/util/utf8_retry.h"

namespace zk::regex::nfa {

using thompson::State;
using util::MatchEnd;
using util::SearchInput;
using util::Slot;
using util::StateID;

std::optional<SearchStart> search_start(const thompson::NFA& nfa, const SearchInput& input) {
  switch (input.anchored().kind()) {
    case util::AnchoredMode::Kind::No:
      return SearchStart{nfa.anchored_start(), nfa.is_always_start_anchored()};
    case util::AnchoredMode::Kind::Yes:
      return SearchStart{nfa.anchored_start(), true};
    case util::AnchoredMode::Kind::Pattern: {
      const util::PatternID pid = *input.anchored().pattern_id();
      if (pid.as_usize() >= nfa.pattern_len()) return std::nullopt;
      return SearchStart{nfa.pattern_start(pid), true};
    }
  }
  return std::nullopt;
}

namespace pikevm {

Config Config::overwrite(const Config& other) const {
  Config out = *this;
  if (other.match_kind_) out.match_kind_ = other.match_kind_;
  out.pre_ = pre_.overwrite(other.pre_);
  return out;
}

void Config::append_debug(std::string& out) const {
  out += "Config { match_kind: ";
  util::append_debug_option(out, match_kind_,
                            [](std::string& o, util::MatchKind kind) { o += util::match_kind_name(kind); });
  out += ", pre: ";
  pre_.append_debug(out);
  out += " }";
}

std::string Config::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void ActiveStateSet::reset(const thompson::NFA& nfa) {
  set.resize(nfa.states_len());
  slots_used = 0;
}

void ActiveStateSet::prepare(std::size_t slots) {
  slots_used = slots;
  // One row per state and the scratch row.
  const std::size_t rows = set.capacity() + 1;
  if (slots != 0 && rows > std::numeric_limits<std::size_t>::max() / slots) {
    platform::fatal_internal_error("slot table length doesn't overflow");
  }
  const std::size_t len = rows * slots;
  if (slot_table.size() < len) slot_table.resize(len, 0);
  std::span<Slot> s = scratch();
  std::fill(s.begin(), s.end(), Slot{0});
}

Cache::Cache(const PikeVM& vm) { reset(vm); }

void Cache::reset(const PikeVM& vm) {
  stack.clear();
  curr.reset(vm.nfa());
  next.reset(vm.nfa());
}

std::size_t Cache::memory_usage() const {
  return stack.capacity() * sizeof(ClosureStep) + curr.memory_usage() + next.memory_usage();
}

}  // namespace pikevm

namespace {

using pikevm::ActiveStateSet;
using pikevm::ClosureStep;

// Whether `state` moves without consuming input (inline: the hot path asks).
inline bool is_epsilon(const State& state) {
  switch (state.kind()) {
    case thompson::StateKind::Look:
    case thompson::StateKind::Union:
    case thompson::StateKind::BinaryUnion:
    case thompson::StateKind::Capture:
      return true;
    default:
      return false;
  }
}

// The search under way: the NFA's states, the haystack and the look matcher.
struct Search {
  std::span<const State> states;
  std::span<const std::uint8_t> haystack;
  const util::LookMatcher* looks;
  std::vector<ClosureStep>* stack;
};

// Adds the epsilon closure of `start` at `at` to `set`, with `slots` as the
// captures of the path so far. Capture states change `slots` on the way and
// the stack undoes each change, so `slots` is unchanged at the end. States
// that consume input or match get a copy of the path's captures.
// Flattened: the stack pushes and set inserts are the loop's hot calls.
[[gnu::flatten]] void epsilon_closure(const Search& s, std::span<Slot> slots, ActiveStateSet& set, std::size_t at,
                                     StateID start) {
  std::vector<ClosureStep>& stack = *s.stack;
  const std::size_t slots_used = slots.size();
  // Most byte transitions lead to a state that consumes input or matches:
  // no closure to follow, no stack.
  if (!is_epsilon(s.states[start.as_usize()])) {
    if (set.set.insert(start) && slots_used != 0) std::copy(slots.begin(), slots.end(), set.row(start).begin());
    return;
  }
  stack.push_back(ClosureStep::visit(start));
  while (!stack.empty()) {
    const ClosureStep step = stack.back();
    stack.pop_back();
    if (step.kind == ClosureStep::Kind::RestoreSlot) {
      slots[step.slot] = step.value;
      continue;
    }
    StateID id = step.state;
    for (;;) {
      if (!set.set.insert(id)) break;
      const State& state = s.states[id.as_usize()];
      bool follow = true;
      switch (state.kind()) {
        case thompson::StateKind::Look: {
          const auto* look = state.get<State::Look>();
          follow = s.looks->holds(look->look, s.haystack, at);
          id = look->next;
          break;
        }
        case thompson::StateKind::BinaryUnion: {
          const auto* u = state.get<State::BinaryUnion>();
          stack.push_back(ClosureStep::visit(u->alt2));
          id = u->alt1;
          break;
        }
        case thompson::StateKind::Union: {
          const std::vector<StateID>& alternates = state.get<State::Union>()->alternates;
          follow = !alternates.empty();
          if (!follow) break;
          // The second alternate is popped first.
          for (std::size_t i = alternates.size() - 1; i >= 1; --i) stack.push_back(ClosureStep::visit(alternates[i]));
          id = alternates[0];
          break;
        }
        case thompson::StateKind::Capture: {
          const auto* c = state.get<State::Capture>();
          const std::size_t slot = c->slot.as_usize();
          // A slot beyond the search's count is not recorded.
          if (slot < slots_used) {
            stack.push_back(ClosureStep::restore(static_cast<std::uint32_t>(slot), slots[slot]));
            slots[slot] = at + 1;
          }
          id = c->next;
          break;
        }
        default:
          // ByteRange, Sparse, Dense, Match, Fail: the thread stops here.
          if (slots_used != 0) std::copy(slots.begin(), slots.end(), set.row(id).begin());
          follow = false;
          break;
      }
      if (!follow) break;
    }
  }
}

// The target of `state` on `byte`, if it consumes it.
inline std::optional<StateID> transition(const State& state, std::uint8_t byte) {
  switch (state.kind()) {
    case thompson::StateKind::ByteRange: {
      const thompson::Transition& t = state.get<State::ByteRange>()->trans;
      if (t.matches_byte(byte)) return t.next;
      return std::nullopt;
    }
    case thompson::StateKind::Sparse:
      for (const thompson::Transition& t : state.get<State::Sparse>()->transitions) {
        if (t.start > byte) break;
        if (byte <= t.end) return t.next;
      }
      return std::nullopt;
    case thompson::StateKind::Dense: {
      const StateID next = state.get<State::Dense>()->next[byte];
      if (next == StateID::zero()) return std::nullopt;
      return next;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace

std::optional<MatchEnd> PikeVM::find_slots(pikevm::Cache& cache, const SearchInput& input,
                                           std::span<Slot> slots) const {
  std::optional<MatchEnd> first = search_slots(cache, input, slots);
  if (!first || !nfa_.is_utf8() || !nfa_.has_empty()) return first;
  return util::retry_utf8_split_fwd(input, *first, first->offset, [&](const SearchInput& retry) {
    return search_slots(cache, retry, slots);
  });
}

std::optional<MatchEnd> PikeVM::search_slots(pikevm::Cache& cache, const SearchInput& input,
                                             std::span<Slot> slots) const {
  const std::size_t slots_used = std::min(slots.size(), nfa_.group_info().slot_len());
  cache.stack.clear();
  cache.curr.set.clear();
  cache.next.set.clear();
  if (input.is_exhausted()) return std::nullopt;
  const std::span<const std::uint8_t> haystack = input.haystack();
  if (haystack.size() == std::numeric_limits<std::size_t>::max()) {
    platform::fatal_internal_error("the slot encoding needs a haystack shorter than the largest size");
  }
  const std::optional<SearchStart> start = search_start(nfa_, input);
  if (!start) return std::nullopt;
  cache.curr.prepare(slots_used);
  cache.next.prepare(slots_used);

  const bool all = config_.get_match_kind() == util::MatchKind::All;
  // Only unanchored searches skip ahead.
  const meta::prefilter::Prefilter* pre = nullptr;
  if (!start->anchored && config_.get_prefilter()) pre = &*config_.get_prefilter();
  const Search s{nfa_.states(), haystack, &nfa_.look_matcher(), &cache.stack};
  ActiveStateSet* curr = &cache.curr;
  ActiveStateSet* next = &cache.next;
  std::optional<MatchEnd> found;
  const std::size_t end = input.end();
  for (std::size_t at = input.start(); at <= end; ++at) {
    if (curr->set.is_empty()) {
      if (start->anchored && at > input.start()) break;
      if (found && !all) break;
      if (pre) {
        const std::optional<util::SearchSpan> candidate = pre->find(haystack, util::SearchSpan{at, end});
        if (!candidate) break;
        at = candidate->start;
      }
    }
    if ((!start->anchored || at == input.start()) && (!found || all)) {
      epsilon_closure(s, next->scratch(), *curr, at, start->state);
    }
    bool matched = false;
    for (const StateID id : curr->set) {
      const State& state = s.states[id.as_usize()];
      if (const auto* m = state.get<State::Match>()) {
        std::span<const Slot> row = curr->row(id);
        std::copy(row.begin(), row.end(), slots.begin());
        found = MatchEnd{m->pattern, at};
        matched = true;
        if (!all) break;
        continue;
      }
      if (at >= end) continue;
      if (const std::optional<StateID> to = transition(state, haystack[at])) {
        epsilon_closure(s, curr->row(id), *next, at + 1, *to);
      }
    }
    if (matched && input.earliest()) return found;
    std::swap(curr, next);
    next->set.clear();
  }
  return found;
}

void PikeVM::which_patterns_match(pikevm::Cache& cache, const SearchInput& input, util::PatternSet& patterns) const {
  cache.stack.clear();
  cache.curr.set.clear();
  cache.next.set.clear();
  if (input.is_exhausted()) return;
  const std::optional<SearchStart> start = search_start(nfa_, input);
  if (!start) return;
  cache.curr.prepare(0);
  cache.next.prepare(0);

  const bool all = config_.get_match_kind() == util::MatchKind::All;
  const bool split_guard = nfa_.is_utf8() && nfa_.has_empty();
  const std::span<const std::uint8_t> haystack = input.haystack();
  const Search s{nfa_.states(), haystack, &nfa_.look_matcher(), &cache.stack};
  ActiveStateSet* curr = &cache.curr;
  ActiveStateSet* next = &cache.next;
  const std::size_t end = input.end();
  for (std::size_t at = input.start(); at <= end; ++at) {
    if (curr->set.is_empty()) {
      if (start->anchored && at > input.start()) break;
      if (!patterns.is_empty() && !all) break;
    }
    if ((!start->anchored || at == input.start()) && (patterns.is_empty() || all)) {
      epsilon_closure(s, next->scratch(), *curr, at, start->state);
    }
    for (const StateID id : curr->set) {
      const State& state = s.states[id.as_usize()];
      if (const auto* m = state.get<State::Match>()) {
        if (split_guard && !input.is_char_boundary(at)) continue;
        // A pattern beyond the set's capacity is dropped.
        (void)patterns.try_insert(m->pattern);
        if (!all) break;
        continue;
      }
      if (at >= end) continue;
      if (const std::optional<StateID> to = transition(state, haystack[at])) {
        epsilon_closure(s, curr->row(id), *next, at + 1, *to);
      }
    }
    if (patterns.is_full() || (input.earliest() && !patterns.is_empty())) break;
    std::swap(curr, next);
    next->set.clear();
  }
}

std::string PikeVM::debug() const {
  std::string out = "PikeVM { config: ";
  config_.append_debug(out);
  out += ", nfa: ";
  nfa_.append_debug(out);
  out += " }";
  return out;
}

}  // namespace zk::regex::nfa
