// Building the one-pass DFA from a Thompson NFA, its search and its dump.
//
// The build walks the epsilon closure of one NFA state at a time with an
// explicit stack, first alternatives first, so the match-wins bit is set on
// exactly the transitions less preferred than a match met earlier in the same
// closure. Match states are then moved to the top IDs through the remapper,
// so the search needs one comparison per byte to know whether a match
// attempt is due.
#include "regex/nfa/onepass.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "platform/fatal.h"
#include "regex/util/escape.h"
#include "regex/util/option_debug.h"
#include "regex/util/sparse_set.h"

namespace zk::regex::nfa::onepass {

using syntax::hir::Look;
using syntax::hir::LookSet;
using thompson::State;
using util::PatternID;
using util::SearchInput;
using util::Slot;
using util::StateID;

namespace {

// The highest pattern number is reserved to mean "no pattern", so usable IDs run from 0 to
// 0x3FFFFE and at most 0x3FFFFF patterns fit.
constexpr std::size_t kPatternLimit = PatternEpsilons::kNoPattern;  // 0x3FFFFF
// IDs below 2^21 need 21 bits. Together with one match-wins bit, 32 slot bits and 10 assertion
// bits, that fills a 64-bit transition word.
constexpr std::size_t kStateLimit = Transition::kStateLimit;       // 0x200000
// Two slots per group, so 32 slots are the 16 explicit groups named in the error text of the
// build.
constexpr std::size_t kMaxExplicitSlots = 32;

BuildError ambiguous(const char* reason) {
  BuildError e;
  e.kind = BuildError::Kind::Ambiguous;
  e.reason = reason;
  return e;
}

BuildError with_limit(BuildError::Kind kind, std::size_t limit) {
  BuildError e;
  e.kind = kind;
  e.limit = limit;
  return e;
}

void append_optional_bool(std::string& out, const std::optional<bool>& value) {
  util::append_debug_option(out, value, [](std::string& o, bool yes) { o += yes ? "true" : "false"; });
}

}  // namespace

void Config::append_debug(std::string& out) const {
  out += "Config { match_kind: ";
  util::append_debug_option(out, match_kind_,
                            [](std::string& o, util::MatchKind kind) { o += util::match_kind_name(kind); });
  out += ", starts_for_each_pattern: ";
  append_optional_bool(out, starts_for_each_pattern_);
  out += ", byte_classes: ";
  append_optional_bool(out, byte_classes_);
  out += ", size_limit: ";
  // The option is nested to keep three cases apart: never set, set to "no limit", and set to a
  // number of bytes. The outer call prints the first, the inner call the other two.
  util::append_debug_option(out, size_limit_, [](std::string& o, const std::optional<std::size_t>& limit) {
    util::append_debug_option(o, limit, [](std::string& p, std::size_t bytes) { p += std::to_string(bytes); });
  });
  out += " }";
}

std::string Config::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void BuildError::append_debug(std::string& out) const {
  switch (kind) {
    case Kind::StateLimitExceeded:
      out += "StateLimitExceeded { limit: " + std::to_string(limit) + " }";
      return;
    case Kind::PatternLimitExceeded:
      out += "PatternLimitExceeded { limit: " + std::to_string(limit) + " }";
      return;
    case Kind::LookUnsupported:
      out += "LookUnsupported { look: ";
      out += syntax::hir::look_name(look);
      out += " }";
      return;
    case Kind::SizeLimitExceeded:
      out += "SizeLimitExceeded { limit: " + std::to_string(limit) + " }";
      return;
    case Kind::Ambiguous:
      out += "Ambiguous { reason: \"";
      out += reason;
      out += "\" }";
      return;
  }
}

std::string BuildError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void Epsilons::append_debug(std::string& out) const {
  const std::uint32_t slot_bits = slots();
  const std::uint32_t look_bits = looks();
  if (slot_bits == 0 && look_bits == 0) {
    out += "N/A";
    return;
  }
  if (slot_bits != 0) {
    out += 'S';
    // Each round prints the lowest set bit and clears it with rest & (rest - 1). Slot bits 0b101
    // give 0, then 2, so the text is "S-0-2".
    for (std::uint32_t rest = slot_bits; rest != 0; rest &= rest - 1) {
      out += '-';
      out += std::to_string(std::countr_zero(rest));
    }
    if (look_bits != 0) out += '/';
  }
  if (look_bits != 0) out += syntax::hir::debug(LookSet(look_bits));
}

// The pattern comes first and the epsilons follow after a slash: pattern 3 with explicit slot 0
// prints as "3/S-0". Either half is left out when it is empty.
void PatternEpsilons::append_debug(std::string& out) const {
  if (is_empty()) {
    out += "N/A";
    return;
  }
  const std::optional<PatternID> pid = pattern();
  const Epsilons eps = epsilons();
  if (pid) {
    out += std::to_string(pid->as_usize());
    if (!eps.is_empty()) out += '/';
  }
  if (!eps.is_empty()) eps.append_debug(out);
}

Cache::Cache(const DFA& dfa) { reset(dfa); }

// Only explicit slots are kept here, since the whole-match slots are written straight into the
// caller's span by try_match. The length matters: find_slots uses no more slots than this vector
// holds, so a cache sized for a DFA with fewer explicit slots would drop captures.
void Cache::reset(const DFA& dfa) {
  const std::size_t total = dfa.nfa().group_info().slot_len();
  const std::size_t implicit = dfa.nfa().group_info().implicit_slot_len();
  const std::size_t len = total > implicit ? total - implicit : 0;
  explicit_slots_.assign(len, 0);
  explicit_slot_len_ = len;
}

// Gives the remapper the row operations of a DFA under construction; the
// IDs it moves are plain state numbers.
struct RowRenumbering {
  DFA& dfa;

  std::size_t state_len() const { return dfa.state_len(); }
  void swap_states(StateID a, StateID b) {
    // State numbers are scaled by the stride here because the remapper is created with a shift of
    // 0. The whole row is swapped, so the pattern-epsilons word after the last class moves along
    // with its transitions. Words elsewhere that point to either row stay outdated until remap
    // runs.
    const std::size_t stride = dfa.stride();
    std::swap_ranges(dfa.table_.begin() + static_cast<std::ptrdiff_t>(a.as_usize() * stride),
                     dfa.table_.begin() + static_cast<std::ptrdiff_t>((a.as_usize() + 1) * stride),
                     dfa.table_.begin() + static_cast<std::ptrdiff_t>(b.as_usize() * stride));
  }
  void remap(const util::StateRemap& map) { dfa.remap_transitions(map); }
};

void DFA::remap_transitions(const util::StateRemap& map) {
  const std::size_t stride = this->stride();
  // Selects the bits below the state number: the match-wins flag, slots and assertions. They
  // describe the transition itself and must survive when its target gets a new number.
  constexpr std::uint64_t kKeep = (std::uint64_t{1} << Transition::kStateShift) - 1;
  for (std::size_t row = 0; row < table_.size(); row += stride) {
    // Stops before column alphabet_len_, which holds pattern epsilons rather than a transition;
    // rewriting its upper bits would corrupt the pattern ID.
    for (std::size_t c = 0; c < alphabet_len_; ++c) {
      std::uint64_t& word = table_[row + c];
      const StateID next = map(Transition{word}.state_id());
      word = (word & kKeep) | (std::uint64_t{next.as_u32()} << Transition::kStateShift);
    }
  }
  for (StateID& start : starts_) start = map(start);
}

// The construction state of one build.
class BuildState {
 public:
  BuildState(const Config& config, const thompson::NFA& nfa)
      : dfa_(config, nfa), nfa_(nfa), nfa_to_dfa_(nfa.states_len(), StateID()), seen_(nfa.states_len()) {}

  // Builds the whole DFA and moves it out at the end, so one BuildState serves for one run.
  platform::Result<DFA, BuildError> run();

 private:
  using Status = platform::Result<void, BuildError>;

  Status add_state(StateID& out);
  Status dfa_state_for(StateID nfa_id, StateID& out);
  Status push_walk(StateID nfa_id, Epsilons epsilons);
  Status add_transition(StateID from, std::uint8_t start, std::uint8_t end, StateID nfa_to, Epsilons epsilons);
  Status fill(StateID nfa_id);
  void add_start(std::size_t expected_index, StateID id);
  void shuffle_match_states();

  // The reference points into table_, which add_state resizes. It must not be held across a call
  // that may create a state; add_transition therefore settles its target before it takes one.
  std::uint64_t& word(StateID state, std::size_t column) {
    return dfa_.table_[(state.as_usize() << dfa_.stride2_) + column];
  }

  DFA dfa_;
  const thompson::NFA& nfa_;
  // The DFA state of every NFA state a byte transition (or a start) leads
  // to; 0 while it has none.
  std::vector<StateID> nfa_to_dfa_;
  // NFA states whose DFA state still has to be filled in.
  std::vector<StateID> uncompiled_;
  // The epsilon walk of the state being filled.
  util::SparseSet seen_;
  // Each entry pairs an NFA state with the slots and assertions gathered on the epsilon path that
  // led to it.
  std::vector<std::pair<StateID, Epsilons>> stack_;
  // Set once the current walk has met a Match state. Transitions added after that are less
  // preferred than the match and carry the match-wins bit.
  bool matched_ = false;
};

// Appends one row. The new number is the row count so far, and the zeroed row sends every class to
// state 0, the dead state.
BuildState::Status BuildState::add_state(StateID& out) {
  const std::size_t id = dfa_.table_.size() >> dfa_.stride2_;
  if (id >= kStateLimit) return platform::make_err(with_limit(BuildError::Kind::StateLimitExceeded, kStateLimit));
  dfa_.table_.resize(dfa_.table_.size() + dfa_.stride(), 0);
  out = StateID::new_unchecked(id);
  // A zero word would read as pattern 0 with no epsilons, making every new row look like a match
  // state, so the explicit empty value is needed.
  word(out, dfa_.alphabet_len_) = PatternEpsilons::kEmpty;
  if (const std::optional<std::size_t> limit = dfa_.config_.get_size_limit()) {
    // Checked after each row, so a build that would grow too large stops at the first state that
    // crosses the limit. The dead state counts too.
    if (dfa_.memory_usage() > *limit) {
      return platform::make_err(with_limit(BuildError::Kind::SizeLimitExceeded, *limit));
    }
  }
  return {};
}

BuildState::Status BuildState::dfa_state_for(StateID nfa_id, StateID& out) {
  const StateID existing = nfa_to_dfa_[nfa_id.as_usize()];
  // Zero can stand for "none yet" because run gives number 0 to the dead state before any NFA
  // state is looked up.
  if (existing != StateID()) {
    out = existing;
    return {};
  }
  Status added = add_state(out);
  if (!added.ok()) return added;
  // Recorded before the row is filled. A loop back to this NFA state then finds the number instead
  // of creating a second state, which keeps the build finite and queues each NFA state once.
  nfa_to_dfa_[nfa_id.as_usize()] = out;
  uncompiled_.push_back(nfa_id);
  return {};
}

BuildState::Status BuildState::push_walk(StateID nfa_id, Epsilons epsilons) {
  // Two epsilon paths to one state within a closure would need two different sets of slot writes
  // or priorities, which a single path cannot express. A union that lists the same alternate
  // twice, such as union(0, 3, 3), is rejected here at the second 3.
  if (!seen_.insert(nfa_id)) return platform::make_err(ambiguous("multiple epsilon transitions to same state"));
  stack_.emplace_back(nfa_id, epsilons);
  return {};
}

BuildState::Status BuildState::add_transition(StateID from, std::uint8_t start, std::uint8_t end, StateID nfa_to,
                                              Epsilons epsilons) {
  StateID to;
  Status target = dfa_state_for(nfa_to, to);
  if (!target.ok()) return target;
  // Takes matched_ as it stands at this point of the walk. For a union that prefers Match to a
  // byte state, the byte's transition gets the match-wins bit; with the order reversed it does
  // not.
  const std::uint64_t fresh = Transition::make(to, matched_, epsilons).bits;
  const util::ByteClasses& classes = dfa_.classes_;
  // The counter is wider than a byte so that a range ending at 255 finishes: it reaches 256, where
  // an 8-bit counter would wrap to 0 and loop on.
  for (unsigned byte = start; byte <= end; ++byte) {
    const std::uint8_t cls = classes.get(static_cast<std::uint8_t>(byte));
    // One check per run of bytes of one class.
    while (byte < end && classes.get(static_cast<std::uint8_t>(byte + 1)) == cls) ++byte;
    std::uint64_t& current = word(from, cls);
    // A target of 0 marks an unused entry, as dfa_state_for hands out nonzero numbers. A used
    // entry is accepted only if the whole word is equal, so two ways to read the same byte must
    // agree on target, priority, slots and assertions; otherwise the next state would not be
    // unique.
    if (Transition{current}.state_id() == StateID()) {
      current = fresh;
    } else if (current != fresh) {
      return platform::make_err(ambiguous("conflicting transition"));
    }
  }
  return {};
}

// Fills the row of one NFA state by walking everything it reaches without reading a byte. Byte
// states become transitions, Match fills the pattern word, and the other epsilon states push their
// successors with the epsilons extended. New targets are queued for run, not walked here.
BuildState::Status BuildState::fill(StateID nfa_id) {
  const StateID dfa_id = nfa_to_dfa_[nfa_id.as_usize()];
  const std::size_t first_explicit = dfa_.first_explicit_slot_;
  matched_ = false;
  seen_.clear();
  stack_.clear();
  Status pushed = push_walk(nfa_id, Epsilons{});
  if (!pushed.ok()) return pushed;
  while (!stack_.empty()) {
    // Copies the entry, because the pop and the pushes below would invalidate a reference into the
    // stack.
    const auto [id, eps] = stack_.back();
    stack_.pop_back();
    const State& state = nfa_.state(id);
    Status status;
    switch (state.kind()) {
      case thompson::StateKind::ByteRange: {
        const thompson::Transition& t = state.get<State::ByteRange>()->trans;
        status = add_transition(dfa_id, t.start, t.end, t.next, eps);
        break;
      }
      case thompson::StateKind::Sparse:
        for (const thompson::Transition& t : state.get<State::Sparse>()->transitions) {
          status = add_transition(dfa_id, t.start, t.end, t.next, eps);
          // Leaves only the loop over transitions; the error is returned by the common check after
          // the switch.
          if (!status.ok()) break;
        }
        break;
      case thompson::StateKind::Dense: {
        const std::vector<StateID>& next = state.get<State::Dense>()->next;
        for (std::size_t byte = 0; byte < next.size() && status.ok(); ++byte) {
          if (next[byte] == StateID()) continue;
          const auto b = static_cast<std::uint8_t>(byte);
          status = add_transition(dfa_id, b, b, next[byte], eps);
        }
        break;
      }
      case thompson::StateKind::Look: {
        const State::Look& look = *state.get<State::Look>();
        status = push_walk(look.next, eps.with_look(look.look));
        break;
      }
      case thompson::StateKind::Union: {
        const std::vector<StateID>& alternates = state.get<State::Union>()->alternates;
        // Last first, so the first alternative is explored first.
        for (auto it = alternates.rbegin(); it != alternates.rend() && status.ok(); ++it) {
          status = push_walk(*it, eps);
        }
        break;
      }
      case thompson::StateKind::BinaryUnion: {
        const State::BinaryUnion& u = *state.get<State::BinaryUnion>();
        // The stack is last in, first out, so the preferred alt1 is pushed last and its whole
        // subtree is explored before alt2.
        status = push_walk(u.alt2, eps);
        if (status.ok()) status = push_walk(u.alt1, eps);
        break;
      }
      case thompson::StateKind::Capture: {
        const State::Capture& c = *state.get<State::Capture>();
        Epsilons next_eps = eps;
        // Slots below first_explicit are the whole-match bounds, which the search already knows,
        // so they take up no bits. With one pattern, slot 3 is recorded as explicit slot 1 and
        // slot 0 is ignored.
        if (c.slot.as_usize() >= first_explicit) next_eps = eps.with_slot(c.slot.as_usize() - first_explicit);
        status = push_walk(c.next, next_eps);
        break;
      }
      case thompson::StateKind::Fail:
        break;
      case thompson::StateKind::Match: {
        // A row has room for one pattern word, so a closure may hold one Match state at most, even
        // when the matches belong to different patterns.
        if (matched_) return platform::make_err(ambiguous("multiple epsilon transitions to match state"));
        matched_ = true;
        // Keeps the epsilons of the path to Match; the search applies them only when it tries this
        // match. The walk goes on afterwards, so that longer matches keep their transitions.
        word(dfa_id, dfa_.alphabet_len_) = PatternEpsilons::make(state.get<State::Match>()->pattern, eps).bits;
        break;
      }
    }
    if (!status.ok()) return status;
  }
  return {};
}

// The order is fixed because find_slots indexes by it: entry 0 starts all patterns and entry 1 + p
// starts pattern p.
void BuildState::add_start(std::size_t expected_index, StateID id) {
  if (dfa_.starts_.size() != expected_index) platform::fatal_internal_error("one-pass start states added out of order");
  dfa_.starts_.push_back(id);
}

void BuildState::shuffle_match_states() {
  const std::size_t len = dfa_.state_len();
  if (len == 0) return;
  RowRenumbering rows{dfa_};
  util::Remapper<RowRenumbering> remapper(rows, 0);
  std::size_t dest = len - 1;
  // Scans from the top, swapping each match row into the highest free place. With five states and
  // matches at 1 and 3, state 3 swaps with 4, then 1 swaps with 3, which by then holds the former
  // row 4. Matches end up at 3 and 4, and min_match_id_ is 3.
  for (std::size_t i = len; i-- > 0;) {
    const StateID id = StateID::new_unchecked(i);
    if (!dfa_.pattern_epsilons(id).pattern()) continue;
    // The dead state has no pattern, so at least one row stays below the matches and number 0
    // keeps its meaning.
    if (dest == 0) platform::fatal_internal_error("every one-pass state would have to move to make room for matches");
    remapper.swap(rows, id, StateID::new_unchecked(dest));
    dfa_.min_match_id_ = static_cast<std::uint32_t>(dest);
    --dest;
  }
  // Done once after all swaps, so that transitions and starts are rewritten from the final
  // positions.
  remapper.remap(rows);
}

platform::Result<DFA, BuildError> BuildState::run() {
  // 1. The alphabet.
  dfa_.classes_ = dfa_.config_.get_byte_classes() ? nfa_.byte_classes() : util::ByteClasses::singletons();
  // Classes are numbered upward from 0 in byte order, so the class of byte 255 is the highest.
  // There is no column for end of input; the search handles the end after its loop.
  dfa_.alphabet_len_ = std::size_t{dfa_.classes_.get(255)} + 1;
  // The stride must be a power of two with room for one extra column, the pattern word. Three
  // classes give a stride of 4, four classes give 8, and 256 classes give 512.
  dfa_.stride2_ = static_cast<std::size_t>(std::bit_width(dfa_.alphabet_len_));  // ceil(log2(len + 1))
  dfa_.first_explicit_slot_ = 2 * nfa_.pattern_len();
  dfa_.min_match_id_ = DFA::kNoMatchState;

  // 2. Only the first ten assertion kinds fit a transition word.
  for (const Look look : nfa_.look_set_any()) {
    if (static_cast<std::uint32_t>(look) > static_cast<std::uint32_t>(Look::WordUnicodeNegate)) {
      BuildError e;
      e.kind = BuildError::Kind::LookUnsupported;
      e.look = look;
      return platform::make_err(e);
    }
  }
  // 3. Pattern IDs must fit the pattern-epsilons word.
  if (nfa_.pattern_len() >= kPatternLimit + 1) {
    return platform::make_err(with_limit(BuildError::Kind::PatternLimitExceeded, kPatternLimit));
  }
  // 4. Explicit slot writes must fit 32 bits.
  const std::size_t total_slots = nfa_.group_info().slot_len();
  // Without recorded groups the slot count may be below the implicit count; the test avoids an
  // unsigned wrap to a huge number.
  const std::size_t explicit_slots = total_slots > dfa_.first_explicit_slot_ ? total_slots - dfa_.first_explicit_slot_ : 0;
  if (explicit_slots > kMaxExplicitSlots) {
    return platform::make_err(ambiguous("too many explicit capturing groups (max is 16)"));
  }

  // 5. The dead state.
  StateID dead;
  // Must come before any other state, since zeroed table entries and the zeros in nfa_to_dfa_ rely
  // on state 0 being dead.
  if (Status s = add_state(dead); !s.ok()) return std::move(s).take_error();
  if (dead != StateID()) platform::fatal_internal_error("the one-pass dead state must be state 0");

  // 6. Start states.
  StateID start;
  if (Status s = dfa_state_for(nfa_.anchored_start(), start); !s.ok()) return std::move(s).take_error();
  add_start(0, start);
  if (dfa_.config_.get_starts_for_each_pattern()) {
    for (std::size_t p = 0; p < nfa_.pattern_len(); ++p) {
      // A pattern whose start is an NFA state already seen shares that DFA state, yet it still
      // gets its own entry in starts_.
      if (Status s = dfa_state_for(nfa_.pattern_start(PatternID::new_unchecked(p)), start); !s.ok()) {
        return std::move(s).take_error();
      }
      add_start(1 + p, start);
    }
  }

  // 7. Fill every state reached, last in first out.
  while (!uncompiled_.empty()) {
    // Filling may queue more states, so the entry is copied and removed first. The order affects
    // how states are numbered, not what they match.
    const StateID nfa_id = uncompiled_.back();
    uncompiled_.pop_back();
    if (Status s = fill(nfa_id); !s.ok()) return std::move(s).take_error();
  }

  // 12, 13. Match states last; tables to size.
  shuffle_match_states();
  dfa_.table_.shrink_to_fit();
  dfa_.starts_.shrink_to_fit();
  return std::move(dfa_);
}

platform::Result<DFA, BuildError> Builder::build(const Config& config, const thompson::NFA& nfa) {
  BuildState state(config, nfa);
  return state.run();
}

bool DFA::looks_hold(std::uint32_t looks, std::span<const std::uint8_t> haystack, std::size_t at) const {
  const util::LookMatcher& matcher = nfa_.look_matcher();
  for (std::uint32_t rest = looks; rest != 0; rest &= rest - 1) {
    // rest & (~rest + 1) isolates the lowest set bit, which is the value of one assertion kind:
    // 0b110 gives 0b010, then 0b100. All must hold, and an empty set holds trivially.
    if (!matcher.holds(static_cast<Look>(rest & (~rest + 1)), haystack, at)) return false;
  }
  return true;
}

// Inlined into the search loop: a call there would spill the loop's
// registers on every byte of a match state.
[[gnu::always_inline]] inline bool DFA::try_match(const Cache& cache, const SearchInput& input, StateID state,
                                                std::size_t at, std::span<Slot> slots, Attempts& attempts) const {
  // The caller must have checked that the state is a match state. If an assertion fails below, the
  // attempt returns before any slot or earlier result is changed.
  const PatternEpsilons word{table_[(state.as_usize() << stride2_) + alphabet_len_]};
  const Epsilons eps = word.epsilons();
  if (eps.looks() != 0 && !looks_hold(eps.looks(), input.haystack(), at)) return false;
  // A match state always carries its pattern.
  const PatternID pid = PatternID::new_unchecked(word.bits >> PatternEpsilons::kPatternShift);
  // Only the reported pattern's whole-match slots are set: an earlier
  // attempt of another pattern (match kind All) leaves nothing behind.
  if (attempts.found && *attempts.found != pid) {
    const std::size_t earlier = 2 * attempts.found->as_usize();
    if (earlier < slots.size()) slots[earlier] = 0;
    if (earlier + 1 < slots.size()) slots[earlier + 1] = 0;
  }
  const std::size_t start_slot = 2 * pid.as_usize();
  // Each bound is checked by itself because callers may pass fewer slots than the pattern needs.
  // Pattern 2 uses slots 4 and 5.
  if (start_slot < slots.size()) slots[start_slot] = util::slot_of(input.start());
  if (start_slot + 1 < slots.size()) slots[start_slot + 1] = util::slot_of(at);
  if (slots.size() > first_explicit_slot_) {
    // The caller's explicit slots become the cache's, then the slots this
    // match state sets on its way to the match.
    Slot* const out = slots.data() + first_explicit_slot_;
    const Slot* const held = cache.explicit_slots_.data();
    // Copies just the slots that may differ between the cache and the caller since the last
    // attempt, instead of all of them on each match state passed.
    for (std::uint32_t rest = attempts.stale; rest != 0; rest &= rest - 1) {
      const int i = std::countr_zero(rest);
      out[i] = held[i];
    }
    const std::uint32_t written = eps.slots() & attempts.used;
    // Slots on the path to Match go to the caller's span and not to the cache: if the search
    // continues, it leaves this state by another path that may not set them.
    for (std::uint32_t rest = written; rest != 0; rest &= rest - 1) out[std::countr_zero(rest)] = util::slot_of(at);
    // These slots now differ from the cache, so the next successful attempt must first restore
    // them from it.
    attempts.stale = written;
  }
  attempts.found = pid;
  return true;
}

platform::Result<std::optional<PatternID>, util::MatchError> DFA::find_slots(Cache& cache, const SearchInput& input,
                                                                             std::span<Slot> slots) const {
  using R = platform::Result<std::optional<PatternID>, util::MatchError>;
  if (input.is_exhausted()) return R(std::optional<PatternID>());

  // Slots: explicit ones collect in the cache until a match is recorded.
  const std::size_t caller_explicit = slots.size() > first_explicit_slot_ ? slots.size() - first_explicit_slot_ : 0;
  // Captures are tracked only as far as the caller, the cache and the 32 slot bits all allow. A
  // caller with room for just the whole-match slots gets 0 and pays for no capture copying.
  const std::size_t used = std::min({kMaxExplicitSlots, caller_explicit, cache.explicit_slots_.size()});
  cache.explicit_slot_len_ = used;
  std::fill_n(cache.explicit_slots_.begin(), used, 0);
  std::fill(slots.begin(), slots.end(), 0);

  StateID state;
  const util::AnchoredMode mode = input.anchored();
  switch (mode.kind()) {
    case util::AnchoredMode::Kind::Yes:
      state = starts_[0];
      break;
    case util::AnchoredMode::Kind::Pattern: {
      if (!config_.get_starts_for_each_pattern()) return platform::make_err(util::MatchError::unsupported_anchored(mode));
      const std::size_t p = mode.pattern_id()->as_usize();
      // An unknown pattern starts in the dead state, so the search ends without a match instead of
      // reading past starts_.
      state = p < pattern_len() ? starts_[1 + p] : StateID();
      break;
    }
    case util::AnchoredMode::Kind::No:
      if (!nfa_.is_always_start_anchored()) return platform::make_err(util::MatchError::unsupported_anchored(mode));
      state = starts_[0];
      break;
  }

  const std::span<const std::uint8_t> haystack = input.haystack();
  const std::uint64_t* table = table_.data();
  const std::size_t stride2 = stride2_;
  const std::uint32_t min_match = min_match_id_;
  // A match attempt ends the search at once under `earliest`, and under
  // leftmost-first when the byte's transition is less preferred than it.
  const bool stop_on_match = input.earliest();
  const bool leftmost_first = config_.get_match_kind() == util::MatchKind::LeftmostFirst;
  // Slot writes beyond the slots in use are dropped.
  Attempts attempts;
  // The shift is done in 64 bits because used may be 32, which would be undefined on a 32-bit
  // value. It then yields 0xFFFFFFFF, and used = 0 yields 0.
  attempts.used = static_cast<std::uint32_t>((std::uint64_t{1} << used) - 1);
  const std::uint64_t slot_mask = std::uint64_t{attempts.used} << Epsilons::kSlotShift;
  Slot* const explicit_slots = cache.explicit_slots_.data();
  const std::size_t end = input.end();
  std::size_t at = input.start();
  for (; at < end; ++at) {
    // Read before the match test, since the match-wins bit that decides whether to stop sits on
    // the transition out of the match state.
    const std::uint64_t t = table[(state.as_usize() << stride2) + classes_.get(haystack[at])];
    if (state.as_u32() >= min_match) {
      // try_match comes first in the condition so that the match is recorded even when the search
      // goes on. A later match then overwrites it, and if none follows this one remains the
      // result.
      if (try_match(cache, input, state, at, slots, attempts) &&
          (stop_on_match || (leftmost_first && ((t >> Transition::kMatchWinsBit) & 1)))) {
        break;
      }
    }
    if (state == StateID()) break;
    if ((t & Epsilons::kMask) != 0) {
      const auto looks = static_cast<std::uint32_t>(t & Epsilons::kLookMask);
      // Assertions and slots belong to the position before the byte is consumed, so both use at
      // and not at + 1.
      if (looks != 0 && !looks_hold(looks, haystack, at)) break;
      const auto written = static_cast<std::uint32_t>((t & slot_mask) >> Epsilons::kSlotShift);
      attempts.stale |= written;
      for (std::uint32_t rest = written; rest != 0; rest &= rest - 1) {
        explicit_slots[std::countr_zero(rest)] = util::slot_of(at);
      }
    }
    state = StateID::new_unchecked(t >> Transition::kStateShift);
  }
  // The loop tests a state only when another byte follows, so a match ending at the end of the
  // span, or in an empty span, is tried here. A break leaves at below end, which prevents a second
  // attempt.
  if (at == end && state.as_u32() >= min_match) try_match(cache, input, state, end, slots, attempts);
  const std::optional<PatternID> found = attempts.found;

  if (found && nfa_.is_utf8() && nfa_.has_empty()) {
    // Like every other engine: a match may not end inside an encoded
    // character. Anchored, there is nowhere else to look.
    const std::size_t p = found->as_usize();
    if (2 * p + 1 >= slots.size() || slots[2 * p] == 0 || slots[2 * p + 1] == 0) {
      platform::fatal_internal_error("a one-pass match of a UTF-8 regex that can match empty needs both its slots");
    }
    // Stored slots are one more than the offset, leaving 0 for "unset", so 1 is taken off to get
    // the match end.
    if (!input.is_char_boundary(slots[2 * p + 1] - 1)) return R(std::optional<PatternID>());
  }
  return R(found);
}

void DFA::append_debug(std::string& out) const {
  out += "onepass::DFA(\n";
  const std::size_t len = state_len();
  for (std::size_t s = 0; s < len; ++s) {
    const StateID id = StateID::new_unchecked(s);
    if (s == 0) {
      out += "D ";
    } else if (s >= min_match_id_) {
      out += "* ";
    } else {
      out += "  ";
    }
    const std::string digits = std::to_string(s);
    if (digits.size() < 6) out.append(6 - digits.size(), '0');
    out += digits;
    const PatternEpsilons pe = pattern_epsilons(id);
    if (!pe.is_empty()) {
      out += " (";
      pe.append_debug(out);
      out += ')';
    }
    out += ": ";
    bool first_group = true;
    for (std::size_t c = 0; c < alphabet_len_;) {
      const Transition t = transition(id, c);
      std::size_t last = c;
      while (last + 1 < alphabet_len_ && transition(id, last + 1).bits == t.bits) ++last;
      if (t.state_id() != StateID()) {
        if (!first_group) out += ", ";
        first_group = false;
        // The label is the class number written as a byte, not a haystack byte: with merged
        // classes, the columns have to be read through the byte-class map.
        util::append_escaped_byte(out, static_cast<std::uint8_t>(c));
        if (last != c) {
          out += '-';
          util::append_escaped_byte(out, static_cast<std::uint8_t>(last));
        }
        out += " => ";
        out += std::to_string(t.state_id().as_usize());
        if (t.match_wins()) out += " (MW)";
        if (!t.epsilons().is_empty()) {
          out += " (";
          t.epsilons().append_debug(out);
          out += ')';
        }
      }
      // Jumps past the whole run of equal words, so neighbouring classes with the same transition
      // share one entry and dead runs are skipped at once.
      c = last + 1;
    }
    out += '\n';
  }
  out += '\n';
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    if (i == 0) {
      out += "START(ALL): ";
    } else {
      // Entry 0 is the start for all patterns, so entry i belongs to pattern i - 1.
      out += "START(pattern: " + std::to_string(i - 1) + "): ";
    }
    out += std::to_string(starts_[i].as_usize());
    out += '\n';
  }
  out += "state length: " + std::to_string(len) + "\n";
  out += "pattern length: " + std::to_string(pattern_len()) + "\n";
  out += ")\n";
}

std::string DFA::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::nfa::onepass
