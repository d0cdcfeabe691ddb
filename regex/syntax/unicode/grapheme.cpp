// Extended grapheme clusters: one pass over the characters of a cluster,
// deciding each boundary from the Grapheme_Cluster_Break values of the two
// characters around it and three small pieces of state that the rules
// reaching further back need (the Indic conjunct sequence, the emoji
// sequence and the parity of a run of regional indicators). Every rule that
// looks back only looks within the current cluster, so a cluster is found
// from its own start alone.

#include "regex/syntax/unicode/grapheme.h"

#include <cstdint>
#include <utility>

#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/unicode/tables.h"

namespace zk::regex::syntax::unicode {

namespace {

// Grapheme_Cluster_Break values; a malformed sequence counts as Control,
// which breaks on both sides of it.
enum class Break : std::uint8_t {
  Other, CR, LF, Control, Extend, ZWJ, RegionalIndicator, Prepend, SpacingMark, L, V, T, LV, LVT
};

enum class Conjunct : std::uint8_t { None, Consonant, Extend, Linker };

struct CharProperties {
  Break grapheme_break = Break::Other;
  Conjunct conjunct = Conjunct::None;
  bool pictographic = false;
};

// The tables, found once by name.
struct Tables {
  RangeTable breaks[13];
  Break break_values[13];
  RangeTable conjuncts[3];
  Conjunct conjunct_values[3];
  RangeTable pictographic;
};

const Tables& tables() {
  static const Tables built = [] {
    Tables t;
    const std::pair<std::string_view, Break> breaks[13] = {
        {"CR", Break::CR}, {"Control", Break::Control}, {"Extend", Break::Extend}, {"L", Break::L},
        {"LF", Break::LF}, {"LV", Break::LV}, {"LVT", Break::LVT}, {"Prepend", Break::Prepend},
        {"Regional_Indicator", Break::RegionalIndicator}, {"SpacingMark", Break::SpacingMark},
        {"T", Break::T}, {"V", Break::V}, {"ZWJ", Break::ZWJ}};
    for (std::size_t i = 0; i < 13; ++i) {
      t.breaks[i] = required_set(grapheme_cluster_break_sets(), breaks[i].first);
      t.break_values[i] = breaks[i].second;
    }
    const std::pair<std::string_view, Conjunct> conjuncts[3] = {
        {"Consonant", Conjunct::Consonant}, {"Extend", Conjunct::Extend}, {"Linker", Conjunct::Linker}};
    for (std::size_t i = 0; i < 3; ++i) {
      t.conjuncts[i] = required_set(indic_conjunct_break_sets(), conjuncts[i].first);
      t.conjunct_values[i] = conjuncts[i].second;
    }
    t.pictographic = required_set(boolean_property_sets(), "Extended_Pictographic");
    return t;
  }();
  return built;
}

CharProperties properties_of(char32_t c) {
  CharProperties p;
  if (c < 0x80) {
    // No ASCII character is pictographic or has an Indic_Conjunct_Break value.
    if (c == '\r') p.grapheme_break = Break::CR;
    else if (c == '\n') p.grapheme_break = Break::LF;
    else if (c < 0x20 || c == 0x7F) p.grapheme_break = Break::Control;
    return p;
  }
  const Tables& t = tables();
  for (std::size_t i = 0; i < 13; ++i) {
    if (contains(t.breaks[i], c)) {
      p.grapheme_break = t.break_values[i];
      break;
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    if (contains(t.conjuncts[i], c)) {
      p.conjunct = t.conjunct_values[i];
      break;
    }
  }
  p.pictographic = contains(t.pictographic, c);
  return p;
}

// One character of the input: its properties and its byte length. A
// malformed sequence is the longest start of a well-formed encoding found
// (at least one byte), with the properties of Control.
struct Step {
  CharProperties properties;
  std::size_t length;
};

Step next_char(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) return {properties_of(lead), 1};
  std::size_t need;
  std::uint8_t second_low = 0x80, second_high = 0xBF;
  char32_t value;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 2, value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 3, value = lead & 0x0F;
    if (lead == 0xE0) second_low = 0xA0;
    if (lead == 0xED) second_high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 4, value = lead & 0x07;
    if (lead == 0xF0) second_low = 0x90;
    if (lead == 0xF4) second_high = 0x8F;
  } else {
    return {CharProperties{Break::Control, Conjunct::None, false}, 1};
  }
  std::size_t have = 1;
  while (have < need && have < bytes.size()) {
    const std::uint8_t b = byte(have);
    const bool fits = have == 1 ? (b >= second_low && b <= second_high) : (b >= 0x80 && b <= 0xBF);
    if (!fits) break;
    value = (value << 6) | (b & 0x3F);
    ++have;
  }
  if (have < need) return {CharProperties{Break::Control, Conjunct::None, false}, have};
  return {properties_of(value), need};
}

bool is_control(Break b) { return b == Break::Control || b == Break::CR || b == Break::LF; }

}  // namespace

std::size_t grapheme_cluster_length(std::string_view bytes) {
  if (bytes.empty()) return 0;
  Step first = next_char(bytes);
  CharProperties previous = first.properties;
  std::size_t length = first.length;
  // The Indic conjunct sequence so far: none, a consonant followed only by
  // Extend or Linker characters, or such a sequence holding a Linker.
  enum class ConjunctRun : std::uint8_t { None, Consonant, Linked } conjunct_run = ConjunctRun::None;
  // The emoji sequence so far: none, a pictographic character followed only
  // by Extend characters, or that followed by a zero-width joiner.
  enum class EmojiRun : std::uint8_t { None, Pictographic, Joined } emoji_run = EmojiRun::None;
  std::size_t regional_run = 0;
  const auto advance_state = [&](const CharProperties& c) {
    if (c.conjunct == Conjunct::Consonant) {
      conjunct_run = ConjunctRun::Consonant;
    } else if (conjunct_run != ConjunctRun::None && c.conjunct == Conjunct::Linker) {
      conjunct_run = ConjunctRun::Linked;
    } else if (c.conjunct != Conjunct::Extend) {
      conjunct_run = ConjunctRun::None;
    }
    if (c.pictographic) {
      emoji_run = EmojiRun::Pictographic;
    } else if (emoji_run == EmojiRun::Pictographic && c.grapheme_break == Break::Extend) {
      // still a pictographic character and Extend characters
    } else if (emoji_run == EmojiRun::Pictographic && c.grapheme_break == Break::ZWJ) {
      emoji_run = EmojiRun::Joined;
    } else {
      emoji_run = EmojiRun::None;
    }
    regional_run = c.grapheme_break == Break::RegionalIndicator ? regional_run + 1 : 0;
  };
  advance_state(previous);
  while (length < bytes.size()) {
    const Step step = next_char(bytes.substr(length));
    const CharProperties& c = step.properties;
    const Break before = previous.grapheme_break;
    const Break after = c.grapheme_break;
    bool joins;
    if (before == Break::CR && after == Break::LF) {
      joins = true;
    } else if (is_control(before) || is_control(after)) {
      joins = false;
    } else if (before == Break::L &&
               (after == Break::L || after == Break::V || after == Break::LV || after == Break::LVT)) {
      joins = true;
    } else if ((before == Break::LV || before == Break::V) && (after == Break::V || after == Break::T)) {
      joins = true;
    } else if ((before == Break::LVT || before == Break::T) && after == Break::T) {
      joins = true;
    } else if (after == Break::Extend || after == Break::ZWJ || after == Break::SpacingMark ||
               before == Break::Prepend) {
      joins = true;
    } else if (c.conjunct == Conjunct::Consonant && conjunct_run == ConjunctRun::Linked) {
      joins = true;
    } else if (before == Break::ZWJ && emoji_run == EmojiRun::Joined && c.pictographic) {
      joins = true;
    } else {
      // An odd run of regional indicators pairs with the next one.
      joins = before == Break::RegionalIndicator && after == Break::RegionalIndicator && regional_run % 2 == 1;
    }
    if (!joins) break;
    length += step.length;
    previous = c;
    advance_state(c);
  }
  return length;
}

std::size_t grapheme_clusters_prefix_length(std::string_view bytes, std::size_t count) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < count && length < bytes.size(); ++i) {
    length += grapheme_cluster_length(bytes.substr(length));
  }
  return length;
}

}  // namespace zk::regex::syntax::unicode
