// The version texts. The compile-time vector features come from the
// compiler's target macros; the run-time ones from the same processor
// detection that picks the vector search kernels.

#include "core/flags/doc/version.h"

#include "platform/cpu_features.h"

namespace zk::core::flags::doc {
namespace {

std::string sign(bool present, std::string_view feature) { return (present ? "+" : "-") + std::string(feature); }

}  // namespace

std::string render_short_version() { return "zarnok " + std::string(kVersionDigits); }

Pcre2Version render_pcre2_version() { return {"PCRE2 is not available in this build of zarnok.\n", false}; }

std::string compile_simd_features() {
#ifdef __SSE2__
  constexpr bool kSse2 = true;
#else
  constexpr bool kSse2 = false;
#endif
#ifdef __SSSE3__
  constexpr bool kSsse3 = true;
#else
  constexpr bool kSsse3 = false;
#endif
#ifdef __AVX2__
  constexpr bool kAvx2 = true;
#else
  constexpr bool kAvx2 = false;
#endif
  return sign(kSse2, "SSE2") + "," + sign(kSsse3, "SSSE3") + "," + sign(kAvx2, "AVX2");
}

std::string runtime_simd_features() {
  // SSE2 is part of the x86-64 baseline, so every processor this runs on has
  // it.
  return "+SSE2," + sign(platform::has_ssse3(), "SSSE3") + "," + sign(platform::has_avx2(), "AVX2");
}

std::string render_long_version() {
  std::string out = render_short_version() + "\n\n";
  out += "features:-pcre2\n";
  out += "simd(compile):" + compile_simd_features() + "\n";
  out += "simd(runtime):" + runtime_simd_features() + "\n";
  out += "\n" + render_pcre2_version().text + "\n";
  return out;
}

}  // namespace zk::core::flags::doc
