// The shared pieces of the automata's debug dumps: state IDs padded to six
// digits, the dead/match/start markers, runs of consecutive bytes with one
// target (bytes escaped as every debug form escapes them), and the summary
// lines under the states.
#include "literal/aho_corasick/nfa/dump.h"

#include "platform/debug_text.h"

namespace zk::literal::aho_corasick::dump {

void padded_id(std::string& out, std::uint64_t id) {
  const std::string digits = std::to_string(id);
  if (digits.size() < 6) out.append(6 - digits.size(), '0');
  out += digits;
}

void marker(std::string& out, bool dead, bool match, bool start) {
  if (dead) {
    out += "D ";
  } else if (match) {
    out += start ? "*>" : "* ";
  } else {
    out += start ? " >" : "  ";
  }
}

void RunWriter::add(std::uint8_t key, StateID target) {
  if (open_ && target == target_ && key == static_cast<std::uint8_t>(last_ + 1)) {
    last_ = key;
    return;
  }
  flush();
  open_ = true;
  first_ = last_ = key;
  target_ = target;
}

void RunWriter::finish() {
  flush();
  open_ = false;
}

void RunWriter::flush() {
  if (!open_ || target_ == skip_) return;
  if (written_) out_ += ", ";
  written_ = true;
  platform::append_escaped_byte(out_, first_);
  if (last_ != first_) {
    out_ += '-';
    platform::append_escaped_byte(out_, last_);
  }
  out_ += " => " + std::to_string(target_);
}

void summary_head(std::string& out, MatchKind kind, bool prefilter, std::uint64_t states,
                  std::uint64_t patterns, std::uint64_t min_len, std::uint64_t max_len) {
  out += "match kind: ";
  out += match_kind_name(kind);
  out += "\nprefilter: ";
  out += prefilter ? "true" : "false";
  out += "\nstate length: " + std::to_string(states);
  out += "\npattern length: " + std::to_string(patterns);
  out += "\nshortest pattern length: " + std::to_string(min_len);
  out += "\nlongest pattern length: " + std::to_string(max_len) + "\n";
}

}  // namespace zk::literal::aho_corasick::dump
