// Unicode property requests resolved to their canonical form.
//
// A property request (\pL, \p{Greek}, \p{sc=Greek}) is resolved by loose
// matching: an "is" prefix, spaces, "-", "_" and non-ASCII bytes are dropped
// and letters lower-cased, so that "Is_Greek", "greek" and "Grëek" name the
// same thing. Then the normalised names are looked up in the alias tables,
// which give a canonical form: a boolean property, a general category (or one
// of Any, ASCII, Assigned), a script, or a property with a value. The
// classes these forms name are built one layer up, in hir/unicode_class.h.
//
// Everything here reads constant tables; a call allocates only the
// normalised copies of its texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace zk::regex::syntax::unicode {

// What a \p or \P asks for. The separator and the negation are not part of
// it: the caller applies negation afterwards.
struct UnicodePropertyQuery {
  enum Kind : std::uint8_t { Letter, Name, NameValue };
  Kind kind = Letter;
  char32_t letter = 0;     // Letter: \pL
  std::string_view name;   // Name, and the property of NameValue
  std::string_view value;  // NameValue

  static UnicodePropertyQuery of_letter(char32_t c) { return {Letter, c, {}, {}}; }
  static UnicodePropertyQuery of_name(std::string_view name) { return {Name, 0, name, {}}; }
  static UnicodePropertyQuery of_name_value(std::string_view name, std::string_view value) {
    return {NameValue, 0, name, value};
  }
};

// The canonical form of a query. Names are views of static storage.
struct ResolvedProperty {
  enum Kind : std::uint8_t {
    Boolean,   // `property`: a long property name
    Category,  // `value`: a long General_Category value, or Any, ASCII, Assigned
    Script,    // `value`: a long script name
    Valued,    // `property` and `value`: long property and value names
  };
  Kind kind = Boolean;
  std::string_view property;
  std::string_view value;

  friend bool operator==(const ResolvedProperty&, const ResolvedProperty&) = default;
};

enum class UnicodeLookupFailure : std::uint8_t { NoSuchProperty, NoSuchValue, NoSuchPerlClass };

// The kinds of the Perl classes \d, \s and \w.
enum class PerlClassKind : std::uint8_t { Digit, Space, Word };

// Either a value or the failure of a lookup.
template <typename T>
using LookupResult = platform::Result<T, UnicodeLookupFailure>;

// Loose matching of a property name or value: a leading "is" (any case) is
// skipped, spaces, "-" and "_" are dropped, ASCII upper case becomes lower
// case, bytes of 0x80 and above are dropped; "isc" stays "isc".
std::string normalize_property_name(std::string_view text);

// The canonical form of `query`, or NoSuchProperty / NoSuchValue.
LookupResult<ResolvedProperty> resolve_property(const UnicodePropertyQuery& query);

}  // namespace zk::regex::syntax::unicode
