// Test helpers for the search loops: a plainly written Aho-Corasick automaton
// (trie, breadth-first failure links, the leftmost construction rules) that
// provides the automaton operations through simple tables, a scripted
// prefilter, and brute-force oracles for every search the loops answer.
// Meant for clarity, not speed; used only by tests and fuzz targets.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "literal/aho_corasick/automaton/automaton.h"
#include "literal/aho_corasick/automaton/search.h"

namespace zk::literal::aho_corasick {

// Test failures show matches as "p{pattern}@{start}..{end}".
inline void PrintTo(const Match& m, std::ostream* os) {
  *os << "p" << m.pattern << "@" << m.start << ".." << m.end;
}

namespace testing {

// A prefilter whose answer is a function of the span; counts its calls.
class ScriptedPrefilter {
 public:
  using Script = std::function<ScanCandidate(std::string_view, std::uint64_t, std::uint64_t)>;
  explicit ScriptedPrefilter(Script script) : script_(std::move(script)) {}

  ScanCandidate find_in(std::string_view haystack, std::uint64_t start, std::uint64_t end) const {
    ++calls_;
    return script_(haystack, start, end);
  }
  int calls() const { return calls_; }

 private:
  Script script_;
  mutable int calls_ = 0;
};

// A prefilter that reports the first position where some pattern starts
// (a possible start), as a correct but slow start-position scanner would.
inline ScriptedPrefilter::Script first_start_script(std::vector<std::string> patterns) {
  return [patterns](std::string_view haystack, std::uint64_t start, std::uint64_t end) {
    for (std::uint64_t at = start; at < end; ++at) {
      for (const std::string& p : patterns) {
        if (!p.empty() && haystack[at] == p[0]) return ScanCandidate::possible_start(at);
      }
    }
    return ScanCandidate::none();
  };
}

class ReferenceAutomaton {
 public:
  static constexpr StateID kDead = 0;
  static constexpr StateID kFail = 1;

  ReferenceAutomaton(const std::vector<std::string>& patterns, MatchKind kind,
                     StartKind start_kind = StartKind::Both,
                     const ScriptedPrefilter* prefilter = nullptr)
      : kind_(kind), start_kind_(start_kind), prefilter_(prefilter) {
    new_state();  // dead
    new_state();  // fail
    unanchored_ = new_state();
    anchored_ = new_state();
    for (auto& t : states_[kDead].next) t = kDead;
    for (PatternID id = 0; id < patterns.size(); ++id) add_pattern(id, patterns[id]);
    finish();
  }

  Result<StateID> start_state(Anchored anchored) const {
    if (anchored == Anchored::Yes) {
      if (start_kind_ == StartKind::Unanchored) return platform::make_err(MatchError::invalid_input_anchored());
      return anchored_;
    }
    if (start_kind_ == StartKind::Anchored) return platform::make_err(MatchError::invalid_input_unanchored());
    return unanchored_;
  }
  StateID next_state(Anchored anchored, StateID id, std::uint8_t byte) const {
    while (true) {
      const StateID t = states_[id].next[byte];
      if (t != kFail) return t;
      if (anchored == Anchored::Yes) return kDead;
      id = states_[id].fail;
    }
  }
  bool is_special(StateID id) const {
    return is_dead(id) || is_match(id) || (prefilter_ != nullptr && is_start(id));
  }
  bool is_dead(StateID id) const { return id == kDead; }
  bool is_match(StateID id) const { return !states_[id].matches.empty(); }
  bool is_start(StateID id) const { return id == unanchored_ || id == anchored_; }
  MatchKind match_kind() const { return kind_; }
  std::uint64_t match_len(StateID id) const { return states_[id].matches.size(); }
  PatternID match_pattern(StateID id, std::uint64_t index) const {
    if (index >= states_[id].matches.size()) {
      fatal_internal_error("match index outside the state's match list");
    }
    return states_[id].matches[index];
  }
  std::uint64_t patterns_len() const { return lens_.size(); }
  std::uint64_t pattern_len(PatternID id) const {
    if (id >= lens_.size()) fatal_internal_error("pattern ID outside the automaton");
    return lens_[id];
  }
  const ScriptedPrefilter* prefilter() const { return prefilter_; }

  FindResult find(const Input& input) const { return find_fwd(*this, input); }
  std::optional<MatchError> find_overlapping(const Input& input, AcOverlapState& st) const {
    return find_overlapping_fwd(*this, input, st);
  }

 private:
  struct State {
    std::array<StateID, 256> next;
    StateID fail = kDead;
    std::vector<PatternID> matches;
  };

  StateID new_state() {
    State s;
    s.next.fill(kFail);
    s.fail = unanchored_;
    states_.push_back(std::move(s));
    return static_cast<StateID>(states_.size() - 1);
  }

  void add_pattern(PatternID id, const std::string& pattern) {
    lens_.push_back(pattern.size());
    StateID at = unanchored_;
    for (char c : pattern) {
      // Under leftmost-first a pattern extending an earlier match never wins.
      if (kind_ == MatchKind::LeftmostFirst && is_match(at)) return;
      const auto b = static_cast<std::uint8_t>(c);
      if (states_[at].next[b] == kFail) {
        const StateID fresh = new_state();
        states_[at].next[b] = fresh;
      }
      at = states_[at].next[b];
    }
    states_[at].matches.push_back(id);
  }

  // Appends the patterns of `from`'s list that `to`'s list lacks: a failure
  // target may already hold the empty pattern copied from the start state.
  void append_matches(StateID to, StateID from) {
    const std::vector<PatternID> copy = states_[from].matches;
    std::vector<PatternID>& list = states_[to].matches;
    for (PatternID id : copy) {
      if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
    }
  }

  void finish() {
    const bool leftmost = kind_ != MatchKind::Standard;
    State& anchored = states_[anchored_];
    anchored.next = states_[unanchored_].next;
    anchored.matches = states_[unanchored_].matches;
    anchored.fail = kDead;
    for (auto& t : states_[unanchored_].next) {
      if (t == kFail) t = unanchored_;
    }
    std::deque<StateID> queue;
    std::vector<bool> seen(states_.size(), false);
    for (StateID t : states_[unanchored_].next) {
      if (t == unanchored_ || seen[t]) continue;
      seen[t] = true;
      if (leftmost && is_match(t)) states_[t].fail = kDead;
      queue.push_back(t);
    }
    while (!queue.empty()) {
      const StateID s = queue.front();
      queue.pop_front();
      for (int b = 0; b < 256; ++b) {
        const StateID t = states_[s].next[b];
        if (t == kFail) continue;
        queue.push_back(t);
        if (leftmost && is_match(t)) {
          states_[t].fail = kDead;
          continue;
        }
        StateID f = states_[s].fail;
        while (states_[f].next[b] == kFail) f = states_[f].fail;
        const StateID target = states_[f].next[b];
        states_[t].fail = target;
        append_matches(t, target);
      }
      if (!leftmost) append_matches(s, unanchored_);
    }
    if (leftmost && is_match(unanchored_)) {
      for (auto& t : states_[unanchored_].next) {
        if (t == unanchored_) t = kDead;
      }
    }
  }

  MatchKind kind_;
  StartKind start_kind_;
  const ScriptedPrefilter* prefilter_;
  std::vector<State> states_;
  std::vector<std::uint64_t> lens_;
  StateID unanchored_ = kDead;
  StateID anchored_ = kDead;
};

// The reference automaton behind the automaton interface, for tests of code
// that holds any automaton. It reports no prefilter through the interface.
class ReferenceAcAutomaton final : public AcAutomaton {
 public:
  explicit ReferenceAcAutomaton(ReferenceAutomaton aut) : aut_(std::move(aut)) {}

  Result<StateID> start_state(Anchored anchored) const override {
    return aut_.start_state(anchored);
  }
  StateID next_state(Anchored anchored, StateID id, std::uint8_t byte) const override {
    return aut_.next_state(anchored, id, byte);
  }
  bool is_special(StateID id) const override { return aut_.is_special(id); }
  bool is_dead(StateID id) const override { return aut_.is_dead(id); }
  bool is_match(StateID id) const override { return aut_.is_match(id); }
  bool is_start(StateID id) const override { return aut_.is_start(id); }
  MatchKind match_kind() const override { return aut_.match_kind(); }
  std::uint64_t match_len(StateID id) const override { return aut_.match_len(id); }
  PatternID match_pattern(StateID id, std::uint64_t index) const override {
    return aut_.match_pattern(id, index);
  }
  std::uint64_t patterns_len() const override { return aut_.patterns_len(); }
  std::uint64_t pattern_len(PatternID id) const override { return aut_.pattern_len(id); }
  std::uint64_t min_pattern_len() const override { return 0; }
  std::uint64_t max_pattern_len() const override { return 0; }
  std::uint64_t memory_usage() const override { return 0; }
  const Prefilter* prefilter() const override { return nullptr; }
  FindResult find(const Input& input) const override { return aut_.find(input); }
  std::optional<MatchError> find_overlapping(const Input& input,
                                             AcOverlapState& st) const override {
    return aut_.find_overlapping(input, st);
  }
  void append_debug(std::string& out) const override { out += "reference"; }

 private:
  ReferenceAutomaton aut_;
};

// ---- Brute-force oracles over input.span(), all in absolute offsets. ----

inline bool matches_at(std::string_view haystack, std::uint64_t at, std::uint64_t end,
                       const std::string& pattern) {
  return pattern.size() <= end - at && haystack.substr(at, pattern.size()) == pattern;
}

// Every match inside the span (starting at the span start when anchored),
// ordered by end, then longest first, then pattern ID.
inline std::vector<Match> brute_overlapping(const std::vector<std::string>& patterns,
                                            const Input& input) {
  std::vector<Match> out;
  if (input.is_done()) return out;
  const std::uint64_t last_start =
      input.get_anchored() == Anchored::Yes ? input.start() : input.end();
  for (std::uint64_t at = input.start(); at <= last_start; ++at) {
    for (PatternID id = 0; id < patterns.size(); ++id) {
      if (matches_at(input.haystack(), at, input.end(), patterns[id])) {
        out.push_back(Match{id, at, at + patterns[id].size()});
      }
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Match& a, const Match& b) {
    if (a.end != b.end) return a.end < b.end;
    if (a.start != b.start) return a.start < b.start;
    return a.pattern < b.pattern;
  });
  return out;
}

// The match a leftmost search reports: Standard gives the first by end
// (longest, then lowest ID, for one end); the leftmost kinds the leftmost
// start, then the lowest ID (first) or the longest (longest).
inline std::optional<Match> brute_find(const std::vector<std::string>& patterns,
                                       MatchKind kind, const Input& input) {
  const std::vector<Match> all = brute_overlapping(patterns, input);
  if (all.empty()) return std::nullopt;
  if (kind == MatchKind::Standard) return all.front();
  std::optional<Match> best;
  for (const Match& m : all) {
    if (!best || m.start < best->start) {
      best = m;
      continue;
    }
    if (m.start != best->start) continue;
    const bool better = kind == MatchKind::LeftmostFirst
                            ? m.pattern < best->pattern
                            : (m.len() > best->len() ||
                               (m.len() == best->len() && m.pattern < best->pattern));
    if (better) best = m;
  }
  return best;
}

// A random search case over a small alphabet, so that matches overlap
// often: up to `max_patterns` patterns of 0 to `max_pattern_len` letters
// from the first `pattern_letters` of "abc...", a haystack of fewer than
// `max_haystack` letters from one letter more, and a span inside it
// (sometimes one past its end, a search already done).
struct RandomCase {
  std::vector<std::string> patterns;
  std::string haystack;
  std::uint64_t start = 0;
  std::uint64_t end = 0;

  bool has_empty_pattern() const {
    return std::any_of(patterns.begin(), patterns.end(),
                       [](const std::string& p) { return p.empty(); });
  }
  std::string describe() const {
    std::string out = "patterns";
    for (const std::string& p : patterns) out += " '" + p + "'";
    return out + " haystack '" + haystack + "' span " + std::to_string(start) + ".." +
           std::to_string(end);
  }
};

inline RandomCase random_case(std::mt19937& rng, std::size_t max_patterns,
                              std::size_t max_haystack, std::size_t max_pattern_len = 4,
                              unsigned pattern_letters = 3) {
  RandomCase c;
  c.patterns.resize(1 + rng() % max_patterns);
  for (std::string& p : c.patterns) {
    const std::size_t len = rng() % 6 == 0 ? 0 : 1 + rng() % max_pattern_len;
    for (std::size_t i = 0; i < len; ++i) {
      p += static_cast<char>('a' + rng() % pattern_letters);
    }
  }
  const std::size_t len = rng() % max_haystack;
  for (std::size_t i = 0; i < len; ++i) {
    c.haystack += static_cast<char>('a' + rng() % (pattern_letters + 1));
  }
  c.end = rng() % (c.haystack.size() + 1);
  c.start = rng() % (c.end + 2);
  return c;
}

inline std::string show(const std::optional<Match>& m) {
  if (!m) return "none";
  return "p" + std::to_string(m->pattern) + "@" + std::to_string(m->start) + ".." +
         std::to_string(m->end);
}

inline std::string show(const std::vector<Match>& ms) {
  std::string out;
  for (const Match& m : ms) out += show(m) + " ";
  return out;
}

// Drains an overlapping search through any automaton with find_overlapping.
template <class Aut>
std::vector<Match> drain_overlapping(const Aut& aut, const Input& input) {
  std::vector<Match> out;
  AcOverlapState st;
  while (true) {
    const std::optional<MatchError> error = aut.find_overlapping(input, st);
    if (error || !st.found) break;
    out.push_back(*st.found);
  }
  return out;
}

}  // namespace testing
}  // namespace zk::literal::aho_corasick
