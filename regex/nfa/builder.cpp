// The NFA builder: adding and patching intermediate states, accounting
// their memory, and the build step that resolves gotos, picks union forms,
// assigns capture slots and derives the NFA's byte classes and properties.

#include "regex/nfa/builder.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "platform/fatal.h"

namespace zk::regex::nfa::thompson {

using syntax::hir::LookSet;

// memory_states_ holds just the per-transition and per-alternate bytes, while memory_usage() takes
// the fixed part from states_.size(). Both must be reset together, or the next compilation would
// start with leftover bytes counted against its limit.
void Builder::clear() {
  states_.clear();
  pattern_starts_.clear();
  capture_names_.clear();
  current_pattern_.reset();
  memory_states_ = 0;
}

// The limit is stored before the check, so a call that returns ExceededSizeLimit still leaves the
// new limit in force for later adds.
BuildResult<void> Builder::set_size_limit(std::optional<std::uint64_t> limit) {
  size_limit_ = limit;
  return check_size_limit();
}

// The comparison is strict: usage equal to the limit passes. With a limit of 80, a usage of 80 is
// accepted and 81 is refused.
BuildResult<void> Builder::check_size_limit() const {
  if (size_limit_ && memory_usage() > *size_limit_) return build_err(BuildError::exceeded_size_limit(*size_limit_));
  return {};
}

// The new ID is the index that the pattern's entry will take in pattern_starts_, so the
// placeholder has to be pushed here for finish_pattern to overwrite by index. The largest ID
// handed out is kIdLimit - 1.
BuildResult<PatternID> Builder::start_pattern() {
  if (current_pattern_) platform::fatal_internal_error("must call 'finish_pattern' before 'start_pattern'");
  const std::size_t count = pattern_starts_.size();
  if (count >= kIdLimit) return build_err(BuildError::too_many_patterns(count));
  const PatternID pid = PatternID::new_unchecked(count);
  current_pattern_ = pid;
  // Zero until `finish_pattern` records the real start.
  pattern_starts_.push_back(StateID::new_unchecked(0));
  return pid;
}

// `start` is stored as a builder ID and translated in build, which uses it as an index; it must
// therefore name a state of this builder.
PatternID Builder::finish_pattern(StateID start) {
  const PatternID pid = open_pattern("must call 'start_pattern' first");
  pattern_starts_[pid.as_usize()] = start;
  current_pattern_.reset();
  return pid;
}

// Shared guard of the calls that need an open pattern. The caller passes the message, so the fatal
// text can name the step that was skipped.
PatternID Builder::open_pattern(const char* what) const {
  if (!current_pattern_) platform::fatal_internal_error(what);
  return *current_pattern_;
}

// Common tail of the add methods. The ID is the state's index before the push. `extra_bytes`
// covers just the list contents, because the fixed 32 bytes are counted through states_.size();
// the limit check therefore has to follow the push. A Sparse state with two transitions passes 16
// here and raises the usage by 48.
BuildResult<StateID> Builder::add(BuilderState state, std::size_t extra_bytes) {
  const std::size_t id = states_.size();
  if (id >= kIdLimit) return build_err(BuildError::too_many_states(id));
  memory_states_ += extra_bytes;
  states_.push_back(std::move(state));
  if (BuildResult<void> checked = check_size_limit(); !checked.ok()) return std::move(checked).take_error();
  return StateID::new_unchecked(id);
}

BuildResult<StateID> Builder::add_empty() {
  BuilderState state;
  state.kind = BuilderStateKind::Empty;
  return add(std::move(state), 0);
}

// The list may be empty and grown later through patch. Its size is taken before the move, since a
// moved-from vector no longer tells how many alternates to account for.
BuildResult<StateID> Builder::add_union(std::vector<StateID> alternates) {
  BuilderState state;
  state.kind = BuilderStateKind::Union;
  const std::size_t extra = alternates.size() * kAlternateBytes;
  state.alternates = std::move(alternates);
  return add(std::move(state), extra);
}

// The alternates are kept in the order they were added, and the reversal waits until build. That
// lets patch append to both union kinds in the same way: alternates 2 then 3 come out as
// binary-union(3, 2).
BuildResult<StateID> Builder::add_union_reverse(std::vector<StateID> alternates) {
  BuilderState state;
  state.kind = BuilderStateKind::UnionReverse;
  const std::size_t extra = alternates.size() * kAlternateBytes;
  state.alternates = std::move(alternates);
  return add(std::move(state), extra);
}

// The target travels inside `trans`; a caller that does not know it yet passes a placeholder,
// which patch replaces.
BuildResult<StateID> Builder::add_range(Transition trans) {
  BuilderState state;
  state.kind = BuilderStateKind::ByteRange;
  state.trans = trans;
  return add(std::move(state), 0);
}

// The transitions must already carry their targets, because patch refuses a Sparse state. They are
// builder IDs and may name gotos; build redirects them one by one.
BuildResult<StateID> Builder::add_sparse(std::vector<Transition> transitions) {
  BuilderState state;
  state.kind = BuilderStateKind::Sparse;
  const std::size_t extra = transitions.size() * kSparseTransitionBytes;
  state.transitions = std::move(transitions);
  return add(std::move(state), extra);
}

// `next` may be a placeholder when the successor does not exist yet; patch overwrites it.
BuildResult<StateID> Builder::add_look(syntax::hir::Look look, StateID next) {
  BuilderState state;
  state.kind = BuilderStateKind::Look;
  state.look = look;
  state.next = next;
  return add(std::move(state), 0);
}

// Besides adding the state, this fills the name table from which build makes the slot layout. The
// index is checked before any resize, so an index past the limit cannot make the table grow.
BuildResult<StateID> Builder::add_capture_start(std::uint32_t group_index, util::GroupName name) {
  const PatternID pid = open_pattern("must call 'start_pattern' first");
  if (group_index >= kIdLimit) return build_err(BuildError::invalid_capture_index(group_index));
  // Patterns passed over by this resize get empty name lists. If pattern 1 is the first with a
  // capture, pattern 0 gets an empty list, and build then fails with a Captures error.
  if (capture_names_.size() <= pid.as_usize()) capture_names_.resize(pid.as_usize() + 1);
  auto& names = capture_names_[pid.as_usize()];
  // A group compiled again (inside a counted repetition) keeps its first
  // name; skipped indices read as unnamed groups.
  if (group_index >= names.size()) {
    // For group 3 in a list of length 1, the resize creates indices 1 and 2 as unnamed and the
    // push puts the name at index 3, so a name's position equals its group index.
    names.resize(group_index);
    names.push_back(std::move(name));
  }
  BuilderState state;
  state.kind = BuilderStateKind::CaptureStart;
  state.pattern = pid;
  state.group = group_index;
  return add(std::move(state), 0);
}

// No name is recorded here. build looks up the slot from the table that add_capture_start fills,
// so the group needs a start in the same pattern; a failed lookup there is fatal.
BuildResult<StateID> Builder::add_capture_end(std::uint32_t group_index) {
  const PatternID pid = open_pattern("must call 'start_pattern' first");
  if (group_index >= kIdLimit) return build_err(BuildError::invalid_capture_index(group_index));
  BuilderState state;
  state.kind = BuilderStateKind::CaptureEnd;
  state.pattern = pid;
  state.group = group_index;
  return add(std::move(state), 0);
}

BuildResult<StateID> Builder::add_fail() {
  BuilderState state;
  state.kind = BuilderStateKind::Fail;
  return add(std::move(state), 0);
}

// The open pattern's ID is stored in the state, which is how the final Match tells which pattern
// it belongs to.
BuildResult<StateID> Builder::add_match() {
  BuilderState state;
  state.kind = BuilderStateKind::Match;
  state.pattern = open_pattern("must call 'start_pattern' first");
  return add(std::move(state), 0);
}

// `from` is used directly as an index and must be the ID of an added state. `to` is merely stored,
// so it may equal `from`.
BuildResult<void> Builder::patch(StateID from, StateID to) {
  BuilderState& state = states_[from.as_usize()];
  switch (state.kind) {
    case BuilderStateKind::Empty:
    case BuilderStateKind::Look:
    case BuilderStateKind::CaptureStart:
    case BuilderStateKind::CaptureEnd:
      // A second patch of the same state replaces the first target, whereas a union collects its
      // targets.
      state.next = to;
      return {};
    case BuilderStateKind::ByteRange:
      state.trans.next = to;
      return {};
    case BuilderStateKind::Sparse:
      // A Sparse state has one target per transition, so there is no single open `next` to set.
      platform::fatal_internal_error("cannot patch from a sparse NFA state");
    case BuilderStateKind::Union:
    case BuilderStateKind::UnionReverse:
      state.alternates.push_back(to);
      // The union's own 32 bytes were counted when it was added, so just the new alternate is
      // charged. When the check fails, the alternate has already been appended.
      memory_states_ += kAlternateBytes;
      return check_size_limit();
    case BuilderStateKind::Fail:
    case BuilderStateKind::Match:
      // These states have no successor. Accepting the call lets a caller join fragments without
      // first testing how they end.
      return {};
  }
  return {};
}

namespace {

// The final NFA under construction: its add step keeps the byte classes,
// the look set and the capture flag up to date.
struct FinalStates {
  std::vector<State> states;
  util::ByteClassSet class_boundaries;
  LookSet look_set_any;
  bool has_capture = false;
  // Sum of what the states report as their own memory_usage(), handed to the NFA for its
  // accounting.
  std::size_t memory_extra = 0;
  // Must be set before the first Look state is added, because add dereferences it.
  const util::LookMatcher* look_matcher = nullptr;

  // Returns the state's index as its final ID. The targets are still builder IDs at this point,
  // which does no harm: the properties gathered here depend on byte ranges and assertions, not on
  // where a state leads.
  std::uint32_t add(State state) {
    if (const auto* range = state.get<State::ByteRange>()) {
      class_boundaries.set_range(range->trans.start, range->trans.end);
    } else if (const auto* sparse = state.get<State::Sparse>()) {
      for (const Transition& t : sparse->transitions) class_boundaries.set_range(t.start, t.end);
    } else if (const auto* look = state.get<State::Look>()) {
      look_matcher->mark_byte_classes(look->look, class_boundaries);
      look_set_any = look_set_any.insert(look->look);
    } else if (state.kind() == StateKind::Capture) {
      has_capture = true;
    }
    // Has to be read before the move on the next line empties the state.
    memory_extra += state.memory_usage();
    states.push_back(std::move(state));
    return static_cast<std::uint32_t>(states.size() - 1);
  }
};

}  // namespace

// Works in four passes: translate the states while numbering those that survive, resolve the
// gotos, rewrite the targets to final IDs, then walk from the pattern starts to derive the prefix
// properties. The order matters, since the rewrite needs complete goto results and the walk
// follows rewritten targets.
BuildResult<NFA> Builder::build(StateID anchored_start, StateID unanchored_start) const {
  if (current_pattern_) platform::fatal_internal_error("must call 'finish_pattern' first");

  // Group names to slots. The lists only reach the last pattern that has
  // capture states: an NFA without any has a layout of zero patterns.
  auto group_info = util::GroupInfo::new_(capture_names_);
  if (!group_info.ok()) return build_err(BuildError(BuildError::Captures{std::move(group_info).error()}));

  FinalStates out;
  out.look_matcher = &look_matcher_;
  const std::size_t count = states_.size();
  // remap[i]: the final ID of intermediate state i; for gotos, first their
  // target's builder ID until the chains are resolved.
  std::vector<std::uint32_t> remap(count, 0);
  // True once remap[i] holds a final ID. After the first pass that is so for the states that were
  // emitted, and after the goto pass for the gotos as well.
  std::vector<bool> remapped(count, false);
  std::vector<std::size_t> gotos;

  // Gives the slot of a group's start; the end slot is the one after it.
  auto slot_of = [&](PatternID pid, std::uint32_t group) -> std::size_t {
    std::optional<std::size_t> slot = group_info.value().slot(pid, group);
    if (!slot) platform::fatal_internal_error("invalid capture index");
    return *slot;
  };
  // new_unchecked does no range check, so the bound is enforced here first.
  auto small = [](std::size_t slot) {
    if (slot > util::SmallIndex::kMax) platform::fatal_internal_error("a small enough slot");
    return SmallIndex::new_unchecked(slot);
  };

  // Final IDs follow builder order with the gotos left out. For builder states union, Empty,
  // Sparse, the union becomes 0 and the Sparse state 1, while the Empty state gets no number of
  // its own.
  for (std::size_t i = 0; i < count; ++i) {
    const BuilderState& s = states_[i];
    // Each case either sets this or leaves through `continue`, which the unconditional dereference
    // after the switch depends on.
    std::optional<State::Value> value;
    switch (s.kind) {
      case BuilderStateKind::Empty:
        remap[i] = s.next.as_u32();
        gotos.push_back(i);
        continue;
      case BuilderStateKind::ByteRange:
        value = State::ByteRange{s.trans};
        break;
      case BuilderStateKind::Sparse:
        // Zero transitions can match no byte, so the state turns into Fail; a single one fits the
        // simpler ByteRange.
        if (s.transitions.empty()) {
          value = State::Fail{};
        } else if (s.transitions.size() == 1) {
          value = State::ByteRange{s.transitions[0]};
        } else {
          value = State::Sparse{s.transitions};
        }
        break;
      case BuilderStateKind::Look:
        value = State::Look{s.look, s.next};
        break;
      case BuilderStateKind::CaptureStart:
        value = State::Capture{s.next, s.pattern, SmallIndex::new_unchecked(s.group), small(slot_of(s.pattern, s.group))};
        break;
      case BuilderStateKind::CaptureEnd:
        value = State::Capture{s.next, s.pattern, SmallIndex::new_unchecked(s.group),
                               small(slot_of(s.pattern, s.group) + 1)};
        break;
      case BuilderStateKind::Union:
      case BuilderStateKind::UnionReverse: {
        const bool reverse = s.kind == BuilderStateKind::UnionReverse;
        const std::size_t n = s.alternates.size();
        if (n == 0) {
          value = State::Fail{};
        } else if (n == 1) {
          // With one alternate there is nothing to choose, so the union is handled like an Empty
          // state that points at that alternate.
          remap[i] = s.alternates[0].as_u32();
          gotos.push_back(i);
          continue;
        } else if (n == 2) {
          value = reverse ? State::BinaryUnion{s.alternates[1], s.alternates[0]}
                          : State::BinaryUnion{s.alternates[0], s.alternates[1]};
        } else {
          // Copied rather than moved, because build is const and the builder can be built again.
          std::vector<StateID> alternates = s.alternates;
          if (reverse) std::reverse(alternates.begin(), alternates.end());
          value = State::Union{std::move(alternates)};
        }
        break;
      }
      case BuilderStateKind::Fail:
        value = State::Fail{};
        break;
      case BuilderStateKind::Match:
        value = State::Match{s.pattern};
        break;
    }
    remap[i] = out.add(State(std::move(*value)));
    remapped[i] = true;
  }

  // Resolve the goto chains. Each goto is given its final target once and
  // flagged, and a later chain stops at the first flagged state, so the
  // whole pass is linear in the number of states.
  std::vector<std::size_t> path;
  for (std::size_t start : gotos) {
    // An earlier chain already ran through this goto and resolved it.
    if (remapped[start]) continue;
    path.clear();
    path.push_back(start);
    std::size_t current = remap[start];
    // Stops at an emitted state or at a goto resolved earlier; in both cases remap[current] is a
    // final ID. For Empty 0 to Empty 1 to Match 2 with final ID 0, the path is {0, 1} and both
    // entries become 0.
    while (!remapped[current]) {
      // `current` is an unresolved goto: its remap entry is its target.
      path.push_back(current);
      // A path without repeats cannot hold more entries than there are states, so a longer one
      // proves a cycle, which would otherwise loop forever.
      if (path.size() > count) platform::fatal_internal_error("cycle of goto states in the NFA builder");
      current = remap[current];
    }
    const std::uint32_t target = remap[current];
    for (std::size_t id : path) {
      remap[id] = target;
      remapped[id] = true;
    }
  }

  // Valid only after the goto pass; before it, the entry of a goto is still a builder ID.
  auto map = [&](StateID id) { return StateID::new_unchecked(remap[id.as_usize()]); };
  // Fail and Match have no targets and fall through the visitor unchanged.
  for (State& state : out.states) {
    std::visit(
        [&](auto& s) {
          using T = std::decay_t<decltype(s)>;
          if constexpr (std::is_same_v<T, State::ByteRange>) {
            s.trans.next = map(s.trans.next);
          } else if constexpr (std::is_same_v<T, State::Sparse>) {
            for (Transition& t : s.transitions) t.next = map(t.next);
          } else if constexpr (std::is_same_v<T, State::Look> || std::is_same_v<T, State::Capture>) {
            s.next = map(s.next);
          } else if constexpr (std::is_same_v<T, State::Union>) {
            for (StateID& alt : s.alternates) alt = map(alt);
          } else if constexpr (std::is_same_v<T, State::BinaryUnion>) {
            s.alt1 = map(s.alt1);
            s.alt2 = map(s.alt2);
          }
        },
        state.value());
  }

  auto inner = std::make_shared<NFA::Inner>();
  inner->anchored_start = map(anchored_start);
  inner->unanchored_start = map(unanchored_start);
  inner->pattern_starts.reserve(pattern_starts_.size());
  for (StateID start : pattern_starts_) inner->pattern_starts.push_back(map(start));
  // slot_of captured group_info by reference, so it must not be called after this move.
  inner->group_info = std::move(group_info).value();
  inner->byte_classes = out.class_boundaries.byte_classes();
  inner->class_boundaries = out.class_boundaries;
  inner->look_set_any = out.look_set_any;
  inner->look_matcher = look_matcher_;
  inner->has_capture = out.has_capture;
  inner->is_utf8 = utf8_;
  inner->is_reverse = is_reverse_;
  inner->memory_extra = out.memory_extra;
  inner->states = std::move(out.states);
  inner->states.shrink_to_fit();

  // The epsilon closure of every pattern start: the assertions met on the
  // way and whether a Match is reached. Each state is visited once per
  // pattern (marked with the pattern's number + 1).
  std::vector<std::uint32_t> seen(inner->states.size(), 0);
  std::vector<std::uint32_t> stack;
  LookSet prefix_any;
  bool has_empty = false;
  for (std::size_t p = 0; p < inner->pattern_starts.size(); ++p) {
    const std::uint32_t mark = static_cast<std::uint32_t>(p + 1);
    LookSet local;
    stack.assign(1, inner->pattern_starts[p].as_u32());
    while (!stack.empty()) {
      const std::uint32_t id = stack.back();
      stack.pop_back();
      // Needed for termination as well as speed: a loop made of unions and assertions would
      // otherwise be walked forever.
      if (seen[id] == mark) continue;
      seen[id] = mark;
      const State& state = inner->states[id];
      switch (state.kind()) {
        case StateKind::Look: {
          const auto* look = state.get<State::Look>();
          // The walk goes on past the assertion as if it held, so a pattern of `^` alone still
          // reaches its Match and counts as possibly empty.
          local = local.insert(look->look);
          stack.push_back(look->next.as_u32());
          break;
        }
        case StateKind::Union: {
          const auto& alternates = state.get<State::Union>()->alternates;
          // Pushed back to front so that the first alternate is popped first. The collected sets
          // do not depend on this order.
          for (auto it = alternates.rbegin(); it != alternates.rend(); ++it) stack.push_back(it->as_u32());
          break;
        }
        case StateKind::BinaryUnion: {
          const auto* binary = state.get<State::BinaryUnion>();
          stack.push_back(binary->alt2.as_u32());
          stack.push_back(binary->alt1.as_u32());
          break;
        }
        case StateKind::Capture:
          stack.push_back(state.get<State::Capture>()->next.as_u32());
          break;
        case StateKind::Match:
          has_empty = true;
          break;
        // These consume a byte or fail, so nothing behind them belongs to the prefix.
        case StateKind::ByteRange:
        case StateKind::Sparse:
        case StateKind::Dense:
        case StateKind::Fail:
          break;
      }
    }
    prefix_any = prefix_any.union_(local);
  }
  inner->look_set_prefix_any = prefix_any;
  inner->has_empty = has_empty;
  return NFA(std::move(inner));
}

}  // namespace zk::regex::nfa::thompson
