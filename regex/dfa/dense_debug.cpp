// The dense DFA's debug dump: one line per state with its transitions
// grouped by runs of classes with the same target, the start table by
// group, the match states' patterns when there are several, then the
// lengths and flags.
#include <cstdio>

#include "regex/dfa/dense.h"
#include "regex/util/escape.h"

namespace zk::regex::dfa::dense {

using util::StateID;

namespace {

// Renders a built DFA as text by reading its tables in place. The state dump walks indices and
// turns each into an identifier, while the start and match tables already hold or derive
// identifiers, so all of them pass through one number format and can be matched up by eye. Text is
// only appended, so a caller can embed the dump in a larger one.
void append_padded(std::string& out, std::size_t number) {
  char buffer[32];
  // Six digits is a minimum width: 42 gives "000042", and a longer number is printed whole.
  std::snprintf(buffer, sizeof(buffer), "%06zu", number);
  out += buffer;
}

}  // namespace

void DFA::append_debug(std::string& out, bool alternate) const {
  // Raw identifiers of neighbouring states lie 1 << stride2_ apart; the default form prints plain
  // indices instead.
  const auto number = [&](StateID id) { return alternate ? id.as_usize() : to_index(id); };
  const auto append_class = [&](std::size_t c) {
    // Tested before the cast: with every byte its own class this class is 256, which would narrow
    // to 0.
    if (c == eoi_class()) {
      out += "EOI";
    } else {
      util::append_escaped_byte(out, static_cast<std::uint8_t>(c));
    }
  };
  out += "dense::DFA(\n";
  for (std::size_t index = 0; index < state_len(); ++index) {
    const StateID id = to_id(index);
    if (is_dead_state(id)) {
      out += "D ";
    } else if (is_quit_state(id)) {
      out += "Q ";
    } else if (is_start_state(id)) {
      // Start and match states can also be accelerated, so the plain accelerated case is tested
      // after them.
      out += is_accel_state(id) ? "A>" : " >";
    } else if (is_match_state(id)) {
      out += is_accel_state(id) ? "A*" : " *";
    } else if (is_accel_state(id)) {
      out += "A ";
    } else {
      out += "  ";
    }
    append_padded(out, number(id));
    out += ": ";
    const WordSpan<StateID> transitions = row(id);
    bool first_group = true;
    std::size_t c = 0;
    while (c < transitions.size()) {
      std::size_t last = c;
      // The end-of-input class never joins a group.
      while (last + 1 < eoi_class() && c < eoi_class() && transitions[last + 1] == transitions[c]) ++last;
      const StateID target = transitions[c];
      // Runs to identifier 0 are left out. Targets 5, 5, 0, 7 for classes 0 to 3 print two groups,
      // 0-1 and 3.
      if (target != StateID::zero()) {
        if (!first_group) out += ", ";
        first_group = false;
        append_class(c);
        if (last != c) {
          out += '-';
          append_class(last);
        }
        out += " => ";
        out += std::to_string(number(target));
      }
      c = last + 1;
    }
    out += '\n';
  }
  out += '\n';
  for (std::size_t i = 0; i < starts_.size(); ++i) {
    if (i % 6 == 0) {
      if (i == 0) {
        out += "START-GROUP(unanchored)\n";
      } else if (i == 6) {
        out += "START-GROUP(anchored)\n";
      } else {
        out += "START_GROUP(pattern: ";
        // Six entries per group, after two fixed groups: i = 18 begins pattern 1.
        util::PatternID::new_unchecked((i - 12) / 6).append_debug(out);
        out += ")\n";
      }
    }
    out += "  ";
    out += start_kind_name(static_cast<StartKind>(i % 6));
    out += " => ";
    append_padded(out, number(starts_[i]));
    out += '\n';
  }
  if (pattern_len_ > 1) {
    out += '\n';
    // Entry k is an offset and length pair into pattern_ids_: k = 2 reads slices_[4] and
    // slices_[5].
    for (std::size_t k = 0; 2 * k < slices_.size(); ++k) {
      const StateID id = StateID::new_unchecked(special_.min_match.as_usize() + (k << stride2_));
      out += "MATCH(";
      append_padded(out, number(id));
      out += "): ";
      for (std::size_t j = 0; j < slices_[2 * k + 1]; ++j) {
        if (j > 0) out += ", ";
        pattern_ids_[slices_[2 * k] + j].append_debug(out);
      }
      out += '\n';
    }
  }
  out += "state length: " + std::to_string(state_len()) + "\n";
  out += "pattern length: " + std::to_string(pattern_len_) + "\n";
  out += "flags: ";
  flags_.append_debug(out);
  out += "\n)\n";
}

std::string DFA::debug(bool alternate) const {
  std::string out;
  append_debug(out, alternate);
  return out;
}

}  // namespace zk::regex::dfa::dense
