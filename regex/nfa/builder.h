// The NFA builder: patchable intermediate states, finalised into an NFA.
//
// A compiler adds intermediate states one by one and joins them by patching
// their open `next` fields and growing unions. `build` then translates them
// into the final `NFA`: Empty states and one-alternate unions are gotos and
// vanish (every reference to them is redirected to the state their chain
// ends at, each goto visited once, so long chains cost linear time); unions
// take their cheapest form (Fail, BinaryUnion or Union, in reverse order for
// a lazy UnionReverse); capture states get their slots from the `GroupInfo`
// of the collected group names; the byte classes, the look sets and
// `has_empty` are derived.
//
// Memory is accounted, not measured: 32 bytes per intermediate state plus 8
// per Sparse transition and 4 per union alternate, checked against the size
// limit on every add and on every patch that grows a union, so a pattern
// that would explode stops early with ExceededSizeLimit.
//
// A builder belongs to one compiler and one thread; `build` does not change
// it, and `clear` makes it ready for the next compilation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "regex/nfa/build_error.h"
#include "regex/nfa/nfa.h"

namespace zk::regex::nfa::thompson {

// The kinds of intermediate states, in this order.
enum class BuilderStateKind : std::uint8_t {
  Empty,
  ByteRange,
  Sparse,
  Look,
  CaptureStart,
  CaptureEnd,
  Union,
  UnionReverse,
  Fail,
  Match,
};

// A compiled fragment: its start state and the state whose open next (or
// growing alternates) continues it.
struct Fragment {
  StateID start;
  StateID end;
};

class Builder {
 public:
  Builder() = default;

  // Empties the states, pattern starts, capture names and memory count and
  // closes any open pattern; the size limit, UTF-8, reverse and look-matcher
  // settings stay.
  void clear();
  // Settings copied into the NFA at build time.
  void set_utf8(bool yes) { utf8_ = yes; }
  void set_reverse(bool yes) { is_reverse_ = yes; }
  void set_look_matcher(util::LookMatcher matcher) { look_matcher_ = matcher; }
  // Stores the limit (none = unlimited) and checks the current usage
  // against it at once.
  BuildResult<void> set_size_limit(std::optional<std::uint64_t> limit);
  std::optional<std::uint64_t> size_limit() const { return size_limit_; }

  // Opens the next pattern; its ID is the number of patterns so far.
  // TooManyPatterns at the ID limit. Opening one while one is open is an
  // internal error.
  BuildResult<PatternID> start_pattern();
  // Records `start` as the open pattern's start and closes it.
  PatternID finish_pattern(StateID start);
  // The open pattern, if any.
  std::optional<PatternID> current_pattern() const { return current_pattern_; }
  // The number of patterns opened so far.
  std::size_t pattern_len() const { return pattern_starts_.size(); }

  // Each add appends one state and returns its ID, or TooManyStates at the
  // ID limit, or ExceededSizeLimit (the state then stays appended; the
  // caller abandons the compilation).
  BuildResult<StateID> add_empty();
  BuildResult<StateID> add_union(std::vector<StateID> alternates);
  BuildResult<StateID> add_union_reverse(std::vector<StateID> alternates);
  BuildResult<StateID> add_range(Transition trans);
  BuildResult<StateID> add_sparse(std::vector<Transition> transitions);
  BuildResult<StateID> add_look(syntax::hir::Look look, StateID next);
  // A capture start of the open pattern with next 0; records the group's
  // name (null: unnamed) unless the group was seen before. InvalidCaptureIndex for an index
  // at or above the ID limit.
  BuildResult<StateID> add_capture_start(std::uint32_t group_index, util::GroupName name);
  BuildResult<StateID> add_capture_end(std::uint32_t group_index);
  BuildResult<StateID> add_fail();
  // A match of the open pattern.
  BuildResult<StateID> add_match();

  // Points `from` at `to`: sets the next of a single-successor state, or
  // appends `to` to a union's alternates (checking the size limit). Nothing
  // for Fail and Match; patching a Sparse state is an internal error.
  BuildResult<void> patch(StateID from, StateID to);

  // The NFA of the states added so far, with the two starts given as
  // builder IDs. Captures when the collected group names are inconsistent.
  // Building while a pattern is open is an internal error.
  BuildResult<NFA> build(StateID anchored_start, StateID unanchored_start) const;

  // Accounted bytes: 32 per state plus 8 per Sparse transition and 4 per
  // union alternate.
  std::size_t memory_usage() const { return states_.size() * kStateBytes + memory_states_; }
  // The number of intermediate states.
  std::size_t states_len() const { return states_.size(); }
  // The kind of an intermediate state (for tests and diagnostics).
  BuilderStateKind state_kind(StateID id) const { return states_[id.as_usize()].kind; }

  // The accounting constants: per state, per Sparse transition, per union
  // alternate.
  static constexpr std::size_t kStateBytes = 32;
  static constexpr std::size_t kSparseTransitionBytes = 8;
  static constexpr std::size_t kAlternateBytes = 4;

 private:
  // One intermediate state; which fields mean something depends on `kind`.
  struct BuilderState {
    BuilderStateKind kind = BuilderStateKind::Empty;
    syntax::hir::Look look = syntax::hir::Look::Start;
    Transition trans;  // ByteRange
    StateID next;      // Empty, Look, CaptureStart, CaptureEnd
    PatternID pattern;
    std::uint32_t group = 0;
    std::vector<Transition> transitions;  // Sparse
    std::vector<StateID> alternates;      // Union, UnionReverse
  };

  BuildResult<StateID> add(BuilderState state, std::size_t extra_bytes);
  BuildResult<void> check_size_limit() const;
  PatternID open_pattern(const char* what) const;

  std::optional<std::uint64_t> size_limit_;
  std::vector<BuilderState> states_;
  std::vector<StateID> pattern_starts_;
  std::vector<std::vector<util::GroupName>> capture_names_;
  std::optional<PatternID> current_pattern_;
  std::size_t memory_states_ = 0;
  bool utf8_ = false;
  bool is_reverse_ = false;
  util::LookMatcher look_matcher_;
};

}  // namespace zk::regex::nfa::thompson
