// The Thompson NFA: the compiled, immutable form of one or more patterns.
//
// An NFA is a list of states indexed by `StateID`. Byte states (`ByteRange`,
// `Sparse`, `Dense`) consume one byte; `Look`, `Union`, `BinaryUnion` and
// `Capture` are epsilon states; `Fail` never matches and `Match` ends a match
// of its pattern. Every regex engine runs this automaton directly or derives
// its own from it. It is made only by `thompson::Builder::build`, which also
// fixes its byte classes and whole-automaton properties.
//
// Immutable after build; the handle shares the record by an atomic reference
// count, so copies are cheap and any number of threads may read one NFA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "regex/syntax/hir/hir.h"
#include "regex/util/alphabet.h"
#include "regex/util/captures.h"
#include "regex/util/look.h"
#include "regex/util/identifiers.h"

namespace zk::regex::nfa::thompson {

using util::PatternID;
using util::SmallIndex;
using util::StateID;

// One byte-range transition: bytes `start` to `end` inclusive go to `next`.
struct Transition {
  std::uint8_t start = 0;
  std::uint8_t end = 0;
  StateID next;

  // Whether `byte` lies in the range.
  bool matches_byte(std::uint8_t byte) const { return start <= byte && byte <= end; }
  // Appends "a => 3" or "a-z => 3".
  void append_debug(std::string& out) const;
  std::string debug() const;

  bool operator==(const Transition&) const = default;
};

// The kinds of NFA states, in this order.
enum class StateKind : std::uint8_t { ByteRange, Sparse, Dense, Look, Union, BinaryUnion, Capture, Fail, Match };

// One NFA state: one of nine kinds with its fields.
class State {
 public:
  // One byte range to one state.
  struct ByteRange {
    Transition trans;
  };
  // Two or more ranges, sorted and not overlapping, each to its own state.
  struct Sparse {
    std::vector<Transition> transitions;
  };
  // A full table of 256 targets indexed by byte; 0 means no transition.
  // Nothing in this system builds one.
  struct Dense {
    std::vector<StateID> next;
  };
  // A zero-width assertion, then `next`.
  struct Look {
    syntax::hir::Look look;
    StateID next;
  };
  // An epsilon split of three or more alternates, in priority order.
  struct Union {
    std::vector<StateID> alternates;
  };
  // An epsilon split of exactly two, `alt1` preferred.
  struct BinaryUnion {
    StateID alt1;
    StateID alt2;
  };
  // Records the current position into slot `slot`, then `next`.
  struct Capture {
    StateID next;
    PatternID pattern;
    SmallIndex group;
    SmallIndex slot;
  };
  // Never matches.
  struct Fail {};
  // A match of `pattern`.
  struct Match {
    PatternID pattern;
  };

  using Value = std::variant<ByteRange, Sparse, Dense, Look, Union, BinaryUnion, Capture, Fail, Match>;

  // A state of the kind of `fields`.
  template <typename T>
    requires(!std::is_same_v<std::decay_t<T>, Value> && !std::is_same_v<std::decay_t<T>, State>)
  State(T fields) : value_(std::in_place_type<T>, std::move(fields)) {}
  explicit State(Value value) : value_(std::move(value)) {}

  StateKind kind() const { return static_cast<StateKind>(value_.index()); }
  const Value& value() const { return value_; }
  Value& value() { return value_; }
  // The fields of kind T, or null when the state is of another kind.
  template <typename T>
  const T* get() const {
    return std::get_if<T>(&value_);
  }
  template <typename T>
  T* get() {
    return std::get_if<T>(&value_);
  }

  // Whether the state consumes no byte (Look, Union, BinaryUnion, Capture).
  bool is_epsilon() const;
  // The heap bytes the state counts beyond its fixed size: 8 per Sparse
  // transition, 1024 for Dense, 4 per Union alternate, else 0.
  std::size_t memory_usage() const;
  // Appends the state's dump text ("a => 4", "binary-union(2, 1)", ...).
  void append_debug(std::string& out) const;
  std::string debug() const;

 private:
  Value value_;
};

class Builder;

// The compiled automaton; a shared handle to an immutable record.
class NFA {
 public:
  // Every state, indexed by `StateID`.
  std::span<const State> states() const { return inner_->states; }
  // The state `id`; `id` must be a state of this NFA.
  const State& state(StateID id) const { return inner_->states[id.as_usize()]; }
  // The start of anchored searches for all patterns.
  StateID anchored_start() const { return inner_->anchored_start; }
  // The start of unanchored searches; the anchored start when no
  // unanchored prefix was compiled.
  StateID unanchored_start() const { return inner_->unanchored_start; }
  // The anchored start of pattern `pid` (which must exist).
  StateID pattern_start(PatternID pid) const { return inner_->pattern_starts[pid.as_usize()]; }
  // The number of patterns.
  std::size_t pattern_len() const { return inner_->pattern_starts.size(); }
  // The number of states.
  std::size_t states_len() const { return inner_->states.size(); }
  const util::GroupInfo& group_info() const { return inner_->group_info; }
  const util::ByteClasses& byte_classes() const { return inner_->byte_classes; }
  // The boundaries `byte_classes` was derived from, for builders that add
  // bytes of their own and derive finer classes.
  const util::ByteClassSet& class_boundaries() const { return inner_->class_boundaries; }
  // Every assertion kind of any Look state.
  syntax::hir::LookSet look_set_any() const { return inner_->look_set_any; }
  // Every assertion kind reachable from some pattern's start by epsilon
  // transitions alone.
  syntax::hir::LookSet look_set_prefix_any() const { return inner_->look_set_prefix_any; }
  const util::LookMatcher& look_matcher() const { return inner_->look_matcher; }
  // Whether some Capture state exists.
  bool has_capture() const { return inner_->has_capture; }
  // Whether some pattern may match the empty string (assertions taken as
  // holding).
  bool has_empty() const { return inner_->has_empty; }
  // Whether empty matches must not split a UTF-8 encoded code point.
  bool is_utf8() const { return inner_->is_utf8; }
  // Whether the NFA matches reversed input.
  bool is_reverse() const { return inner_->is_reverse; }
  // Whether unanchored searches start where anchored ones do.
  bool is_always_start_anchored() const { return inner_->anchored_start == inner_->unanchored_start; }
  // Accounted heap bytes: 384 for the record, 24 per state, 4 per pattern,
  // the group info's bytes and the states' extra bytes.
  std::size_t memory_usage() const;

  // The dump: "thompson::NFA(", one line per state, the START block for two
  // or more patterns, the byte-class line and ")".
  void append_debug(std::string& out) const;
  std::string debug() const;

 private:
  friend class Builder;

  struct Inner {
    std::vector<State> states;
    StateID anchored_start;
    StateID unanchored_start;
    std::vector<StateID> pattern_starts;
    util::GroupInfo group_info;
    util::ByteClasses byte_classes;
    util::ByteClassSet class_boundaries;
    syntax::hir::LookSet look_set_any;
    syntax::hir::LookSet look_set_prefix_any;
    util::LookMatcher look_matcher;
    bool has_capture = false;
    bool has_empty = false;
    bool is_utf8 = false;
    bool is_reverse = false;
    std::size_t memory_extra = 0;
  };

  explicit NFA(std::shared_ptr<const Inner> inner) : inner_(std::move(inner)) {}

  std::shared_ptr<const Inner> inner_;
};

}  // namespace zk::regex::nfa::thompson
