// The built-in decompression rules, their glob set and the readers they
// open: a program's output, or the file itself.
#include "cli/decompression.h"

#include <utility>

#include "cli/program_lookup.h"
#include "glob/pattern.h"
#include "platform/fatal.h"
#include "platform/log.h"
#include "searcher/encoding/lossy_utf8.h"

namespace zk::cli {
namespace {

// Turns compressed files into readable bytes by running the program a file-name glob selects. The
// matcher builder joins the built-in table with extra rules, resolves each program and keeps globs
// and commands under the same indices. The reader builder asks the matcher for a command and
// spawns it with the path appended, or opens the file directly when there is no command or the
// spawn fails. The resulting reader forwards read and close to whichever source it holds.
struct BuiltinRule {
  std::string_view glob;
  std::string_view program;
  std::initializer_list<std::string_view> arguments;
};

// Later rules win over earlier ones that match the same path.
const BuiltinRule kBuiltinRules[] = {
    {"*.gz", "gzip", {"-d", "-c"}},
    {"*.tgz", "gzip", {"-d", "-c"}},
    {"*.bz2", "bzip2", {"-d", "-c"}},
    {"*.tbz2", "bzip2", {"-d", "-c"}},
    {"*.xz", "xz", {"-d", "-c"}},
    {"*.txz", "xz", {"-d", "-c"}},
    {"*.lz4", "lz4", {"-d", "-c"}},
    {"*.lzma", "xz", {"--format=lzma", "-d", "-c"}},
    {"*.br", "brotli", {"-d", "-c"}},
    {"*.zst", "zstd", {"-q", "-d", "-c"}},
    {"*.zstd", "zstd", {"-q", "-d", "-c"}},
    {"*.Z", "uncompress", {"-c"}},
};

// Wraps a glob error as an Io error of kind Other, so that build() has one error type for parse
// failures and set failures alike.
CommandError glob_failure(const glob::GlobError& error) {
  return CommandError(platform::IoError::carrying(platform::IoErrorKind::Other, error));
}

}  // namespace

DecompressionMatcherBuilder& DecompressionMatcherBuilder::add_rule(std::string glob, std::string program,
                                                                   std::vector<std::string> arguments) {
  // The glob is stored unparsed, so a malformed one such as "a[" is reported by build(), not here.
  extra_.push_back(Rule{std::move(glob), std::move(program), std::move(arguments)});
  return *this;
}

// Works on a local copy of the rules and leaves the builder unchanged, so it can be called again;
// each call repeats the PATH lookups.
platform::Result<DecompressionMatcher, CommandError> DecompressionMatcherBuilder::build() const {
  std::vector<Rule> rules;
  if (defaults_) {
    for (const BuiltinRule& row : kBuiltinRules) {
      rules.push_back(Rule{std::string(row.glob), std::string(row.program),
                           std::vector<std::string>(row.arguments.begin(), row.arguments.end())});
    }
  }
  // Extra rules take the higher indices and so win over built-in ones. With the defaults on, the
  // first extra rule has index 12; if its glob is "*.gz", a.gz matches 0 and 12, and 12 is tried
  // first.
  rules.insert(rules.end(), extra_.begin(), extra_.end());

  DecompressionMatcher matcher;
  glob::MultiGlobBuilder globs;
  for (Rule& rule : rules) {
    platform::Result<glob::GlobPattern, glob::GlobError> parsed = glob::GlobPattern::new_(rule.glob);
    if (!parsed.ok()) return platform::make_err(glob_failure(parsed.error()));
    // Each pass adds exactly one glob and one command, which keeps glob index i and commands_[i]
    // in step. Skipping a rule whose program is missing would shift every later index.
    globs.add(std::move(parsed).value());
    platform::Result<std::string, CommandError> program = find_program_on_path(rule.program);
    // The glob is moved out only after it has been parsed above, while the program name is copied
    // because the lookup result may replace it only in the program field.
    DecompressionCommand command{std::move(rule.glob), rule.program, std::nullopt, std::move(rule.arguments)};
    // A failed lookup is not a build error: program stays empty, and the matcher passes over the
    // rule.
    if (program.ok()) command.program = std::move(program).value();
    matcher.commands_.push_back(std::move(command));
  }
  platform::Result<glob::MultiGlob, glob::GlobError> built = globs.build();
  if (!built.ok()) return platform::make_err(glob_failure(built.error()));
  matcher.globs_ = std::move(built).value();
  return matcher;
}

const DecompressionCommand* DecompressionMatcher::command_for_path(std::string_view path) const {
  const std::vector<std::size_t> matched = globs_.matches(glob::PathCandidate::new_(path));
  // Walks from the back so that the highest index wins, which relies on matches() listing indices
  // in ascending order. A rule without a program is skipped, letting an earlier usable rule take
  // the file.
  for (auto index = matched.rbegin(); index != matched.rend(); ++index) {
    const DecompressionCommand& command = commands_[*index];
    if (command.program) return &command;
  }
  return nullptr;
}

bool DecompressionMatcher::matches_path(std::string_view path) const {
  const glob::PathCandidate candidate = glob::PathCandidate::new_(path);
  // Paths that match no glob leave here without a log record. Past this point matched has at least
  // one entry, which matched.back() below needs.
  if (!globs_.is_match_candidate(candidate)) return false;
  const std::vector<std::size_t> matched = globs_.matches(candidate);
  for (std::size_t index : matched) {
    if (commands_[index].program) return true;
  }
  if (platform::log_level_enabled(platform::LogLevel::Debug)) {
    std::string message;
    // A path may hold bytes that are not UTF-8, so it is converted lossily for the message.
    searcher::encoding::append_utf8_lossy(path, message);
    message += ": not decompressed, ";
    // When several matching rules lack their program, only the last one is named, the one that
    // would have had priority.
    message += commands_[matched.back()].program_name;
    message += " was not found in PATH";
    ZK_LOG(platform::LogLevel::Debug, "zk::cli::decompression", message);
  }
  return false;
}

DecompressionReaderBuilder DecompressionReaderBuilder::with_default_rules() {
  platform::Result<DecompressionMatcher, CommandError> matcher = DecompressionMatcherBuilder().build();
  // Missing programs do not make build() fail, so the contents of PATH cannot lead here; only a
  // glob error can.
  if (!matcher.ok()) platform::fatal_internal_error("built-in matching rules should always compile");
  return DecompressionReaderBuilder(std::move(matcher).value(), CommandReaderBuilder());
}

platform::Result<DecompressionReader, CommandError> DecompressionReaderBuilder::build_for_path(
    std::string_view path) const {
  const DecompressionCommand* rule = matcher_.command_for_path(path);
  if (rule == nullptr) return DecompressionReader::open_plain(path);
  platform::ChildCommand command;
  // Dereferencing is valid because command_for_path returns only rules whose program is set.
  command.program = *rule->program;
  command.arguments = rule->arguments;
  command.arguments.push_back(path_as_argument(path));
  command.stdin_source = platform::ChildStdin::Null;
  platform::Result<CommandReader, CommandError> started = command_builder_.spawn(command);
  // A program that cannot start leaves the file to be searched as it is.
  if (!started.ok()) return DecompressionReader::open_plain(path);
  return DecompressionReader(std::move(started).value());
}

platform::Result<DecompressionReader, CommandError> DecompressionReader::open_plain(std::string_view path) {
  platform::Result<platform::File, platform::IoError> file = platform::File::open_read_only(path);
  if (!file.ok()) return platform::make_err(CommandError(std::move(file).error()));
  return DecompressionReader(std::move(file).value());
}

platform::Result<std::size_t, platform::IoError> DecompressionReader::read(std::span<char> buffer) {
  // Each constructor fills exactly one of command_ and file_, so an empty command_ means file_ is
  // set.
  if (command_) return command_->read(buffer);
  return file_->read(buffer);
}

platform::Result<void, platform::IoError> DecompressionReader::close() {
  if (command_) return command_->close();
  return {};
}

}  // namespace zk::cli
