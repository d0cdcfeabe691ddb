// Glob parse options written as letters, for the tests' tables: i
// case-insensitive, s literal separator, b backslash escape, e empty
// alternates, u allow unclosed class.
#pragma once

#include <string_view>

#include "glob/pattern.h"

namespace zk::glob::testing {

inline GlobParseOptions options_from_letters(std::string_view letters) {
  GlobParseOptions options;
  for (const char c : letters) {
    if (c == 'i') options.case_insensitive = true;
    if (c == 's') options.literal_separator = true;
    if (c == 'b') options.backslash_escape = true;
    if (c == 'e') options.empty_alternates = true;
    if (c == 'u') options.allow_unclosed_class = true;
  }
  return options;
}

}  // namespace zk::glob::testing
