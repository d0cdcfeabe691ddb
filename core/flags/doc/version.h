// The short version text and the PCRE2 notice: the two one-line texts of
// the special modes -V and --pcre2-version.
#pragma once

#include <string>
#include <string_view>

namespace zk::core::flags::doc {

// The program's version digits.
inline constexpr std::string_view kVersionDigits = "0.0.0";

// "zarnok " and the version digits.
std::string render_short_version();

// The PCRE2 notice and whether PCRE2 is available (never, in this build).
struct Pcre2Version {
  std::string text;
  bool available;
};

// "PCRE2 is not available in this build of zarnok.\n", not available.
Pcre2Version render_pcre2_version();

}  // namespace zk::core::flags::doc
