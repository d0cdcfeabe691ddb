// Minimised dense DFAs held against the same DFAs built without
// minimisation, and against a brute-force check of minimality.
//
// Directed cases show the rules that are easiest to get wrong: match states
// with different pattern lists stay apart, states that only differ in name
// merge, the quit state stays alone at its place, start states that merge
// into the dead state leave the start range.
//
// Over random patterns: every search (forward, earliest, every anchored
// mode, reverse, overlapping) of the minimised DFA must equal the
// unminimised one's; the minimised DFA is never larger; and on small DFAs a
// brute force finds, for every pair of states, whether some string of at
// most the state count in units tells them apart (the table-filling
// recurrence over pairs: pairs told apart by a string of length i + 1 are
// those some unit leads to a pair told apart by a string of length i).
// No two states of a minimised DFA may be left untold, every start entry
// must be equivalent to the unminimised one's, and an unminimised DFA that
// is already minimal must come out unchanged.
//
// The minimiser splits only the blocks a splitter's predecessors touch, in
// the order it meets them. A reference below walks the whole partition list
// for every splitter and unit, as the design states it, searches the
// waiting stack by contents and rewrites the DFA step by step; on random
// tables (states cloned from a few behaviours, some transitions bent) and
// on DFAs of random patterns, both must leave the same DFA, state for
// state, and the reference's partition must be the brute force's classes.
#include "regex/dfa/minimize.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "regex/dfa/dense_search.h"
#include "regex/dfa/testing/dense_support.h"
#include "regex/nfa/testing/engines.h"
#include "regex/nfa/testing/random_patterns.h"

namespace zk::regex::dfa {
namespace {

using dense::DFA;
using util::AnchoredMode;
using util::MatchKind;
using util::PatternID;
using util::SearchInput;
using util::StateID;

std::optional<DFA> build(const nfa::thompson::NFA& nfa, dense::Config config, bool minimize,
                         const std::string& where) {
  return testing::build_limited(nfa, config.set_minimize(minimize), where);
}

DFA must_build(const std::vector<std::string>& patterns, dense::Config config, bool minimize) {
  std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(testing::hirs_of(patterns), false);
  if (!nfa) ADD_FAILURE() << "NFA does not build";
  std::optional<DFA> dfa = build(*nfa, config, minimize, patterns.empty() ? "" : patterns[0]);
  if (!dfa) ADD_FAILURE() << "DFA does not build";
  return std::move(*dfa);
}

std::string show(const dense::FindResult& result) {
  if (!result.ok()) return "error " + result.error().display();
  if (!result.value()) return "none";
  return "p" + std::to_string(result.value()->pattern.as_usize()) + " at " + std::to_string(result.value()->offset);
}

// What a search sees at a state itself: its pattern list, or that it quits.
std::string observation(const DFA& dfa, StateID id) {
  if (dfa.is_quit_state(id)) return "quit";
  if (!dfa.is_match_state(id)) return "";
  std::string out = "match";
  for (std::size_t k = 0; k < dfa.match_len(id); ++k) out += " " + std::to_string(dfa.match_pattern(id, k).as_usize());
  return out;
}

// The states of one or two DFAs over the same alphabet, numbered a's first.
struct Union {
  std::vector<std::string> seen;
  std::vector<std::vector<std::size_t>> next;  // by state, by unit
};

void add_states(Union& u, const DFA& dfa, std::size_t base) {
  for (std::size_t i = 0; i < dfa.state_len(); ++i) {
    const StateID id = StateID::new_unchecked(i << dfa.stride2());
    u.seen.push_back(observation(dfa, id));
    std::vector<std::size_t> row;
    for (StateID to : dfa.row(id)) row.push_back(base + (to.as_usize() >> dfa.stride2()));
    u.next.push_back(std::move(row));
  }
}

// told[p][q]: some string of at most as many units as there are states
// leads p and q to states a search sees differently.
std::vector<std::vector<bool>> told_apart(const Union& u) {
  const std::size_t n = u.seen.size();
  std::vector<std::vector<bool>> told(n, std::vector<bool>(n, false));
  for (std::size_t p = 0; p < n; ++p) {
    for (std::size_t q = 0; q < n; ++q) told[p][q] = u.seen[p] != u.seen[q];
  }
  for (std::size_t length = 0; length < n; ++length) {
    std::vector<std::vector<bool>> longer = told;
    bool changed = false;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = 0; q < n; ++q) {
        if (longer[p][q]) continue;
        for (std::size_t unit = 0; unit < u.next[p].size(); ++unit) {
          if (told[u.next[p][unit]][u.next[q][unit]]) {
            longer[p][q] = true;
            changed = true;
            break;
          }
        }
      }
    }
    told = std::move(longer);
    if (!changed) break;
  }
  return told;
}

bool has_untold_pair(const DFA& dfa) {
  Union u;
  add_states(u, dfa, 0);
  const std::vector<std::vector<bool>> told = told_apart(u);
  for (std::size_t p = 0; p < told.size(); ++p) {
    for (std::size_t q = p + 1; q < told.size(); ++q) {
      if (!told[p][q]) return true;
    }
  }
  return false;
}

std::vector<std::vector<StateID>> rows(const DFA& dfa) {
  std::vector<std::vector<StateID>> out;
  for (std::size_t i = 0; i < dfa.state_len(); ++i) {
    const WordSpan<StateID> row = dfa.row(StateID::new_unchecked(i << dfa.stride2()));
    out.emplace_back(row.begin(), row.end());
  }
  return out;
}

std::size_t match_state_count(const DFA& dfa) { return dfa.slices().size() / 2; }

TEST(Minimize, DifferentPatternListsStayApart) {
  // After "a" and after "b" the states differ only in the pattern their
  // next unit reports; their match states differ only in the list.
  const DFA plain = must_build({"a", "b"}, {}, false);
  const DFA dfa = must_build({"a", "b"}, {}, true);
  EXPECT_EQ(match_state_count(dfa), match_state_count(plain));
  EXPECT_FALSE(has_untold_pair(dfa)) << dfa.debug();
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("xb"))), "p1 at 2");
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("a"))), "p0 at 1");
}

TEST(Minimize, StatesThatOnlyDifferInNameMerge) {
  // The NFA keeps the two branches apart; after "a" or "c" (and after "ab"
  // or "cb") the futures are the same.
  const std::vector<std::string> pattern = {"(?-u)abx|cbx"};
  const DFA plain = must_build(pattern, {}, false);
  const DFA dfa = must_build(pattern, {}, true);
  ASSERT_TRUE(has_untold_pair(plain)) << plain.debug();
  EXPECT_LT(dfa.state_len(), plain.state_len());
  EXPECT_FALSE(has_untold_pair(dfa)) << dfa.debug();
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("zzcbx"))), "p0 at 5");
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("abcbz"))), "none");
}

TEST(Minimize, QuitStateStaysAloneAtItsPlace) {
  // The quit state's row is all dead, as the dead state's is; the two must
  // never merge, and quit keeps its ID.
  dense::Config config;
  util::ByteSet quit;
  quit.add('q');
  config.set_quitset(quit);
  const DFA dfa = must_build({"(?-u)ab"}, config, true);
  EXPECT_EQ(dfa.special().quit_id.as_usize(), dfa.stride());
  EXPECT_TRUE(dfa.is_quit_state(StateID::new_unchecked(dfa.stride())));
  EXPECT_FALSE(has_untold_pair(dfa)) << dfa.debug();
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("xxqab"))), "error quit search after observing byte q at offset 2");
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("xxab"))), "p0 at 4");
}

TEST(Minimize, StartStatesMergedIntoDeadLeaveTheStartRange) {
  dense::Config config;
  config.set_specialize_start_states(true);
  // Only the start at the beginning of the text can match: the others are
  // dead in all but name.
  const DFA plain = must_build({"(?-u)^ab"}, config, false);
  const DFA dfa = must_build({"(?-u)^ab"}, config, true);
  std::size_t dead_starts = 0;
  for (StateID id : dfa.start_table()) dead_starts += id == StateID::zero();
  std::size_t plain_dead = 0;
  for (StateID id : plain.start_table()) plain_dead += id == StateID::zero();
  EXPECT_GT(dead_starts, plain_dead) << plain.debug() << dfa.debug();
  ASSERT_TRUE(dfa.special().starts());
  for (StateID id : dfa.start_table()) {
    if (id != StateID::zero()) {
      EXPECT_TRUE(dfa.is_start_state(id)) << id.debug() << "\n" << dfa.debug();
    }
  }
  EXPECT_EQ(show(dense::find_fwd(dfa, SearchInput("ab"))), "p0 at 2");
  SearchInput later("xab");
  later.set_span({1, 3});
  EXPECT_EQ(show(dense::find_fwd(dfa, later)), "none");

  // No start state can ever lead to a match: all merge into dead.
  const DFA never = must_build({"(?-u)a\\bb"}, config, true);
  EXPECT_EQ(never.state_len(), 2u) << never.debug();
  EXPECT_EQ(never.special().min_start, StateID::zero());
  EXPECT_EQ(never.special().max_start, StateID::zero());
  EXPECT_FALSE(never.special().matches());
  EXPECT_EQ(show(dense::find_fwd(never, SearchInput("ab a b"))), "none");
}

TEST(Minimize, OffByDefaultLeavesTheDFAAsBuilt) {
  const std::vector<std::string> pattern = {"(?-u)abx|cbx", "[0-9]+"};
  std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(testing::hirs_of(pattern), false);
  ASSERT_TRUE(nfa);
  const std::optional<DFA> unset = testing::build_limited(*nfa, {}, "unset");
  const std::optional<DFA> off = build(*nfa, {}, false, "off");
  ASSERT_TRUE(unset && off);
  EXPECT_EQ(off->debug(), unset->debug());
}

// Searches compared, and those with a match: the test must not pass by
// skipping.
struct Counts {
  std::size_t compared = 0;
  std::size_t matched = 0;
  std::size_t checked_small = 0;
  std::size_t already_minimal = 0;
  std::size_t shrunk = 0;
};

// The brute-force checks on DFAs small enough for them.
void check_minimal(const DFA& plain, const DFA& dfa, const std::string& where, Counts& counts) {
  ASSERT_LE(dfa.state_len(), plain.state_len()) << "minimisation grew the DFA" << where;
  if (dfa.state_len() < plain.state_len()) ++counts.shrunk;
  if (plain.state_len() + dfa.state_len() > 80) return;
  ++counts.checked_small;
  Union u;
  add_states(u, dfa, 0);
  add_states(u, plain, dfa.state_len());
  const std::vector<std::vector<bool>> told = told_apart(u);
  for (std::size_t p = 0; p < dfa.state_len(); ++p) {
    for (std::size_t q = p + 1; q < dfa.state_len(); ++q) {
      ASSERT_TRUE(told[p][q]) << "states " << p << " and " << q << " of the minimised DFA are equivalent"
                              << where << "\n" << dfa.debug();
    }
  }
  ASSERT_EQ(dfa.start_table().size(), plain.start_table().size()) << where;
  for (std::size_t entry = 0; entry < dfa.start_table().size(); ++entry) {
    const std::size_t p = dfa.start_table()[entry].as_usize() >> dfa.stride2();
    const std::size_t q = dfa.state_len() + (plain.start_table()[entry].as_usize() >> plain.stride2());
    ASSERT_FALSE(told[p][q]) << "start entry " << entry << " changed its language" << where;
  }
  if (!has_untold_pair(plain)) {
    ++counts.already_minimal;
    ASSERT_EQ(rows(dfa), rows(plain)) << "an already minimal DFA changed" << where << plain.debug() << dfa.debug();
    ASSERT_TRUE(std::equal(dfa.start_table().begin(), dfa.start_table().end(), plain.start_table().begin()))
        << where;
    ASSERT_EQ(dfa.special(), plain.special()) << where;
  }
}

std::vector<std::string> overlapping(const DFA& dfa, const SearchInput& input) {
  std::vector<std::string> seen;
  OverlappingSearchState state;
  for (int guard = 0; guard < 1000; ++guard) {
    const dense::OverlapResult r = dense::find_overlapping_fwd_utf8(dfa, input, state);
    if (!r.ok()) {
      seen.push_back("error " + r.error().display());
      break;
    }
    if (!state.current_match) break;
    seen.push_back("p" + std::to_string(state.current_match->pattern.as_usize()) + "@" +
                   std::to_string(state.current_match->offset));
  }
  return seen;
}

void run_case(const std::vector<syntax::hir::Hir>& hirs, bool utf8, nfa::testing::RandomPatterns& random,
              Counts& counts) {
  std::string where = "\npatterns:";
  for (const syntax::hir::Hir& h : hirs) where += " " + syntax::hir::debug(h);
  where += utf8 ? " (UTF-8)" : " (bytes)";
  std::optional<nfa::thompson::NFA> forward = testing::nfa_of(hirs, false, '\n', utf8);
  std::optional<nfa::thompson::NFA> reverse = testing::nfa_of(hirs, true, '\n', utf8);
  if (!forward || !reverse) return;

  dense::Config fwd_config;
  fwd_config.set_starts_for_each_pattern(true)
      .set_specialize_start_states(random.below(2) == 0)
      .set_accelerate(random.below(2) == 0);
  dense::Config rev_config;
  rev_config.set_starts(StartSupport::Anchored).set_match_kind(MatchKind::All);
  dense::Config all_config;
  all_config.set_match_kind(MatchKind::All).set_starts_for_each_pattern(true);

  std::optional<DFA> fwd[2], rev[2], all[2];
  for (int m = 0; m < 2; ++m) {
    fwd[m] = build(*forward, fwd_config, m == 1, where);
    rev[m] = build(*reverse, rev_config, m == 1, where);
    all[m] = build(*forward, all_config, m == 1, where);
  }
  if (!fwd[0] || !fwd[1] || !rev[0] || !rev[1] || !all[0] || !all[1]) return;
  check_minimal(*fwd[0], *fwd[1], where + " forward", counts);
  check_minimal(*rev[0], *rev[1], where + " reverse", counts);
  check_minimal(*all[0], *all[1], where + " all", counts);
  if (::testing::Test::HasFatalFailure()) return;

  const std::size_t patterns = forward->pattern_len();
  for (int h = 0; h < 3; ++h) {
    const std::string haystack = random.haystack(10);
    testing::for_each_input(haystack, patterns, where, [&](const SearchInput& input, const std::string& at) {
      const dense::FindResult want = dense::find_fwd_checked(*fwd[0], input);
      ASSERT_EQ(show(dense::find_fwd_checked(*fwd[1], input)), show(want)) << "forward" << at;
      ++counts.compared;
      if (want.ok() && want.value()) ++counts.matched;

      SearchInput earliest = input;
      earliest.set_earliest(true);
      ASSERT_EQ(show(dense::find_fwd_checked(*fwd[1], earliest)), show(dense::find_fwd_checked(*fwd[0], earliest)))
          << "earliest" << at;

      if (!input.anchored().pattern_id()) {
        SearchInput back = input;
        back.set_anchored(AnchoredMode::yes());
        ASSERT_EQ(show(dense::find_rev_checked(*rev[1], back)), show(dense::find_rev_checked(*rev[0], back)))
            << "reverse" << at;
      }
      ASSERT_EQ(overlapping(*all[1], input), overlapping(*all[0], input)) << "overlapping" << at;
    });
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(Minimize, RandomPatternsSearchAsUnminimised) {
  nfa::testing::RandomPatterns random(0x6d696e);
  Counts counts;
  for (int round = 0; round < 250; ++round) {
    std::vector<syntax::hir::Hir> hirs;
    const std::uint32_t count = 1 + random.below(3);
    for (std::uint32_t i = 0; i < count; ++i) hirs.push_back(random.pattern(3));
    run_case(hirs, random.below(3) != 0, random, counts);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(counts.compared, 50000u);
  EXPECT_GT(counts.matched, 10000u);
  EXPECT_GT(counts.checked_small, 100u);
  EXPECT_GT(counts.already_minimal, 20u);
  EXPECT_GT(counts.shrunk, 20u);
  std::printf("compared %zu searches, %zu with a match; %zu small DFAs checked, %zu already minimal, %zu shrunk\n",
              counts.compared, counts.matched, counts.checked_small, counts.already_minimal, counts.shrunk);
}

// ---- The reference: the design's list walk, literally ----

// A state set: ascending state IDs, shared when copied.
using StateSet = std::shared_ptr<const std::vector<std::uint32_t>>;

StateID id_at(const DFA& dfa, std::size_t index) { return StateID::new_unchecked(index << dfa.stride2()); }

// Refines the partition of `dfa`'s states by walking the partition list in
// order for every splitter and unit; the final partition, in list order.
std::vector<StateSet> partition_by_list_walk(const DFA& dfa) {
  const std::size_t n = dfa.state_len();
  const std::size_t units = dfa.alphabet_len();
  std::vector<std::vector<std::vector<std::uint32_t>>> incoming(n, std::vector<std::vector<std::uint32_t>>(units));
  for (std::size_t index = 0; index < n; ++index) {
    const WordSpan<StateID> row = dfa.row(id_at(dfa, index));
    for (std::size_t unit = 0; unit < units; ++unit) {
      incoming[row[unit].as_usize() >> dfa.stride2()][unit].push_back(id_at(dfa, index).as_u32());
    }
  }

  std::map<std::vector<PatternID>, std::vector<std::uint32_t>> by_patterns;
  std::vector<std::uint32_t> non_match;
  std::vector<std::uint32_t> quit;
  for (std::size_t index = 0; index < n; ++index) {
    const StateID id = id_at(dfa, index);
    if (id != StateID::zero() && dfa.special().min_match <= id && id <= dfa.special().max_match) {
      std::vector<PatternID> patterns;
      for (std::size_t k = 0; k < dfa.match_len(id); ++k) patterns.push_back(dfa.match_pattern(id, k));
      by_patterns[patterns].push_back(id.as_u32());
    } else if (id != StateID::zero() && id == dfa.special().quit_id) {
      quit.push_back(id.as_u32());
    } else {
      non_match.push_back(id.as_u32());
    }
  }
  std::vector<StateSet> partitions;
  const auto make_set = [](std::vector<std::uint32_t> states) {
    return std::make_shared<const std::vector<std::uint32_t>>(std::move(states));
  };
  for (const auto& [patterns, states] : by_patterns) partitions.push_back(make_set(states));
  for (const std::vector<std::uint32_t>* states : {&non_match, &quit}) {
    if (!states->empty()) partitions.push_back(make_set(*states));
  }
  std::vector<StateSet> waiting = partitions;

  while (!waiting.empty()) {
    const StateSet splitter = waiting.back();
    waiting.pop_back();
    for (std::size_t unit = 0; unit < units; ++unit) {
      std::vector<std::uint32_t> into;
      for (std::uint32_t id : *splitter) {
        const std::vector<std::uint32_t>& sources = incoming[id >> dfa.stride2()][unit];
        into.insert(into.end(), sources.begin(), sources.end());
      }
      std::sort(into.begin(), into.end());
      into.erase(std::unique(into.begin(), into.end()), into.end());
      if (into.empty()) continue;
      std::vector<StateSet> next;
      for (const StateSet& block : partitions) {
        std::vector<std::uint32_t> x;
        std::vector<std::uint32_t> y;
        std::set_intersection(block->begin(), block->end(), into.begin(), into.end(), std::back_inserter(x));
        std::set_difference(block->begin(), block->end(), into.begin(), into.end(), std::back_inserter(y));
        if (x.empty() || y.empty()) {
          next.push_back(block);
          continue;
        }
        const StateSet xs = make_set(std::move(x));
        const StateSet ys = make_set(std::move(y));
        next.push_back(xs);
        next.push_back(ys);
        const auto same = std::find_if(waiting.begin(), waiting.end(), [&](const StateSet& w) { return *w == *block; });
        if (same != waiting.end()) {
          *same = xs;
          waiting.push_back(ys);
        } else {
          waiting.push_back(xs->size() <= ys->size() ? xs : ys);
        }
      }
      partitions = std::move(next);
    }
  }
  return partitions;
}

// Rewrites `dfa` to one state per block of `partitions`, step by step as
// designed.
void rewrite_by_steps(DFA& dfa, const std::vector<StateSet>& partitions) {
  const std::size_t n = dfa.state_len();
  std::vector<std::uint32_t> representative(n);
  for (const StateSet& block : partitions) {
    for (std::uint32_t id : *block) representative[id >> dfa.stride2()] = block->front();
  }
  std::vector<StateID> new_id(n);
  std::size_t kept = 0;
  for (std::size_t index = 0; index < n; ++index) {
    if (representative[index] == id_at(dfa, index).as_u32()) new_id[index] = id_at(dfa, kept++);
  }
  const auto remap = [&](StateID id) {
    return new_id[representative[id.as_usize() >> dfa.stride2()] >> dfa.stride2()];
  };

  for (std::size_t index = 0; index < n; ++index) {
    const StateID id = id_at(dfa, index);
    if (representative[index] != id.as_u32()) continue;
    dfa.remap_state(id, remap);
    dfa.swap_states(id, remap(id));
  }
  dfa.truncate_states(kept);

  std::vector<AnchoredMode> modes = {AnchoredMode::no(), AnchoredMode::yes()};
  for (std::size_t p = 0; p < dfa.start_pattern_len().value_or(0); ++p) {
    modes.push_back(AnchoredMode::pattern(PatternID::new_unchecked(p)));
  }
  const std::vector<StateID> starts(dfa.start_table().begin(), dfa.start_table().end());
  for (std::size_t group = 0; group < modes.size(); ++group) {
    for (std::size_t kind = 0; kind < kStartKindCount; ++kind) {
      dfa.set_start_state(modes[group], static_cast<StartKind>(kind), remap(starts[group * kStartKindCount + kind]));
    }
  }

  dense::PatternMap matches;
  for (const auto& [id, patterns] : dfa.pattern_map()) {
    if (!matches.contains(remap(id))) matches[remap(id)] = patterns;
  }
  ASSERT_TRUE(dfa.set_pattern_map(matches).ok());

  Special& special = dfa.special_mut();
  if (special.min_match != StateID::zero()) {
    StateID low = StateID::new_unchecked(0x7FFFFFFE);
    StateID high = StateID::zero();
    for (std::size_t id = special.min_match.as_usize(); id <= special.max_match.as_usize(); id += dfa.stride()) {
      low = std::min(low, remap(StateID::new_unchecked(id)));
      high = std::max(high, remap(StateID::new_unchecked(id)));
    }
    special.min_match = low;
    special.max_match = high;
  }
  if (special.min_start != StateID::zero()) {
    std::optional<StateID> low;
    std::optional<StateID> high;
    for (std::size_t id = special.min_start.as_usize(); id <= special.max_start.as_usize(); id += dfa.stride()) {
      const StateID now = remap(StateID::new_unchecked(id));
      if (now == StateID::zero()) continue;
      low = low ? std::min(*low, now) : now;
      high = high ? std::max(*high, now) : now;
    }
    special.min_start = low.value_or(StateID::zero());
    special.max_start = high.value_or(StateID::zero());
  }
  special.quit_id = remap(special.quit_id);
  special.max = std::max({special.quit_id, special.max_match, special.max_accel, special.max_start});
}

// Everything a search reads of a DFA's states, in one text: the rows, the
// start table, the special ranges and the pattern lists.
std::string tables_of(const DFA& dfa) {
  std::string out;
  for (const std::vector<StateID>& row : rows(dfa)) {
    for (StateID id : row) out += std::to_string(id.as_usize()) + " ";
    out += "\n";
  }
  out += "starts:";
  for (StateID id : dfa.start_table()) out += " " + std::to_string(id.as_usize());
  out += "\n" + dfa.special().debug() + "\nmatches:";
  for (const auto& [id, patterns] : dfa.pattern_map()) {
    out += " " + std::to_string(id.as_usize()) + "=";
    for (PatternID pid : patterns) out += std::to_string(pid.as_usize()) + ",";
  }
  return out;
}

struct WalkCounts {
  std::size_t compared = 0;
  std::size_t merged = 0;  // DFAs that lost states
  std::size_t classes_checked = 0;
};

// Minimises copies of `dfa` both ways and compares them; on small DFAs the
// reference's blocks must be the classes of the brute force.
void compare_with_list_walk(const DFA& dfa, const std::string& where, WalkCounts& counts) {
  DFA by_minimizer = dfa;
  Minimizer(by_minimizer).run();
  DFA by_walk = dfa;
  const std::vector<StateSet> partitions = partition_by_list_walk(dfa);
  rewrite_by_steps(by_walk, partitions);
  if (::testing::Test::HasFatalFailure()) return;
  by_walk.check_special();
  ASSERT_EQ(tables_of(by_minimizer), tables_of(by_walk))
      << "the minimiser (left) and the list walk (right) differ" << where << "\nbefore:\n" << tables_of(dfa);
  ASSERT_EQ(by_minimizer.debug(), by_walk.debug()) << where;
  ++counts.compared;
  if (by_walk.state_len() < dfa.state_len()) ++counts.merged;

  if (dfa.state_len() > 120) return;
  ++counts.classes_checked;
  Union u;
  add_states(u, dfa, 0);
  const std::vector<std::vector<bool>> told = told_apart(u);
  std::vector<std::size_t> block_of(dfa.state_len());
  for (std::size_t b = 0; b < partitions.size(); ++b) {
    for (std::uint32_t id : *partitions[b]) block_of[id >> dfa.stride2()] = b;
  }
  for (std::size_t p = 0; p < dfa.state_len(); ++p) {
    for (std::size_t q = p + 1; q < dfa.state_len(); ++q) {
      ASSERT_EQ(block_of[p] == block_of[q], !told[p][q])
          << "states " << p << " and " << q << (told[p][q] ? " can be told apart" : " cannot be told apart")
          << " but the list walk put them in " << (block_of[p] == block_of[q] ? "one block" : "two blocks") << where;
    }
  }
}

// A shuffled DFA of up to 60 states over 1 to 5 byte classes for `nfa`'s
// patterns and start groups. Each state copies one of a few behaviours
// (what a search sees there, and per unit the behaviour it goes to, at a
// random state of that behaviour), so many states are equivalent; a few
// transitions are then bent to random states, which the refinement must
// split out again.
DFA random_table(const nfa::thompson::NFA& nfa, nfa::testing::RandomPatterns& random) {
  util::ByteClassSet boundaries;
  for (std::uint32_t k = random.below(5); k > 0; --k) {
    const auto byte = static_cast<std::uint8_t>(random.below(256));
    boundaries.set_range(byte, byte);
  }
  const util::ByteClasses classes = util::ByteClasses::from_set(boundaries);
  DFA dfa = DFA::initial(nfa, classes, StartSupport::Both, true, std::nullopt, util::ByteSet());
  const std::size_t units = dfa.alphabet_len();

  // Behaviour 0 is the dead state's, 1 the quit state's.
  const std::size_t behaviours = 2 + 1 + random.below(6);
  const std::size_t states = 2 + behaviours + random.below(50);
  std::vector<std::size_t> behaviour_of(states);
  std::vector<std::vector<std::size_t>> members(behaviours);
  for (std::size_t s = 0; s < states; ++s) {
    behaviour_of[s] = s < 2 ? s : s < behaviours ? s : 2 + random.below(static_cast<std::uint32_t>(behaviours - 2));
    members[behaviour_of[s]].push_back(s);
  }
  std::vector<std::vector<PatternID>> patterns_of(behaviours);
  std::vector<std::vector<std::size_t>> goes_to(behaviours, std::vector<std::size_t>(units, 0));
  for (std::size_t b = 2; b < behaviours; ++b) {
    // Behaviour 2 never matches: its states can start a search.
    if (b > 2 && random.below(3) == 0) {
      for (std::size_t p = 0; p < nfa.pattern_len(); ++p) {
        if (random.below(2) == 0) patterns_of[b].push_back(PatternID::new_unchecked(p));
      }
      if (patterns_of[b].empty()) {
        patterns_of[b].push_back(PatternID::new_unchecked(random.below(static_cast<std::uint32_t>(nfa.pattern_len()))));
      }
    }
    for (std::size_t unit = 0; unit < units; ++unit) {
      goes_to[b][unit] = random.below(static_cast<std::uint32_t>(behaviours));
    }
  }

  for (std::size_t s = 2; s < states; ++s) dfa.add_empty_state();
  std::vector<util::InputUnit> unit_of;
  for (util::InputUnit unit : classes.representatives()) unit_of.push_back(unit);
  dense::PatternMap matches;
  std::vector<StateID> non_match;
  for (std::size_t s = 0; s < states; ++s) {
    const StateID id = id_at(dfa, s);
    if (s >= 2) {
      for (std::size_t unit = 0; unit < units; ++unit) {
        const std::vector<std::size_t>& to = members[goes_to[behaviour_of[s]][unit]];
        std::size_t target = to[random.below(static_cast<std::uint32_t>(to.size()))];
        if (random.below(48) == 0) target = random.below(static_cast<std::uint32_t>(states));
        dfa.set_transition(id, unit_of[unit], id_at(dfa, target));
      }
    }
    if (!patterns_of[behaviour_of[s]].empty()) {
      matches[id] = patterns_of[behaviour_of[s]];
    } else if (s != 1) {
      non_match.push_back(id);
    }
  }
  const std::size_t groups = 2 + nfa.pattern_len();
  for (std::size_t group = 0; group < groups; ++group) {
    const AnchoredMode mode = group == 0   ? AnchoredMode::no()
                              : group == 1 ? AnchoredMode::yes()
                                           : AnchoredMode::pattern(PatternID::new_unchecked(group - 2));
    for (std::size_t kind = 0; kind < kStartKindCount; ++kind) {
      dfa.set_start_state(mode, static_cast<StartKind>(kind),
                          non_match[random.below(static_cast<std::uint32_t>(non_match.size()))]);
    }
  }
  // A built DFA reaches every state from a start: at least one is not dead.
  dfa.set_start_state(AnchoredMode::no(), StartKind::Text, id_at(dfa, 2));
  if (!dfa.shuffle(matches).ok()) ADD_FAILURE() << "the shuffle refused a random table";
  return dfa;
}

TEST(Minimize, RandomTablesAsTheListWalk) {
  nfa::testing::RandomPatterns random(0x77616c6b);
  WalkCounts counts;
  for (int round = 0; round < 400; ++round) {
    const std::vector<std::vector<std::string>> pattern_sets = {{"a"}, {"a", "b"}, {"a", "b", "c"}};
    std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(testing::hirs_of(pattern_sets[round % 3]), false);
    ASSERT_TRUE(nfa);
    const DFA dfa = random_table(*nfa, random);
    compare_with_list_walk(dfa, "\nround " + std::to_string(round), counts);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(counts.compared, 400u);
  std::printf("%zu DFAs compared, %zu shrunk, %zu checked against the brute force\n", counts.compared,
              counts.merged, counts.classes_checked);
  EXPECT_GT(counts.merged, 150u);
  EXPECT_EQ(counts.classes_checked, 400u);
}

TEST(Minimize, PatternDFAsAsTheListWalk) {
  nfa::testing::RandomPatterns random(0x6c697374);
  WalkCounts counts;
  for (int round = 0; round < 120; ++round) {
    std::vector<syntax::hir::Hir> hirs;
    for (std::uint32_t i = 1 + random.below(3); i > 0; --i) hirs.push_back(random.pattern(3));
    std::string where = "\npatterns:";
    for (const syntax::hir::Hir& h : hirs) where += " " + syntax::hir::debug(h);
    const bool utf8 = random.below(3) != 0;
    const bool reverse = random.below(3) == 0;
    std::optional<nfa::thompson::NFA> nfa = testing::nfa_of(hirs, reverse, '\n', utf8);
    if (!nfa) continue;
    // As the builder hands it over: determinised and shuffled, before
    // acceleration.
    dense::Config config;
    config.set_accelerate(false).set_specialize_start_states(true).set_starts_for_each_pattern(!reverse);
    if (reverse) config.set_starts(StartSupport::Anchored).set_match_kind(MatchKind::All);
    const std::optional<DFA> plain = build(*nfa, config, false, where);
    const std::optional<DFA> built = build(*nfa, config, true, where);
    if (!plain || !built) continue;
    compare_with_list_walk(*plain, where, counts);
    if (HasFatalFailure()) return;
    // The builder's own minimised DFA is the same one.
    DFA by_walk = *plain;
    rewrite_by_steps(by_walk, partition_by_list_walk(*plain));
    ASSERT_EQ(tables_of(*built), tables_of(by_walk)) << "built minimised (left), list walk (right)" << where;
  }
  EXPECT_GT(counts.compared, 100u);
  std::printf("%zu DFAs compared, %zu shrunk, %zu checked against the brute force\n", counts.compared,
              counts.merged, counts.classes_checked);
  EXPECT_GT(counts.merged, 20u);
  EXPECT_GT(counts.classes_checked, 50u);
}

}  // namespace
}  // namespace zk::regex::dfa
