// The matcher a search uses, built from the record.
//
// The regex-backed matcher is the only engine of this build: its builder
// takes the configuration set here and all patterns at once. What this file
// adds is the engine choice, the hints appended to a failure's message when
// the user can fix it with a flag (a literal line feed needs -U, a literal
// NUL needs -a), and the file and line of a pattern-file pattern whose
// syntax is at fault.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/high_args.h"
#include "regexmatcher/error.h"

namespace zk::core {
namespace {

constexpr std::string_view kPcre2Unavailable = "PCRE2 is not available in this build of zarnok";

constexpr std::string_view kMultilineHint =
    "\n\nConsider enabling multiline mode with the --multiline flag (or -U for short).\n"
    "When multiline mode is enabled, new line characters can be matched.";

constexpr std::string_view kTextModeHint =
    "\n\nConsider enabling text mode with the --text flag (or -a for short). Otherwise,\n"
    "binary detection is enabled and matching a NUL byte is impossible.";

// The start of the ban message for the NUL byte, which shows it as "\0".
constexpr std::string_view kNulBanned = "pattern contains \"\\0\"";

constexpr std::size_t kMiB = std::size_t{1} << 20;

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// `message` with the hints that apply to it, tested in order on the text as
// it grows.
std::string with_hints(std::string message) {
  if (contains(message, "the literal") && contains(message, "not allowed")) message += kMultilineHint;
  if (contains(message, kNulBanned)) message += kTextModeHint;
  return message;
}

}  // namespace

regexmatcher::RegexBackedConfig HighLevelArgs::regex_matcher_config() const {
  regexmatcher::RegexBackedConfig config;
  config.size_limit = regex_size_limit ? static_cast<std::size_t>(*regex_size_limit) : 100 * kMiB;
  config.dfa_size_limit = dfa_size_limit ? static_cast<std::size_t>(*dfa_size_limit) : 1000 * kMiB;
  config.nest_limit = 250;
  config.case_insensitive = case_mode == CaseMode::Insensitive;
  config.case_smart = case_mode == CaseMode::Smart;
  config.whole_line = boundary == MatchBoundary::WholeLine;
  config.word = boundary == MatchBoundary::Word;
  config.fixed_strings = fixed_strings;
  if (multiline) {
    config.line_terminator = std::nullopt;
  } else if (crlf && !null_data) {
    config.line_terminator = matcher::LineTerminator::crlf();
  } else {
    config.line_terminator = matcher::LineTerminator::byte(null_data ? 0 : '\n');
  }
  config.dot_matches_new_line = multiline && multiline_dotall;
  config.crlf = crlf;
  config.unicode = !no_unicode;
  config.multi_line = true;
  const bool detects_binary =
      binary_explicit.kind != searcher::BinaryKind::None || binary_implicit.kind != searcher::BinaryKind::None;
  config.ban = detects_binary ? std::optional<std::uint8_t>(0) : std::nullopt;
  config.swap_greed = false;
  config.ignore_whitespace = false;
  config.octal = false;
  return config;
}

platform::Result<regexmatcher::RegexBackedMatcher, platform::Error> HighLevelArgs::build_regex_matcher() const {
  auto built = regexmatcher::RegexBackedMatcherBuilder::build(regex_matcher_config(), patterns);
  if (built.ok()) return std::move(built).value();
  std::string message;
  const std::optional<std::size_t> index = built.error().pattern();
  if (index && *index < pattern_origins.size() && pattern_origins[*index].file) {
    const PatternOrigin& origin = pattern_origins[*index];
    message += pattern_files[*origin.file];
    message += ':';
    message += std::to_string(origin.line);
    message += ": ";
  }
  built.error().fmt_display(message);
  return platform::make_err(platform::Error(with_hints(std::move(message))));
}

platform::Result<regexmatcher::RegexBackedMatcher, platform::Error> HighLevelArgs::build_matcher() const {
  switch (engine) {
    case EngineChoice::Default: {
      auto built = build_regex_matcher();
      if (!built.ok()) return platform::make_err(platform::Error(built.error().message()));
      return built;
    }
    case EngineChoice::Auto: {
      auto built = build_regex_matcher();
      if (built.ok()) return built;
      const std::string rule(79, '~');
      std::string message =
          "regex could not be compiled with either the default regex engine or with PCRE2.\n\n"
          "default regex engine error:\n";
      message += rule;
      message += '\n';
      message += built.error().message();
      message += '\n';
      message += rule;
      message += "\n\nPCRE2 regex engine error:\n";
      message += kPcre2Unavailable;
      return platform::make_err(platform::Error(std::move(message)));
    }
    case EngineChoice::PCRE2: return platform::make_err(platform::Error(std::string(kPcre2Unavailable)));
  }
  platform::fatal_internal_error("engine choice out of range");
}

}  // namespace zk::core
