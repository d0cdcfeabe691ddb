// The debug form of an option that may be unset, as the engines'
// configurations show each of theirs: "None", or "Some(" with the value's
// own form and ")"; an option of an option nests ("Some(None)").
#pragma once

#include <optional>
#include <string>

namespace zk::regex::util {

// Appends "None" when `value` is unset, else "Some(", what
// `append(out, *value)` writes, and ")".
template <class T, class Append>
void append_debug_option(std::string& out, const std::optional<T>& value, Append append) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  append(out, *value);
  out += ')';
}

}  // namespace zk::regex::util
