// Lookups over the generated Unicode tables.

#include "regex/syntax/unicode/lookup.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/fatal.h"

namespace zk::regex::syntax::unicode {

// Finds named entries in the generated tables and tests code points against range tables. The
// sorted tables are partitioned at the first entry not less than the name, which must then be
// equal to it. Three of the character tests keep their range table in a function-local static
// filled through required_set, so the name is searched for once, on the first call, even when
// threads race to make it.
RangeTable required_set(std::span<const NamedRangeTable> sets, std::string_view name) {
  std::optional<RangeTable> table = find_set(sets, name);
  if (!table) platform::fatal_internal_error("built-in Unicode table " + std::string(name) + " is missing");
  return *table;
}

bool contains(RangeTable table, char32_t c) {
  // The search below reads a run even when the loop does not execute, so it needs at least one.
  if (table.empty()) return false;
  // Narrow to the last run whose first is at most c (or the first run); the
  // loop has no data-dependent branch, so it costs the same for every c.
  const CodepointRange* base = table.data();
  std::size_t n = table.size();
  while (n > 1) {
    std::size_t half = n / 2;
    base = base[half].first <= c ? base + half : base;
    // Taking off `half` whichever way the test went keeps the answer among the n runs from base:
    // with 3 runs, n goes 3, 2, 1.
    n -= half;
  }
  // c may still lie before the first run or in the gap after the chosen one, so both ends are
  // tested.
  return base->first <= c && c <= base->last;
}

std::optional<RangeTable> find_set(std::span<const NamedRangeTable> sets, std::string_view name) {
  auto it = std::partition_point(sets.begin(), sets.end(),
                                 [name](const NamedRangeTable& s) { return s.name < name; });
  if (it == sets.end() || it->name != name) return std::nullopt;
  return it->ranges;
}

std::optional<RangeTable> find_age_set(std::string_view name) {
  for (const NamedRangeTable& set : age_sets()) {
    if (set.name == name) return set.ranges;
  }
  return std::nullopt;
}

std::optional<std::string_view> find_alias(std::span<const AliasPair> aliases,
                                           std::string_view alias) {
  auto it = std::partition_point(aliases.begin(), aliases.end(),
                                 [alias](const AliasPair& p) { return p.alias < alias; });
  if (it == aliases.end() || it->alias != alias) return std::nullopt;
  return it->canonical;
}

std::optional<std::span<const AliasPair>> value_aliases_of(std::string_view property) {
  std::span<const ValueAliasList> index = value_alias_index();
  auto it = std::partition_point(index.begin(), index.end(), [property](const ValueAliasList& l) {
    return l.property < property;
  });
  if (it == index.end() || it->property != property) return std::nullopt;
  return it->aliases;
}

bool is_word_char(char32_t c) {
  if (c < 0x80) {
    // "_", "0"-"9", "A"-"Z", "a"-"z", one bit per ASCII character.
    static constexpr std::uint64_t kAsciiWord[2] = {0x03FF000000000000, 0x07FFFFFE87FFFFFE};
    // The upper bits pick the word and the low six the bit: "_" is 0x5F, so word 1, bit 31, which
    // is set.
    return (kAsciiWord[c >> 6] >> (c & 63)) & 1;
  }
  return contains(perl_word(), c);
}

bool is_white_space(char32_t c) { return contains(perl_space(), c); }

bool is_alphabetic(char32_t c) {
  static const RangeTable alphabetic = required_set(boolean_property_sets(), "Alphabetic");
  return contains(alphabetic, c);
}

bool is_uppercase(char32_t c) {
  static const RangeTable uppercase = required_set(boolean_property_sets(), "Uppercase");
  return contains(uppercase, c);
}

bool is_number(char32_t c) {
  static const RangeTable number = required_set(general_category_sets(), "Number");
  return contains(number, c);
}

}  // namespace zk::regex::syntax::unicode
