// Property requests resolved by loose matching over the alias tables.
#include "regex/syntax/unicode/property.h"

#include <optional>
#include <span>

#include "platform/fatal.h"
#include "regex/syntax/unicode/lookup.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::regex::syntax::unicode {

namespace {

// The value alias list of a property the generator always indexes.
std::span<const AliasPair> required_values(std::string_view property) {
  std::optional<std::span<const AliasPair>> list = value_aliases_of(property);
  if (!list) platform::fatal_internal_error("built-in value alias list missing: " + std::string(property));
  return *list;
}

// Serves both forms of request: resolve_name takes a hit as a boolean property, resolve_name_value
// as the left side of a pair.
std::optional<std::string_view> resolve_property_name(std::string_view normalized) {
  return find_alias(property_aliases(), normalized);
}

// Compares byte for byte, so the text must already have gone through normalize_property_name. The
// three literals are answered before the alias list is asked.
std::optional<std::string_view> resolve_general_category(std::string_view normalized) {
  if (normalized == "any") return "Any";
  if (normalized == "assigned") return "Assigned";
  if (normalized == "ascii") return "ASCII";
  return find_alias(required_values("General_Category"), normalized);
}

std::optional<std::string_view> resolve_script_value(std::string_view normalized) {
  return find_alias(required_values("Script"), normalized);
}

// A bare name (\pL, \p{Greek}): a property, else a category, else a script.
LookupResult<ResolvedProperty> resolve_name(std::string_view name) {
  const std::string n = normalize_property_name(name);
  // In a bare name these stand for the categories Format, Currency_Symbol
  // and Cased_Letter, not for the properties they also abbreviate.
  if (n != "cf" && n != "sc" && n != "lc") {
    if (std::optional<std::string_view> property = resolve_property_name(n)) {
      // The kind is Boolean for whatever property name matches, binary or not: the bare name
      // "Script" gives Boolean with "Script".
      return ResolvedProperty{ResolvedProperty::Boolean, *property, {}};
    }
  }
  if (std::optional<std::string_view> category = resolve_general_category(n)) {
    return ResolvedProperty{ResolvedProperty::Category, {}, *category};
  }
  // Scripts come last, so a name that is also a category alias resolves to the category.
  if (std::optional<std::string_view> script = resolve_script_value(n)) {
    return ResolvedProperty{ResolvedProperty::Script, {}, *script};
  }
  return platform::make_err(UnicodeLookupFailure::NoSuchProperty);
}

LookupResult<ResolvedProperty> resolve_name_value(std::string_view name, std::string_view value) {
  // p and v live only for this call. The views returned point at the alias tables' strings, not at
  // these copies.
  const std::string p = normalize_property_name(name);
  const std::string v = normalize_property_name(value);
  std::optional<std::string_view> property = resolve_property_name(p);
  if (!property) return platform::make_err(UnicodeLookupFailure::NoSuchProperty);
  // General_Category and Script have result kinds of their own, so sc=Greek gives the same form as
  // the bare name Greek. Other properties go on to the general lookup, where scx=Greek becomes
  // Valued with "Script_Extensions" and "Greek".
  if (*property == "General_Category") {
    if (std::optional<std::string_view> category = resolve_general_category(v)) {
      return ResolvedProperty{ResolvedProperty::Category, {}, *category};
    }
    return platform::make_err(UnicodeLookupFailure::NoSuchValue);
  }
  if (*property == "Script") {
    if (std::optional<std::string_view> script = resolve_script_value(v)) {
      return ResolvedProperty{ResolvedProperty::Script, {}, *script};
    }
    return platform::make_err(UnicodeLookupFailure::NoSuchValue);
  }
  std::optional<std::span<const AliasPair>> values = value_aliases_of(*property);
  // A known property without a value alias list, such as Block, fails for its value and not for
  // its name.
  if (!values) return platform::make_err(UnicodeLookupFailure::NoSuchValue);
  std::optional<std::string_view> canonical = find_alias(*values, v);
  if (!canonical) return platform::make_err(UnicodeLookupFailure::NoSuchValue);
  return ResolvedProperty{ResolvedProperty::Valued, *property, *canonical};
}

}  // namespace

std::string normalize_property_name(std::string_view text) {
  bool skipped = false;
  // Only the two letters go here; a separator after them is dropped by the loop, so "Is_Greek"
  // becomes "_Greek" and then "greek". The test sees the raw text, so "i_s" keeps its letters and
  // gives "is".
  if (text.size() >= 2 && (text[0] == 'i' || text[0] == 'I') && (text[1] == 's' || text[1] == 'S')) {
    text.remove_prefix(2);
    skipped = true;
  }
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // With a signed char, a byte such as 0xC3 would be negative and slip past the test for 0x80
    // and above.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == ' ' || byte == '-' || byte == '_' || byte >= 0x80) continue;
    out.push_back(byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte + 0x20) : ch);
  }
  // "isc" (ISO_Comment) must not collapse into "c" (Other).
  if (skipped && out == "c") return "isc";
  return out;
}

LookupResult<ResolvedProperty> resolve_property(const UnicodePropertyQuery& query) {
  switch (query.kind) {
    case UnicodePropertyQuery::Letter: {
      // A letter is a one-character name. The parser only gives scalar values.
      std::uint8_t bytes[4];
      // The view passed on is of a local buffer, which is enough because resolve_name copies it
      // while normalising. A letter beyond ASCII consists of bytes that are all dropped there.
      const std::size_t n = utf8::encode_utf8(query.letter, bytes);
      return resolve_name(std::string_view(reinterpret_cast<const char*>(bytes), n));
    }
    case UnicodePropertyQuery::Name:
      return resolve_name(query.name);
    case UnicodePropertyQuery::NameValue:
      return resolve_name_value(query.name, query.value);
  }
  // Each enumerator returns above, so only a kind outside the enumeration gets here.
  return platform::make_err(UnicodeLookupFailure::NoSuchProperty);
}

}  // namespace zk::regex::syntax::unicode
