// Building a dense DFA from a Thompson NFA: the quit set and byte classes,
// the powerset construction run to completion over the shared state keys,
// then the shuffle that puts the special states first, minimisation when
// asked for, acceleration, and the universal starts.
//
// The determiniser expands every state once per byte class (never per
// byte): a stack of states still to expand, one scratch key buffer, and a
// map from key bytes to state ID, so revisiting a state is one hash lookup
// of a short byte string. Both size limits are checked after every new
// state, the DFA's first, so a build that would outgrow them stops early.
#include <string_view>
#include <unordered_map>

#include "platform/fatal.h"
#include "regex/dfa/dense.h"
#include "regex/dfa/determinize.h"
#include "regex/dfa/minimize.h"

namespace zk::regex::dfa::dense {

using util::AnchoredMode;
using util::InputUnit;
using util::PatternID;
using util::StateID;

namespace {

constexpr std::string_view kUnicodeWordMessage =
    "cannot build DFAs for regexes with Unicode word boundaries; switch to ASCII word boundaries, or "
    "heuristically enable Unicode word boundaries or use a different regex engine";

bool holds_all_non_ascii(const util::ByteSet& set) {
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    if (!set.contains(static_cast<std::uint8_t>(b))) return false;
  }
  return true;
}

class Determinizer {
 public:
  Determinizer(const nfa::thompson::NFA& nfa, DFA& dfa, util::MatchKind match_kind, util::ByteSet quitset,
               std::optional<std::size_t> dfa_size_limit, std::optional<std::size_t> determinize_size_limit)
      : nfa_(nfa),
        dfa_(dfa),
        match_kind_(match_kind),
        quitset_(quitset),
        dfa_size_limit_(dfa_size_limit),
        determinize_size_limit_(determinize_size_limit),
        sets_(nfa.states_len()) {}

  platform::Result<void, BuildError> run(StartSupport starts, bool starts_for_each_pattern) {
    // Dead and quit share the dead key; only dead is in the map, so no
    // computed state ever resolves to quit.
    keys_.push_back(DeterminizedState::dead());
    keys_.push_back(DeterminizedState::dead());
    key_bytes_ = 2 * keys_[0].len();
    map_.emplace(keys_[0].bytes_view(), StateID::zero());

    if (nfa_.look_set_any().contains_word_unicode() && !holds_all_non_ascii(quitset_)) {
      return platform::make_err(BuildError::unsupported(kUnicodeWordMessage));
    }

    std::vector<InputUnit> units;
    for (InputUnit unit : dfa_.byte_classes().representatives()) units.push_back(unit);

    if (starts != StartSupport::Anchored) {
      if (auto r = add_start_group(AnchoredMode::no(), nfa_.unanchored_start()); !r.ok()) return r;
    }
    if (starts != StartSupport::Unanchored) {
      if (auto r = add_start_group(AnchoredMode::yes(), nfa_.anchored_start()); !r.ok()) return r;
    }
    if (starts_for_each_pattern) {
      for (std::size_t p = 0; p < nfa_.pattern_len(); ++p) {
        const PatternID pid = PatternID::new_unchecked(p);
        if (auto r = add_start_group(AnchoredMode::pattern(pid), nfa_.pattern_start(pid)); !r.ok()) return r;
      }
    }

    while (!uncompiled_.empty()) {
      const StateID from = uncompiled_.back();
      uncompiled_.pop_back();
      for (InputUnit unit : units) {
        if (std::optional<std::uint8_t> byte = unit.as_u8(); byte && quitset_.contains(*byte)) continue;
        // The key list may grow below; the source key is shared, not copied.
        const DeterminizedState source = keys_[from.as_usize() >> dfa_.stride2()];
        next_state_key(nfa_, match_kind_, sets_, stack_, source, unit, builder_);
        auto added = add_state();
        if (!added.ok()) return std::move(added).take_error();
        const auto [to, is_new] = added.value();
        dfa_.set_transition(from, unit, to);
        if (is_new) uncompiled_.push_back(to);
      }
    }

    map_.clear();
    PatternMap matches;
    for (std::size_t index = 0; index < keys_.size(); ++index) {
      if (std::optional<std::vector<PatternID>> pids = keys_[index].match_pattern_ids()) {
        matches.emplace(StateID::new_unchecked(index << dfa_.stride2()), std::move(*pids));
      }
    }
    keys_.clear();
    return dfa_.shuffle(matches);
  }

 private:
  using Added = std::pair<StateID, bool>;

  // The start states of one group, for the NFA start of its mode.
  platform::Result<void, BuildError> add_start_group(AnchoredMode mode, StateID nfa_start) {
    const syntax::hir::LookSet prefix = nfa_.look_set_prefix_any();
    auto add_start = [&](StartKind kind) -> platform::Result<StateID, BuildError> {
      start_state_key(nfa_, nfa_start, kind, sets_, stack_, builder_);
      auto added = add_state();
      if (!added.ok()) return std::move(added).take_error();
      const auto [id, is_new] = added.value();
      if (is_new) uncompiled_.push_back(id);
      dfa_.set_start_state(mode, kind, id);
      return id;
    };
    auto nonword = add_start(StartKind::NonWordByte);
    if (!nonword.ok()) return std::move(nonword).take_error();
    const StateID fallback = nonword.value();
    if (prefix.contains_word()) {
      if (auto r = add_start(StartKind::WordByte); !r.ok()) return std::move(r).take_error();
    } else {
      dfa_.set_start_state(mode, StartKind::WordByte, fallback);
    }
    if (prefix.contains_anchor()) {
      for (StartKind kind :
           {StartKind::Text, StartKind::LineLF, StartKind::LineCR, StartKind::CustomLineTerminator}) {
        if (auto r = add_start(kind); !r.ok()) return std::move(r).take_error();
      }
      return {};
    }
    for (StartKind kind : {StartKind::Text, StartKind::LineLF, StartKind::LineCR}) {
      dfa_.set_start_state(mode, kind, fallback);
    }
    // A word-byte line terminator counts as a word byte before the start, so
    // with word assertions in the prefix its start differs from NonWordByte's.
    if (prefix.contains_word() && is_word_byte(nfa_.look_matcher().line_terminator())) {
      if (auto r = add_start(StartKind::CustomLineTerminator); !r.ok()) {
        return std::move(r).take_error();
      }
    } else {
      dfa_.set_start_state(mode, StartKind::CustomLineTerminator, fallback);
    }
    return {};
  }

  // Looks the builder's key up, or makes it a new state; the builder is
  // handed back empty either way.
  platform::Result<Added, BuildError> add_state() {
    if (auto it = map_.find(builder_.bytes_view()); it != map_.end()) {
      builder_.clear();
      return Added{it->second, false};
    }
    // The new state's ID is the table length: premultiplied IDs must fit.
    if ((dfa_.state_len() << dfa_.stride2()) >= StateID::kLimit) {
      return platform::make_err(BuildError::too_many_states());
    }
    const StateID id = dfa_.add_empty_state();
    const StateID quit = StateID::new_unchecked(dfa_.stride());
    for (unsigned b = 0; b < 256; ++b) {
      if (quitset_.contains(static_cast<std::uint8_t>(b))) {
        dfa_.set_transition(id, InputUnit::from_u8(static_cast<std::uint8_t>(b)), quit);
      }
    }
    keys_.push_back(builder_.to_state());
    key_bytes_ += keys_.back().len();
    map_.emplace(keys_.back().bytes_view(), id);
    builder_.clear();
    if (dfa_size_limit_ && dfa_.memory_usage() > *dfa_size_limit_) {
      return platform::make_err(BuildError::dfa_exceeded_size_limit(*dfa_size_limit_));
    }
    if (determinize_size_limit_ && memory_usage() > *determinize_size_limit_) {
      return platform::make_err(BuildError::determinize_exceeded_size_limit(*determinize_size_limit_));
    }
    return Added{id, true};
  }

  // The determiniser's own bookkeeping, by the accounting of the limits.
  std::size_t memory_usage() const {
    return 16 * keys_.size() + 20 * map_.size() + key_bytes_ + 4 * stack_.capacity() + builder_.capacity();
  }

  const nfa::thompson::NFA& nfa_;
  DFA& dfa_;
  util::MatchKind match_kind_;
  util::ByteSet quitset_;
  std::optional<std::size_t> dfa_size_limit_;
  std::optional<std::size_t> determinize_size_limit_;
  // Keys by state index; the map's views point into their shared bytes.
  std::vector<DeterminizedState> keys_;
  std::unordered_map<std::string_view, StateID> map_;
  std::size_t key_bytes_ = 0;
  util::SparseSets sets_;
  std::vector<StateID> stack_;
  std::vector<StateID> uncompiled_;
  DeterminizedStateBuilder builder_;
};

}  // namespace

platform::Result<DFA, BuildError> Builder::build_from_nfa(const nfa::thompson::NFA& nfa) const {
  util::ByteSet quitset = config_.get_quitset();
  if (config_.get_unicode_word_boundary() && nfa.look_set_any().contains_word_unicode()) {
    quitset.add_all(0x80, 0xFF);
  }

  util::ByteClasses classes = util::ByteClasses::singletons();
  if (config_.get_byte_classes()) {
    util::ByteClassSet boundaries = nfa.class_boundaries();
    // No class may mix quit bytes with others: each run of quit bytes gets
    // its own boundaries.
    for (unsigned b = 0; b < 256;) {
      if (!quitset.contains(static_cast<std::uint8_t>(b))) {
        ++b;
        continue;
      }
      unsigned last = b;
      while (last + 1 < 256 && quitset.contains(static_cast<std::uint8_t>(last + 1))) ++last;
      boundaries.set_range(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(last));
      b = last + 1;
    }
    classes = boundaries.byte_classes();
  }

  DFA dfa = DFA::initial(nfa, classes, config_.get_starts(), config_.get_starts_for_each_pattern(),
                         config_.get_prefilter(), quitset);
  Determinizer determinizer(nfa, dfa, config_.get_match_kind(), quitset, config_.get_dfa_size_limit(),
                            config_.get_determinize_size_limit());
  platform::Result<void, BuildError> built = determinizer.run(config_.get_starts(), config_.get_starts_for_each_pattern());
  if (!built.ok()) return std::move(built).take_error();
  if (config_.get_minimize()) Minimizer(dfa).run();
  if (config_.get_accelerate()) dfa.accelerate();
  if (!config_.get_specialize_start_states()) {
    dfa.special_mut().strip_starts();
    dfa.check_special();
  }
  dfa.finish();
  return dfa;
}

}  // namespace zk::regex::dfa::dense
