// The version texts and the PCRE2 notice of the special modes -V,
// --version and --pcre2-version.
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

// The short version, the optional features ("features:-pcre2"), the
// processor features the build assumes ("simd(compile):", from the
// compiler's own target macros) and those the processor reports
// ("simd(runtime):", the detection that picks the vector kernels), then the
// PCRE2 notice.
std::string render_long_version();

// The "simd(compile):" and "simd(runtime):" lists, such as
// "+SSE2,-SSSE3,-AVX2".
std::string compile_simd_features();
std::string runtime_simd_features();

}  // namespace zk::core::flags::doc
