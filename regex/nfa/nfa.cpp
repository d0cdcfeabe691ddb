// The NFA's queries that do more than read a field: state texts, memory
// accounting and the dump.

#include "regex/nfa/nfa.h"

#include <cstdio>

#include "platform/fatal.h"
#include "regex/util/escape.h"

namespace zk::regex::nfa::thompson {

namespace {

void append_number(std::string& out, std::uint64_t value) { out += std::to_string(value); }

// `value` in decimal, zero-padded to six digits.
void append_padded(std::string& out, std::uint64_t value) {
  // The largest 64-bit value has 20 digits, so with its terminator it takes 21 of the 24 bytes.
  // The width is a minimum, not a cut: 7 becomes "000007", while 1234567 keeps all seven digits.
  char buf[24];
  std::snprintf(buf, sizeof buf, "%06llu", static_cast<unsigned long long>(value));
  out += buf;
}

// `a + b`, stopping on overflow.
std::size_t checked_add(std::size_t a, std::size_t b) {
  std::size_t sum;
  // Unsigned addition would wrap without notice and give a small total for a huge automaton, so
  // the builtin's overflow flag is checked and treated as fatal.
  if (__builtin_add_overflow(a, b, &sum)) platform::fatal_internal_error("NFA memory usage overflows");
  return sum;
}

}  // namespace

void Transition::append_debug(std::string& out) const {
  util::append_escaped_byte(out, start);
  if (end != start) {
    out += '-';
    util::append_escaped_byte(out, end);
  }
  out += " => ";
  append_number(out, next.as_u64());
}

std::string Transition::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

// Fail and Match give false although they consume no byte either: a state counts as epsilon here
// when it leads on to another state without reading input.
bool State::is_epsilon() const {
  switch (kind()) {
    case StateKind::Look:
    case StateKind::Union:
    case StateKind::BinaryUnion:
    case StateKind::Capture:
      return true;
    default:
      return false;
  }
}

// Counts entries at fixed rates, by length and not by vector capacity, so the figure does not
// depend on how the vectors grew. A Sparse state of three transitions counts 24 bytes, and a Union
// of three alternates counts 12.
std::size_t State::memory_usage() const {
  if (const auto* sparse = get<Sparse>()) return sparse->transitions.size() * 8;
  if (kind() == StateKind::Dense) return 256 * 4;
  if (const auto* alternatives = get<Union>()) return alternatives->alternates.size() * 4;
  return 0;
}

void State::append_debug(std::string& out) const {
  switch (kind()) {
    case StateKind::ByteRange:
      get<ByteRange>()->trans.append_debug(out);
      return;
    case StateKind::Sparse: {
      out += "sparse(";
      bool first = true;
      for (const Transition& t : get<Sparse>()->transitions) {
        if (!first) out += ", ";
        first = false;
        t.append_debug(out);
      }
      out += ')';
      return;
    }
    case StateKind::Dense: {
      out += "dense(";
      const auto& next = get<Dense>()->next;
      bool first = true;
      // The bound of 256 keeps the cast to a byte below exact even if the table were longer, and a
      // shorter table is read only to its end.
      for (std::size_t b = 0; b < next.size() && b < 256; ++b) {
        if (next[b].as_u32() == 0) continue;
        if (!first) out += ", ";
        first = false;
        util::append_escaped_byte(out, static_cast<std::uint8_t>(b));
        out += " => ";
        append_number(out, next[b].as_u64());
      }
      out += ')';
      return;
    }
    case StateKind::Look: {
      const auto* look = get<Look>();
      out += syntax::hir::look_name(look->look);
      out += " => ";
      append_number(out, look->next.as_u64());
      return;
    }
    case StateKind::Union: {
      out += "union(";
      bool first = true;
      // Alternates are printed in stored order, which is their priority order, so the dump shows
      // which branch is preferred.
      for (StateID alt : get<Union>()->alternates) {
        if (!first) out += ", ";
        first = false;
        append_number(out, alt.as_u64());
      }
      out += ')';
      return;
    }
    case StateKind::BinaryUnion: {
      const auto* binary = get<BinaryUnion>();
      out += "binary-union(";
      append_number(out, binary->alt1.as_u64());
      out += ", ";
      append_number(out, binary->alt2.as_u64());
      out += ')';
      return;
    }
    case StateKind::Capture: {
      const auto* capture = get<Capture>();
      out += "capture(pid=";
      append_number(out, capture->pattern.as_u64());
      out += ", group=";
      append_number(out, capture->group.as_u64());
      out += ", slot=";
      append_number(out, capture->slot.as_u64());
      out += ") => ";
      append_number(out, capture->next.as_u64());
      return;
    }
    case StateKind::Fail:
      out += "FAIL";
      return;
    case StateKind::Match:
      out += "MATCH(";
      append_number(out, get<Match>()->pattern.as_u64());
      out += ')';
      return;
  }
}

std::string State::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

std::size_t NFA::memory_usage() const {
  // The rates are accounting constants, not sizes taken from the types. Ten states and one pattern
  // give 384 + 240 + 4 = 628 bytes, before the group info and the extra bytes of the states are
  // added.
  std::size_t total = 384;
  total = checked_add(total, inner_->states.size() * 24);
  total = checked_add(total, inner_->pattern_starts.size() * 4);
  total = checked_add(total, inner_->group_info.memory_usage());
  total = checked_add(total, inner_->memory_extra);
  return total;
}

void NFA::append_debug(std::string& out) const {
  out += "thompson::NFA(\n";
  for (std::size_t i = 0; i < inner_->states.size(); ++i) {
    const StateID id = StateID::new_unchecked(i);
    // The anchored start is tested first, so when both starts are the same state its line shows
    // '^' and no line shows '>'.
    out += id == inner_->anchored_start ? '^' : id == inner_->unanchored_start ? '>' : ' ';
    append_padded(out, i);
    out += ": ";
    inner_->states[i].append_debug(out);
    out += '\n';
  }
  if (inner_->pattern_starts.size() > 1) {
    out += '\n';
    for (std::size_t p = 0; p < inner_->pattern_starts.size(); ++p) {
      out += "START(";
      append_padded(out, p);
      out += "): ";
      append_number(out, inner_->pattern_starts[p].as_u64());
      out += '\n';
    }
  }
  // The leading newline leaves a blank line after the last state line or START line. The first
  // blank line therefore ends the state list, which is what states_of in the trie tests searches
  // for.
  out += "\ntransition equivalence classes: ";
  inner_->byte_classes.append_debug(out);
  out += "\n)\n";
}

std::string NFA::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::nfa::thompson
