// Building a lazy DFA: the quit set, byte classes with quit runs as class
// boundaries, the start byte map, the stride and the minimum cache
// capacity.
#include "regex/hybrid/dfa.h"

#include <limits>

#include "platform/fatal.h"

namespace zk::regex::hybrid {
namespace {

// Checked arithmetic of the minimum capacity: overflow is a broken
// invariant, not an input error.
std::size_t add(std::size_t a, std::size_t b) {
  // The test subtracts from the maximum because the sum itself would wrap around and hide the
  // overflow.
  if (a > std::numeric_limits<std::size_t>::max() - b) {
    platform::fatal_internal_error("minimum lazy DFA cache capacity overflows");
  }
  return a + b;
}

std::size_t mul(std::size_t a, std::size_t b) {
  // The check for zero guards the division. A product with zero cannot overflow and falls through
  // to the multiplication.
  if (b != 0 && a > std::numeric_limits<std::size_t>::max() / b) {
    platform::fatal_internal_error("minimum lazy DFA cache capacity overflows");
  }
  return a * b;
}

}  // namespace

// `config` keeps the values as the caller gave them, while `quitset` and `cache_capacity` are the
// resolved ones. The two can differ: a configured capacity of 1 with the check skipped is stored
// here as the minimum.
DFA::DFA(Config config, nfa::thompson::NFA nfa, std::size_t stride2, dfa::StartByteMap start_map,
         util::ByteClasses classes, util::ByteSet quitset, std::size_t cache_capacity)
    : config_(std::move(config)),
      nfa_(std::move(nfa)),
      stride2_(stride2),
      start_map_(start_map),
      classes_(classes),
      quitset_(quitset),
      cache_capacity_(cache_capacity) {}

// Adds up the bytes through the checked helpers. With a stride of 8, one pattern, 10 NFA states
// and per-pattern starts the terms are 160 + 48 + 75 + 158 + 100 + 80 + 40 + 63 = 724.
std::size_t DFA::minimum_cache_capacity(const nfa::thompson::NFA& nfa, const util::ByteClasses& classes,
                                        bool starts_for_each_pattern) {
  constexpr std::size_t kIdSize = 4;
  constexpr std::size_t kStateHandle = 16;
  constexpr std::size_t kMapEntry = kStateHandle + kIdSize;
  constexpr std::size_t kDeadKeyLen = 9;
  const std::size_t states = nfa.states_len();
  const std::size_t patterns = nfa.pattern_len();
  const std::size_t stride = std::size_t{1} << classes.stride2();
  // The longest key grows with both counts: one pattern and 10 states give 9 + 4 + 50 = 63 bytes.
  const std::size_t max_key = add(add(9, mul(4, patterns)), mul(5, states));

  // Five rows are the three sentinels and two ordinary states. The factors 3, 2 and 5 in the terms
  // below follow the same split and have to change together with it.
  std::size_t total = mul(mul(5, stride), kIdSize);
  total = add(total, starts_for_each_pattern ? mul(24, add(patterns, 1)) : 24);
  total = add(total, mul(3, kStateHandle + kDeadKeyLen));
  total = add(total, mul(2, add(kStateHandle, max_key)));
  total = add(total, mul(5, kMapEntry));
  total = add(total, mul(8, states));
  total = add(total, mul(4, states));
  total = add(total, max_key);
  return total;
}

platform::Result<DFA, BuildError> Builder::build_from_nfa(nfa::thompson::NFA nfa) const {
  // This is a copy, so the bytes added below do not reach the builder's configuration.
  util::ByteSet quitset = config_.get_quitset();
  if (nfa.look_set_any().contains_word_unicode()) {
    bool all_non_ascii = true;
    // Looks at the quit set as configured, before anything is added. A caller who already quits on
    // all of 0x80 to 0xFF needs no heuristic, so such a build goes ahead.
    for (unsigned b = 0x80; b <= 0xFF; ++b) all_non_ascii = all_non_ascii && quitset.contains(static_cast<std::uint8_t>(b));
    if (config_.get_unicode_word_boundary()) {
      quitset.add_all(0x80, 0xFF);
    } else if (!all_non_ascii) {
      return platform::make_err(BuildError::unsupported(kUnicodeWordBoundaryMessage));
    }
  }

  util::ByteClasses classes;
  if (config_.get_byte_classes()) {
    // A class has a single transition per state, so a quit byte sharing a class with an ordinary
    // byte would make that one quit as well. The quit set must be final by this point.
    util::ByteClassSet boundaries = nfa.class_boundaries();
    // Each run of consecutive quit bytes becomes classes of its own.
    unsigned b = 0;
    while (b < 256) {
      if (!quitset.contains(static_cast<std::uint8_t>(b))) {
        ++b;
        continue;
      }
      // For quit bytes 3, 4 and 9 the ranges are 3 to 4 and 9 to 9. A run up to 255 leaves `b` at
      // 256, which ends the loop and would not fit a byte type.
      unsigned last = b;
      while (last + 1 < 256 && quitset.contains(static_cast<std::uint8_t>(last + 1))) ++last;
      boundaries.set_range(static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(last));
      b = last + 1;
    }
    classes = boundaries.byte_classes();
  }

  const bool per_pattern = config_.get_starts_for_each_pattern();
  // The minimum depends on the stride, so it can be computed only after the classes are settled.
  const std::size_t minimum = DFA::minimum_cache_capacity(nfa, classes, per_pattern);
  std::size_t capacity = config_.get_cache_capacity();
  if (capacity < minimum) {
    if (!config_.get_skip_cache_capacity_check()) {
      return platform::make_err(BuildError::capacity_too_small(minimum, capacity));
    }
    // With the check skipped, a capacity that is too small is raised and not refused, so a built
    // DFA never holds less than the minimum.
    capacity = minimum;
  }
  const std::size_t stride2 = classes.stride2();
  // The start map reads the NFA's look matcher and so has to be built before the NFA is moved into
  // the result.
  dfa::StartByteMap start_map(nfa.look_matcher());
  return DFA(config_, std::move(nfa), stride2, start_map, classes, quitset, capacity);
}

void DFA::append_debug(std::string& out) const {
  out += "DFA { config: ";
  config_.append_debug(out);
  out += ", nfa: ";
  nfa_.append_debug(out);
  out += ", stride2: ";
  out += std::to_string(stride2_);
  out += ", start_map: ";
  out += start_map_.debug();
  out += ", classes: ";
  classes_.append_debug(out);
  out += ", quitset: ";
  out += quitset_.debug();
  out += ", cache_capacity: ";
  out += std::to_string(cache_capacity_);
  out += " }";
}

std::string DFA::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

}  // namespace zk::regex::hybrid
