// Fuzz target: globs with their options and paths from the input. Each glob
// is parsed (errors must display), classified and compiled alone (a glob
// that parses must compile); the set of the globs that parsed is built and
// every path is matched through it.
// The set's matches must be exactly the globs whose own regex matches, and
// its yes-or-no answer must agree (paths ending in "/" or ".." excepted:
// the sets' file-name rules decide there).
//
// Input layout: byte 0 holds the glob count (mod 8, plus 1); then per glob
// an options byte (bits 0-4: case-insensitive, literal separator, backslash
// escape, empty alternates, allow unclosed class), a length byte (mod 33)
// and the glob's bytes; the rest is paths separated by '\n'.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "glob/multi_glob.h"

namespace {

using namespace zk::glob;

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::abort();
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t count = data[0] % 8 + 1;
  std::size_t at = 1;
  std::vector<GlobPattern> globs;
  std::vector<zk::regex::meta::Regex> regexes;
  for (std::size_t i = 0; i < count && at + 2 <= size; ++i) {
    const std::uint8_t bits = data[at];
    const std::size_t len = std::min<std::size_t>(data[at + 1] % 33, size - at - 2);
    const std::string_view text = input.substr(at + 2, len);
    at += 2 + len;
    GlobParseOptions options;
    options.case_insensitive = (bits & 1) != 0;
    options.literal_separator = (bits & 2) != 0;
    options.backslash_escape = (bits & 4) != 0;
    options.empty_alternates = (bits & 8) != 0;
    options.allow_unclosed_class = (bits & 16) != 0;
    auto glob = GlobPatternBuilder(text).options(options).build();
    if (!glob.ok()) {
      if (glob.error().display().empty() || glob.error().glob() != std::string(text)) fail("bad parse error");
      continue;
    }
    (void)glob.value().classify();
    (void)tokens_debug(glob.value().tokens());
    // At most 32 bytes stay far below the nest and size limits: a glob that
    // parses must give a regex that compiles.
    auto regex = compile_glob_regex(glob.value().regex());
    if (!regex.ok()) fail("regex of glob does not compile: " + glob.value().regex() + ": " + regex.error().display());
    globs.push_back(std::move(glob).value());
    regexes.push_back(std::move(regex).value());
  }
  MultiGlobBuilder builder;
  for (const GlobPattern& glob : globs) builder.add(glob);
  auto set = builder.build();
  if (!set.ok()) fail("set of compiling globs failed: " + set.error().display());

  std::vector<std::size_t> got;
  std::string_view paths = at < size ? input.substr(at) : std::string_view();
  while (true) {
    const std::size_t newline = paths.find('\n');
    const std::string_view path = paths.substr(0, newline);
    const PathCandidate candidate = PathCandidate::new_(path);
    set.value().matches_into(candidate, got);
    const bool any = set.value().is_match_candidate(candidate);
    if (!path.ends_with("/") && !path.ends_with("..")) {
      std::vector<std::size_t> want;
      for (std::size_t i = 0; i < regexes.size(); ++i) {
        if (regexes[i].is_match_for_globset(bytes_of(path))) want.push_back(i);
      }
      if (got != want || any != !want.empty()) {
        std::string message = "path \"" + std::string(path) + "\" disagrees with the globs' regexes:";
        for (const GlobPattern& glob : globs) message += "\n  " + glob.regex() + " " + glob.classify().debug();
        fail(message);
      }
    }
    if (newline == std::string_view::npos) break;
    paths.remove_prefix(newline + 1);
  }
  return 0;
}
