// Pieces shared by the debug dumps of the three Aho-Corasick automata: the
// escaped-byte notation, zero-padded state IDs, state markers and the
// merging of consecutive transitions with one target into a run.
#pragma once

#include <cstdint>
#include <string>

#include "literal/aho_corasick/automaton/automaton.h"

namespace zk::literal::aho_corasick::dump {

// The ID zero-padded to six digits.
void padded_id(std::string& out, std::uint64_t id);
// "D ", "*>", "* ", " >" or two spaces.
void marker(std::string& out, bool dead, bool match, bool start);

// Collects (byte or class, target) pairs in order and writes runs of equal
// targets as "{first}-{last} => {target}" items separated by ", ".
class RunWriter {
 public:
  // Runs whose target is `skip_target` are left out (pass a value no state
  // has to keep them all).
  RunWriter(std::string& out, std::uint64_t skip_target) : out_(out), skip_(skip_target) {}
  void add(std::uint8_t key, StateID target);
  // Writes the last run.
  void finish();

 private:
  void flush();

  std::string& out_;
  std::uint64_t skip_;
  bool open_ = false;
  bool written_ = false;
  std::uint8_t first_ = 0;
  std::uint8_t last_ = 0;
  StateID target_ = 0;
};

// The trailing "match kind:" to "longest pattern length:" lines common to
// all dumps.
void summary_head(std::string& out, MatchKind kind, bool prefilter, std::uint64_t states,
                  std::uint64_t patterns, std::uint64_t min_len, std::uint64_t max_len);

}  // namespace zk::literal::aho_corasick::dump
