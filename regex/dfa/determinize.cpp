// Epsilon closure and the start and next state keys of determinisation.
#include "regex/dfa/determinize.h"

#include <algorithm>
#include <iterator>

#include "platform/fatal.h"

namespace zk::regex::dfa {
namespace {

using nfa::thompson::NFA;
using nfa::thompson::State;
using nfa::thompson::StateKind;
using syntax::hir::Look;

// Both hold whenever the byte before the position is not a word byte, including when there is
// none. They depend on nothing that follows, so they can be settled as soon as a state is entered.
constexpr LookSet kHalfStarts = LookSet().insert(Look::WordStartHalfAscii).insert(Look::WordStartHalfUnicode);

// End of input carries no byte and so counts as a non-word unit, which lets a word boundary hold
// at the end of the text.
bool unit_is_word_byte(util::InputUnit unit) {
  const std::optional<std::uint8_t> byte = unit.as_u8();
  return byte && is_word_byte(*byte);
}

}  // namespace

// Adds to set, in priority order, what is reachable from start without consuming input, passing
// only the assertions in look_have. The set is not cleared, so several calls can build one set,
// with earlier calls ranking higher. The stack is scratch space that must come in empty and is
// empty again on return.
void epsilon_closure(const NFA& nfa, StateID start, LookSet look_have, std::vector<StateID>& stack,
                     util::SparseSet& set) {
  if (!stack.empty()) platform::fatal_internal_error("epsilon closure stack is not empty at its start");
  if (!nfa.state(start).is_epsilon()) {
    set.insert(start);
    return;
  }
  stack.push_back(start);
  while (!stack.empty()) {
    StateID id = stack.back();
    stack.pop_back();
    // Follow single successors without the stack; a split pushes all but its
    // first alternative, last first, so they pop in priority order.
    for (;;) {
      // A state already present ends the walk. This stops epsilon loops and keeps the state at its
      // earlier, higher-priority place.
      if (!set.insert(id)) break;
      const State& state = nfa.state(id);
      if (const auto* look = state.get<State::Look>()) {
        // The assertion state itself is already in the set. It stays there as a waiting point,
        // from which next_state_key can go on once the next unit settles the assertion.
        if (!look_have.contains(look->look)) break;
        id = look->next;
      } else if (const auto* split = state.get<State::Union>()) {
        // Without alternatives this is a dead end, and size() - 1 below would wrap.
        if (split->alternates.empty()) break;
        for (std::size_t i = split->alternates.size() - 1; i >= 1; --i) stack.push_back(split->alternates[i]);
        id = split->alternates[0];
      } else if (const auto* binary = state.get<State::BinaryUnion>()) {
        stack.push_back(binary->alt2);
        id = binary->alt1;
      } else if (const auto* capture = state.get<State::Capture>()) {
        id = capture->next;
      } else {
        break;
      }
    }
  }
}

// Turns a closure into the ID part of the key, keeping its order because order is priority.
// Captures are left out, since they don't affect what matches and would only make equal states
// look different.
void add_nfa_states(const NFA& nfa, const util::SparseSet& set, DeterminizedStateBuilder& builder) {
  LookSet need = builder.look_need();
  for (StateID id : set) {
    const State& state = nfa.state(id);
    switch (state.kind()) {
      case StateKind::Capture:
        break;
      case StateKind::Look:
        builder.add_nfa_state_id(id);
        need = need.insert(state.get<State::Look>()->look);
        break;
      default:
        builder.add_nfa_state_id(id);
        break;
    }
  }
  builder.set_look_need(need);
  // With no assertion waiting, the satisfied ones can't matter any more. Clearing them lets states
  // that differ only there share one key.
  if (need.is_empty()) builder.set_look_have(LookSet());
}

// Records what the byte before the search start settles. Each fact is stored only if the NFA uses
// that sort of assertion, or start kinds that behave alike would get different keys.
void set_lookbehind_from_start(const NFA& nfa, StartKind kind, DeterminizedStateBuilder& builder) {
  const LookSet any = nfa.look_set_any();
  const bool reverse = nfa.is_reverse();
  const std::uint8_t terminator = nfa.look_matcher().line_terminator();
  LookSet have = builder.look_have();
  switch (kind) {
    case StartKind::NonWordByte:
      if (any.contains_word()) have = have.union_(kHalfStarts);
      break;
    case StartKind::WordByte:
      if (any.contains_word()) builder.set_is_from_word();
      break;
    case StartKind::Text:
      if (any.contains_anchor_haystack()) have = have.insert(Look::Start);
      if (any.contains_anchor_line()) have = have.insert(Look::StartLF).insert(Look::StartCRLF);
      if (any.contains_word()) have = have.union_(kHalfStarts);
      break;
    case StartKind::LineLF:
      // Reading backwards, a \n may be the second half of \r\n, so the line start has to wait for
      // the next unit. Forwards, \n always completes the line ending.
      if (reverse) {
        if (any.contains_anchor_crlf()) builder.set_is_half_crlf();
      } else if (any.contains_anchor_line()) {
        have = have.insert(Look::StartCRLF);
      }
      // StartLF only when \n is the line terminator, in either direction.
      if (any.contains_anchor_line() && terminator == '\n') have = have.insert(Look::StartLF);
      if (any.contains_word()) have = have.union_(kHalfStarts);
      break;
    case StartKind::LineCR:
      if (any.contains_anchor_crlf()) {
        // The mirror of the \n case: forwards, a \r may still be followed by \n, so only the half
        // flag is set.
        if (reverse) {
          have = have.insert(Look::StartCRLF);
        } else {
          builder.set_is_half_crlf();
        }
      }
      if (any.contains_anchor_line() && terminator == '\r') have = have.insert(Look::StartLF);
      if (any.contains_word()) have = have.union_(kHalfStarts);
      break;
    case StartKind::CustomLineTerminator:
      if (any.contains_anchor_line()) have = have.insert(Look::StartLF);
      if (any.contains_word()) {
        // The terminator can be any byte, so it may itself be a word byte: with 'a' the from-word
        // flag is set, with NUL the half-starts hold.
        if (is_word_byte(terminator)) {
          builder.set_is_from_word();
        } else {
          have = have.union_(kHalfStarts);
        }
      }
      break;
  }
  builder.set_look_have(have);
}

// The look-behind must be set before the closure, which reads it to decide which assertions to
// pass. No pattern is added even if a Match state is reached, because matches are reported one
// unit later, by next_state_key.
void start_state_key(const NFA& nfa, StateID nfa_start, StartKind kind, util::SparseSets& sets,
                     std::vector<StateID>& stack, DeterminizedStateBuilder& builder) {
  builder.into_matches();
  set_lookbehind_from_start(nfa, kind, builder);
  sets.current.clear();
  epsilon_closure(nfa, nfa_start, builder.look_have(), stack, sets.current);
  builder.close_match_pattern_ids();
  add_nfa_states(nfa, sets.current, builder);
}

// Works in three steps: settle the source's waiting assertions with the unit, follow the unit from
// each NFA state in priority order, then write the key. Matches found in the source go into the
// new state, so they appear one unit late.
void next_state_key(const NFA& nfa, util::MatchKind match_kind, util::SparseSets& sets, std::vector<StateID>& stack,
                    const DeterminizedState& source, util::InputUnit unit, DeterminizedStateBuilder& builder) {
  const bool reverse = nfa.is_reverse();
  const std::uint8_t terminator = nfa.look_matcher().line_terminator();
  const bool word = unit_is_word_byte(unit);
  sets.current.clear();
  sets.next.clear();
  source.nfa_state_ids([&](StateID id) { sets.current.insert(id); });

  // Look-ahead: the unit decides the assertions about the position the
  // source was entered at; re-close only when a new one is waited for.
  const LookSet need = source.look_need();
  if (!need.is_empty()) {
    const LookSet have = source.look_have();
    LookSet look = have;
    // The excluded case in these two lines is the position inside \r\n, which is not a line end.
    // Forwards that is \n after a \r, in reverse \r after a \n.
    if (unit.is_byte('\r') && !(reverse && source.is_half_crlf())) look = look.insert(Look::EndCRLF);
    if (unit.is_byte('\n') && !(!reverse && source.is_half_crlf())) look = look.insert(Look::EndCRLF);
    if (unit.is_eoi()) look = look.insert(Look::End).insert(Look::EndLF).insert(Look::EndCRLF);
    if (unit.is_byte(terminator)) look = look.insert(Look::EndLF);
    // Settles the line start left open by the half flag: the pair was not completed, so the lone
    // \r, or \n in reverse, was a full line ending. End of input counts too.
    if (source.is_half_crlf() && !unit.is_byte(reverse ? '\r' : '\n')) look = look.insert(Look::StartCRLF);
    // The same class on both sides means no boundary, so the negated forms hold. Otherwise the
    // plain ones do.
    if (source.is_from_word() == word) {
      look = look.insert(Look::WordAsciiNegate).insert(Look::WordUnicodeNegate);
    } else {
      look = look.insert(Look::WordAscii).insert(Look::WordUnicode);
    }
    if (!word) look = look.insert(Look::WordEndHalfAscii).insert(Look::WordEndHalfUnicode);
    if (source.is_from_word() && !word) look = look.insert(Look::WordEndAscii).insert(Look::WordEndUnicode);
    if (!source.is_from_word() && word) look = look.insert(Look::WordStartAscii).insert(Look::WordStartUnicode);
    if (!look.subtract(have).intersect(need).is_empty()) {
      // Walking the old set in order keeps priorities. The result is swapped into current, and
      // next is emptied because the transitions below collect into it.
      for (StateID id : sets.current) epsilon_closure(nfa, id, look, stack, sets.next);
      sets.swap();
      sets.next.clear();
    }
  }

  builder.into_matches();
  const LookSet any = nfa.look_set_any();
  // From here on the assertions concern the position after the unit, not the one before it that
  // was settled above.
  LookSet have = builder.look_have();
  if (any.contains_anchor_line() && unit.is_byte(terminator)) have = have.insert(Look::StartLF);
  if (any.contains_anchor_crlf() && unit.is_byte(reverse ? '\r' : '\n')) have = have.insert(Look::StartCRLF);
  if (any.contains_word() && !word) have = have.union_(kHalfStarts);
  builder.set_look_have(have);

  const std::optional<std::uint8_t> byte = unit.as_u8();
  bool dropped_rest = false;
  for (StateID id : sets.current) {
    // A break inside the switch leaves only the switch, so the loop has to be ended here.
    if (dropped_rest) break;
    const State& state = nfa.state(id);
    switch (state.kind()) {
      case StateKind::ByteRange: {
        const auto& trans = state.get<State::ByteRange>()->trans;
        // At end of input there is no byte, so no transition is taken and only Match states have
        // an effect.
        if (byte && trans.matches_byte(*byte)) epsilon_closure(nfa, trans.next, have, stack, sets.next);
        break;
      }
      case StateKind::Sparse:
        if (byte) {
          // The ranges are sorted and disjoint: the last one starting at or
          // below the byte is the only one that can hold it.
          const auto& transitions = state.get<State::Sparse>()->transitions;
          const auto after = std::upper_bound(transitions.begin(), transitions.end(), *byte,
                                              [](std::uint8_t b, const nfa::thompson::Transition& t) { return b < t.start; });
          // With ranges a-c and m-p and the byte 'e', the search stops at m-p. The one before it,
          // a-c, ends below 'e', so nothing is followed.
          if (after != transitions.begin() && *byte <= std::prev(after)->end) {
            epsilon_closure(nfa, std::prev(after)->next, have, stack, sets.next);
          }
        }
        break;
      case StateKind::Dense:
        if (byte) {
          const StateID next = state.get<State::Dense>()->next[*byte];
          // State zero marks a byte without a transition.
          if (next != StateID::zero()) epsilon_closure(nfa, next, have, stack, sets.next);
        }
        break;
      case StateKind::Match:
        builder.add_match_pattern_id(state.get<State::Match>()->pattern);
        // Leftmost-first: lower-priority NFA states lose to this match.
        dropped_rest = match_kind == util::MatchKind::LeftmostFirst;
        break;
      default:
        break;
    }
  }
  // Without NFA states these flags could change nothing later, and setting them would split
  // otherwise equal states.
  if (!sets.next.is_empty()) {
    if (any.contains_word() && word) builder.set_is_from_word();
    if (any.contains_anchor_crlf() && unit.is_byte(reverse ? '\n' : '\r')) builder.set_is_half_crlf();
  }
  // Pattern IDs must be closed before the NFA state IDs are appended, in the same order as in
  // start_state_key.
  builder.close_match_pattern_ids();
  add_nfa_states(nfa, sets.next, builder);
}

}  // namespace zk::regex::dfa
