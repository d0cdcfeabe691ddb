// Lookups over the generated Unicode tables.

#include "regex/syntax/unicode/lookup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zk::regex::syntax::unicode {

namespace {

// A table the generator always emits; its absence is a broken build.
RangeTable required(std::span<const NamedRangeTable> sets, std::string_view name) {
  std::optional<RangeTable> table = find_set(sets, name);
  if (!table) {
    std::fprintf(stderr, "fatal: built-in Unicode table %.*s is missing\n",
                 static_cast<int>(name.size()), name.data());
    std::abort();
  }
  return *table;
}

}  // namespace

bool contains(RangeTable table, char32_t c) {
  // The first run that ends at or after c is the only one that can hold it.
  auto it = std::partition_point(table.begin(), table.end(),
                                 [c](const CodepointRange& r) { return r.last < c; });
  return it != table.end() && it->first <= c;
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
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  return contains(perl_word(), c);
}

bool is_white_space(char32_t c) { return contains(perl_space(), c); }

bool is_alphabetic(char32_t c) {
  static const RangeTable alphabetic = required(boolean_property_sets(), "Alphabetic");
  return contains(alphabetic, c);
}

bool is_number(char32_t c) {
  static const RangeTable number = required(general_category_sets(), "Number");
  return contains(number, c);
}

}  // namespace zk::regex::syntax::unicode
