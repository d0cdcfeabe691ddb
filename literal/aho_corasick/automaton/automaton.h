// The one interface behind which the three Aho-Corasick automata (the
// noncontiguous NFA, the contiguous NFA and the DFA) serve searches, with the
// search request, the search error and the state of an overlapping search.
//
// Every automaton numbers its states so that range tests classify them: 0 is
// the dead state, 1 the failure sentinel that no search ever sees, the match
// states are 2 <= id <= max_match_id (the test `id - 1 < max_match_id` also
// accepts 1, which no search reaches), and the special states (dead, match,
// and the two start states only when a prefilter is attached) are exactly
// 0..max_special_id. One comparison per byte thus separates the common case.
//
// Who owns what:
// - this component: `Input`, `MatchError`, `AcOverlapState`, `AcAutomaton`,
//   `check_anchor_mode`, and the generic search loops (automaton/search.h)
//   that every automaton instantiates for its `find` and `find_overlapping`;
// - aho_corasick/prefilter: `aho_corasick::Prefilter`, declared here only. The
//   loops call `ScanCandidate find_in(std::string_view haystack,
//   std::uint64_t start, std::uint64_t end) const` on it (the span lies in the
//   haystack) and automata add its `std::uint64_t memory_usage() const`;
// - literal/util/primitives.h: `Match`, `MatchKind`, `StartKind`,
//   `ScanCandidate`, the identifiers.
//
// Automata are immutable after building and shared by reference count; any
// number of searches run on one at once. The only mutable search object,
// `AcOverlapState`, belongs to one caller.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "literal/util/primitives.h"
#include "platform/result.h"
#include "platform/fatal.h"

namespace zk::literal::aho_corasick {

// The shared literal-search vocabulary, named as this automaton's own.
using util::PatternID, util::StateID, util::SmallIndex, util::kMaxId;
using util::Match, util::MatchKind, util::StartKind, util::ScanCandidate, util::match_kind_name;

class Prefilter;

// Stops the program with a message naming a broken internal invariant.
using platform::fatal_internal_error;

enum class Anchored : bool { No = false, Yes = true };

// A half-open stretch [start, end) of a haystack.
struct Span {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  friend bool operator==(const Span&, const Span&) = default;
};

// One search request: the haystack, the span to search, whether a match must
// start at the span start, and whether to stop at the first match state seen.
// Read-only for the search.
class Input {
 public:
  // The whole haystack, unanchored, not earliest. The bytes must outlive it.
  explicit Input(std::string_view haystack) : haystack_(haystack), span_{0, haystack.size()} {}

  // Restricts the search to [start, end). An end above the haystack length
  // or a start above end + 1 is fatal ("invalid span {s}..{e} for haystack of
  // length {n}"); start = end + 1 describes a search that is already done.
  Input& span(std::uint64_t start, std::uint64_t end);
  Input& anchored(Anchored mode) {
    anchored_ = mode;
    return *this;
  }
  Input& earliest(bool yes) {
    earliest_ = yes;
    return *this;
  }

  std::string_view haystack() const { return haystack_; }
  const Span& get_span() const { return span_; }
  std::uint64_t start() const { return span_.start; }
  std::uint64_t end() const { return span_.end; }
  Anchored get_anchored() const { return anchored_; }
  bool get_earliest() const { return earliest_; }
  // Whether the span is past its end, so that no search of it can match.
  bool is_done() const { return span_.start > span_.end; }

 private:
  std::string_view haystack_;
  Span span_;
  Anchored anchored_ = Anchored::No;
  bool earliest_ = false;
};

enum class MatchErrorKind : std::uint8_t {
  InvalidInputAnchored,
  InvalidInputUnanchored,
  UnsupportedStream,
  UnsupportedOverlapping,
  UnsupportedEmpty,
};

// A search request the automaton cannot serve. Held through an owning
// pointer to a two-byte record so that results carrying it stay small. It has
// no display text; `debug()` gives "MatchError(InvalidInputAnchored)" or, for
// the kinds with a payload, "MatchError(UnsupportedOverlapping { got:
// LeftmostFirst })".
class MatchError {
 public:
  static MatchError invalid_input_anchored() {
    return MatchError(MatchErrorKind::InvalidInputAnchored, MatchKind::Standard);
  }
  static MatchError invalid_input_unanchored() {
    return MatchError(MatchErrorKind::InvalidInputUnanchored, MatchKind::Standard);
  }
  static MatchError unsupported_stream(MatchKind got) {
    return MatchError(MatchErrorKind::UnsupportedStream, got);
  }
  static MatchError unsupported_overlapping(MatchKind got) {
    return MatchError(MatchErrorKind::UnsupportedOverlapping, got);
  }
  static MatchError unsupported_empty() {
    return MatchError(MatchErrorKind::UnsupportedEmpty, MatchKind::Standard);
  }

  MatchError(const MatchError& other) : repr_(std::make_unique<Repr>(*other.repr_)) {}
  MatchError& operator=(const MatchError& other) {
    repr_ = std::make_unique<Repr>(*other.repr_);
    return *this;
  }
  MatchError(MatchError&&) = default;
  MatchError& operator=(MatchError&&) = default;

  MatchErrorKind kind() const { return repr_->kind; }
  // The match kind of UnsupportedStream and UnsupportedOverlapping.
  MatchKind got() const { return repr_->got; }
  std::string debug() const;

  friend bool operator==(const MatchError& a, const MatchError& b) {
    return a.kind() == b.kind() && a.got() == b.got();
  }

 private:
  struct Repr {
    MatchErrorKind kind;
    MatchKind got;
  };
  MatchError(MatchErrorKind kind, MatchKind got) : repr_(std::make_unique<Repr>(Repr{kind, got})) {}

  std::unique_ptr<Repr> repr_;
};

// A value or a MatchError.
template <class T>
using Result = platform::Result<T, MatchError>;

using FindResult = Result<std::optional<Match>>;

// An error when the start kind cannot serve the anchored mode: Unanchored
// refuses anchored searches, Anchored refuses unanchored ones.
std::optional<MatchError> check_anchor_mode(StartKind kind, Anchored anchored);

// The resumable position of an overlapping search; owned by its caller and
// handed to every step. A default-constructed state is fresh.
struct AcOverlapState {
  // The match of the last step; absent after a step means the search is over.
  std::optional<Match> found;
  // Where the last step stopped; absent while the search is at its start.
  std::optional<StateID> state;
  // The next byte to read; while `pending` is present, the byte that led into
  // the match state `state`.
  std::uint64_t pos = 0;
  // Inside a match state: the index of the next of its patterns to report.
  std::optional<std::uint64_t> pending;
};

// The operations every Aho-Corasick automaton offers. All are read-only.
// Implementations define the per-byte operations inline and mark them final
// so that the generic loops of automaton/search.h, instantiated for the
// concrete class, inline them; only `find` and `find_overlapping` are called
// through this interface, once per search.
class AcAutomaton {
 public:
  virtual ~AcAutomaton() = default;

  // The start state for the mode, or InvalidInputAnchored /
  // InvalidInputUnanchored when the automaton was built without it.
  virtual Result<StateID> start_state(Anchored anchored) const = 0;
  // The transition from `id` on `byte`, failure links resolved; never FAIL.
  virtual StateID next_state(Anchored anchored, StateID id, std::uint8_t byte) const = 0;
  virtual bool is_special(StateID id) const = 0;
  virtual bool is_dead(StateID id) const = 0;
  virtual bool is_match(StateID id) const = 0;
  virtual bool is_start(StateID id) const = 0;
  virtual MatchKind match_kind() const = 0;
  // The number of patterns matching in match state `id` (at least 1).
  virtual std::uint64_t match_len(StateID id) const = 0;
  // The pattern at `index` of match state `id`'s list.
  virtual PatternID match_pattern(StateID id, std::uint64_t index) const = 0;
  virtual std::uint64_t patterns_len() const = 0;
  virtual std::uint64_t pattern_len(PatternID pattern) const = 0;
  virtual std::uint64_t min_pattern_len() const = 0;
  virtual std::uint64_t max_pattern_len() const = 0;
  // Heap bytes, the prefilter's included (0 without one).
  virtual std::uint64_t memory_usage() const = 0;
  // The attached prefilter, or nullptr.
  virtual const Prefilter* prefilter() const = 0;
  // The leftmost match (the first one under Standard semantics or with
  // `earliest`), none, or an error made before any byte is read.
  virtual FindResult find(const Input& input) const = 0;
  // One overlapping step: sets `state.found` to the next match, or clears it
  // when there is none. Requires Standard semantics.
  virtual std::optional<MatchError> find_overlapping(const Input& input,
                                                     AcOverlapState& state) const = 0;
  // Appends the automaton's debug dump.
  virtual void append_debug(std::string& out) const = 0;
};

}  // namespace zk::literal::aho_corasick
