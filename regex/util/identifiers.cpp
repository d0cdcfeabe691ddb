/*
 * Builds the debug texts of the identifier errors and ends the program when a checked conversion
 * or iterator request breaks the bound. The wrapper errors nest the text of their inner index
 * error through appenders that extend the caller's string; the string-returning forms run those
 * appenders on an empty one.
 */
#include "regex/util/identifiers.h"

#include "platform/fatal.h"

namespace zk::regex::util {

void SmallIndexError::append_debug(std::string& out) const {
  out += "SmallIndexError { attempted: ";
  out += std::to_string(attempted);
  out += " }";
}

std::string SmallIndexError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void PatternIDError::append_debug(std::string& out) const {
  out += "PatternIDError(";
  err.append_debug(out);
  out += ")";
}

std::string PatternIDError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

void StateIDError::append_debug(std::string& out) const {
  out += "StateIDError(";
  err.append_debug(out);
  out += ")";
}

std::string StateIDError::debug() const {
  std::string out;
  append_debug(out);
  return out;
}

namespace detail {

void fatal_id_conversion(const std::string& error_debug) { platform::fatal_internal_error(error_debug); }

// The message gives the type and the limit but not the refused length. `PatternID::kLimit` serves
// for every type, since the limit does not depend on the kind.
void fatal_id_iterator(const char* type_name, std::uint64_t /*len*/) {
  platform::fatal_internal_error(std::string("cannot create iterator for ") + type_name +
                                 " when number of elements exceed " + std::to_string(PatternID::kLimit));
}

void append_id_debug(std::string& out, const char* type_name, std::uint32_t value) {
  out += type_name;
  out += '(';
  out += std::to_string(value);
  out += ')';
}

}  // namespace detail
}  // namespace zk::regex::util
