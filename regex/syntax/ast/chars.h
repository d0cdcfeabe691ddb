// Character tests of the pattern parser: the Unicode White_Space property
// (ignore-whitespace mode) and the characters allowed in capture-group names
// (Alphabetic, and the numeric categories Nd, Nl and No).
#pragma once

namespace zk::regex::syntax::ast {

// Whether `c` has the Unicode White_Space property.
bool is_white_space(char32_t c);

// Whether `c` may begin a capture-group name: "_" or an Alphabetic character.
bool is_capture_name_start(char32_t c);

// Whether `c` may continue a capture-group name: "_", ".", "[", "]", an
// Alphabetic character or a character of category Nd, Nl or No.
bool is_capture_name_char(char32_t c);

}  // namespace zk::regex::syntax::ast
