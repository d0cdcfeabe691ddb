// The derived settings, one rule each, in the order the record applies
// them. Only the type, glob and pre-glob matchers can fail; finding the host
// name falls back silently.
#include "core/derived_settings.h"

#include <algorithm>
#include <array>
#include <span>
#include <utility>
#include <vector>

#include "cli/command_reader.h"
#include "cli/program_lookup.h"
#include "cli/system.h"
#include "cli/trim.h"
#include "ignore/parallel_walk.h"
#include "platform/child_process.h"
#include "platform/metadata.h"
#include "regex/syntax/utf8/utf8.h"

namespace zk::core {

namespace {

using platform::Error;
using platform::make_err;
using platform::Result;

// The most threads chosen without -j.
constexpr std::size_t kMaxDefaultThreads = 12;
// From this many paths on, memory maps are not used unless asked for.
constexpr std::size_t kMmapPathLimit = 11;

// Keeps only the display text of the matcher's error, so callers of derive_settings can show the
// failure but cannot tell its kind.
Error ignore_error(const ignore::IgnoreError& error) { return Error(error.display()); }

// --null-data counts as text because it makes byte 0 the line terminator in build_searcher, so the
// same byte cannot also mark a file as binary.
void set_binary_policies(const flags::LowLevelArgs& low, HighLevelArgs& high) {
  if (low.binary == flags::BinaryMode::AsText || low.null_data) {
    high.binary_explicit = searcher::BinaryPolicy::none();
    high.binary_implicit = searcher::BinaryPolicy::none();
    return;
  }
  // Past the early return the explicit policy is the same in both remaining modes; only the
  // implicit one depends on whether binary files were asked for.
  high.binary_explicit = searcher::BinaryPolicy::convert(0);
  high.binary_implicit = low.binary == flags::BinaryMode::SearchBinary ? searcher::BinaryPolicy::convert(0)
                                                                       : searcher::BinaryPolicy::quit(0);
}

// The command line's rules are appended after the defaults, so they are applied on top of them and
// not beneath.
void set_colors(const flags::LowLevelArgs& low, HighLevelArgs& high) {
  std::vector<printer::ColorSpecRule> rules = printer::default_color_rules();
  rules.insert(rules.end(), low.colors.begin(), low.colors.end());
  high.colors = printer::PrinterColors::from_rules(rules);
}

// The type changes are replayed in their stored order on top of the default definitions. The order
// matters: clearing a type and then adding to it leaves the new definition, while the reverse
// removes it. `high` is written only once the matcher has been built.
Result<void, Error> set_file_types(const flags::LowLevelArgs& low, HighLevelArgs& high) {
  ignore::FileTypeMatcherBuilder builder;
  builder.add_defaults();
  for (const flags::TypeChange& change : low.type_changes) {
    switch (change.kind) {
      case flags::TypeChange::Kind::Clear: builder.clear(change.text); break;
      case flags::TypeChange::Kind::Add:
        if (auto added = builder.add_definition(change.text); !added.ok()) {
          return make_err(ignore_error(added.error()));
        }
        break;
      case flags::TypeChange::Kind::Select: builder.select(change.text); break;
      case flags::TypeChange::Kind::Negate: builder.negate(change.text); break;
    }
  }
  // Clear, Select and Negate give no result that is checked above, so a problem with one of them
  // can only come out here.
  auto built = builder.build();
  if (!built.ok()) return make_err(ignore_error(built.error()));
  high.file_types = std::move(built).value();
  return {};
}

// Adds `globs` to `builder`; the first failure is the error.
Result<void, Error> add_globs(ignore::OverrideGlobsBuilder& builder, const std::vector<std::string>& globs) {
  for (const std::string& glob : globs) {
    // Globs added before the failing one stay in the builder; the callers return at once and do
    // not build from it.
    if (auto added = builder.add(glob); !added.ok()) return make_err(ignore_error(added.error()));
  }
  return {};
}

Result<ignore::OverrideGlobs, Error> build_globs(const ignore::OverrideGlobsBuilder& builder) {
  auto built = builder.build();
  if (!built.ok()) return make_err(ignore_error(built.error()));
  return std::move(built).value();
}

Result<void, Error> set_override_globs(const flags::LowLevelArgs& low, std::string_view cwd, HighLevelArgs& high) {
  // With no globs of either kind the builder is skipped, and `cwd` is not used.
  if (low.globs.empty() && low.iglobs.empty()) {
    high.override_globs = ignore::OverrideGlobs::empty();
    return {};
  }
  ignore::OverrideGlobsBuilder builder(cwd);
  // The case setting applies to the globs added after it, so it is set once for each group. The
  // order of these four steps is what keeps --glob patterns under their own flag while --iglob
  // patterns ignore case in any event.
  builder.set_case_insensitive(low.glob_case_insensitive);
  if (auto added = add_globs(builder, low.globs); !added.ok()) return added;
  builder.set_case_insensitive(true);
  if (auto added = add_globs(builder, low.iglobs); !added.ok()) return added;
  auto built = build_globs(builder);
  if (!built.ok()) return std::move(built).take_error();
  high.override_globs = std::move(built).value();
  return {};
}

// Unlike the override globs, these keep the builder's default case handling; glob_case_insensitive
// is not consulted.
Result<void, Error> set_preprocessor_globs(const flags::LowLevelArgs& low, std::string_view cwd,
                                           HighLevelArgs& high) {
  if (low.pre_glob.empty()) {
    high.preprocessor_globs = ignore::OverrideGlobs::empty();
    return {};
  }
  ignore::OverrideGlobsBuilder builder(cwd);
  if (auto added = add_globs(builder, low.pre_glob); !added.ok()) return added;
  auto built = build_globs(builder);
  if (!built.ok()) return std::move(built).take_error();
  high.preprocessor_globs = std::move(built).value();
  return {};
}

// --vimgrep rules out headings even when one was asked for: `--heading --vimgrep` gives false.
// Otherwise an explicit choice wins, and without one headings follow the terminal.
bool heading_of(const flags::LowLevelArgs& low, bool stdout_is_terminal) {
  if (low.heading) return *low.heading && !low.vimgrep;
  return stdout_is_terminal && !low.vimgrep;
}

// Sorting and a single file force one thread, even over an explicit -j. A -j of 0 counts as not
// given.
std::size_t threads_of(const flags::LowLevelArgs& low, const MachineFacts& facts, const HighLevelArgs& high) {
  if (high.sort || high.single_file) return 1;
  // A count beyond what the walk can run is lowered to its ceiling.
  if (low.threads && *low.threads != 0) {
    // The minimum is taken in 64 bits before the cast, so a huge count is lowered to the ceiling
    // and not truncated by a narrower size_t.
    return static_cast<std::size_t>(std::min<std::uint64_t>(*low.threads, ignore::ParallelDirWalk::kMaxWorkers));
  }
  // A reported parallelism of 0 still has to give one worker. Otherwise the number is capped: 4
  // stays 4, and 16 becomes 12.
  if (facts.available_parallelism == 0) return 1;
  return std::min(facts.available_parallelism, kMaxDefaultThreads);
}

// None and an empty string are different answers: none means no separator between files, while the
// empty string is a separator that is present but has no text. Reads `high.heading`, which must be
// settled first.
std::optional<std::string> file_separator_of(const flags::LowLevelArgs& low, const HighLevelArgs& high) {
  if (high.run_mode.kind != RunMode::Kind::Search || high.run_mode.search != SearchMode::Standard) {
    return std::nullopt;
  }
  if (high.heading) return std::string();
  if (low.context.kind == ContextMode::Kind::Passthru) return std::nullopt;
  const flags::ContextLimits& limits = low.context.limits;
  const std::uint64_t before = limits.before.value_or(limits.both.value_or(0));
  const std::uint64_t after = limits.after.value_or(limits.both.value_or(0));
  // Context of 0 on both sides counts as no context, so `-A 0` yields no separator. When the
  // context separator itself is absent, the files get none either.
  if ((before != 0 || after != 0) && low.context_separator) return *low.context_separator;
  return std::nullopt;
}

// The first rule that applies decides: an explicit choice, then quiet, then a run that is not a
// search, then the mode, and for standard output the terminal. `high.column` must already be set.
bool line_number_of(const flags::LowLevelArgs& low, const HighLevelArgs& high) {
  if (low.line_number) return *low.line_number;
  if (low.quiet) return false;
  if (high.run_mode.kind != RunMode::Kind::Search) return false;
  switch (high.run_mode.search) {
    case SearchMode::FilesWithMatches:
    case SearchMode::FilesWithoutMatch:
    case SearchMode::Count:
    case SearchMode::CountMatches: return false;
    case SearchMode::JSON: return true;
    case SearchMode::Standard: break;
  }
  if (high.stdout_is_terminal) {
    const bool only_stdin = high.paths.size() == 1 && high.paths.front() == "-";
    // For standard input alone on a terminal, numbers are off unless columns or --vimgrep ask for
    // them. As --vimgrep turns the column on by default, it matters here only when the column was
    // explicitly turned off.
    if (only_stdin && !high.column) return low.vimgrep;
    return true;
  }
  return high.column || low.vimgrep;
}

// "-" and the implied "./" are never regular files.
bool is_regular_file(const OsString& path) {
  if (path == "-") return false;
  // A path whose metadata cannot be read counts as not regular, which only turns memory maps off
  // and reports no error.
  auto metadata = platform::metadata_of_path(path);
  return metadata.ok() && metadata.value().kind == platform::FileKind::Regular;
}

// An explicit choice returns before any path is examined. Under Auto the length is tested before
// the metadata, so a long list costs no file system queries: 10 regular files still allow maps, 11
// do not. One path that is not a regular file rules maps out for the whole run.
searcher::MmapPolicy mmap_policy_of(const flags::LowLevelArgs& low, const HighLevelArgs& high) {
  switch (low.mmap) {
    case flags::MmapMode::Never: return searcher::MmapPolicy::Never;
    case flags::MmapMode::AlwaysTry: return searcher::MmapPolicy::Auto;
    case flags::MmapMode::Auto: break;
  }
  if (high.paths.size() >= kMmapPathLimit) return searcher::MmapPolicy::Never;
  for (const OsString& path : high.paths) {
    if (!is_regular_file(path)) return searcher::MmapPolicy::Never;
  }
  return searcher::MmapPolicy::Auto;
}

// The trimmed standard output of `program`, or none on any failure.
std::optional<std::string> host_from_program(const OsString& program) {
  platform::ChildCommand command;
  auto found = cli::find_program_on_path(program);
  if (!found.ok()) return std::nullopt;
  command.program = std::move(found).value();
  // The null device keeps the program from consuming the standard input that zk itself may have to
  // search.
  command.stdin_source = platform::ChildStdin::Null;
  auto reader = cli::CommandReader::spawn_default(command);
  if (!reader.ok()) return std::nullopt;
  std::string output;
  std::array<char, 4096> buffer;
  // A read of 0 bytes is the end of the output. An error part of the way through discards what was
  // already read, so a cut-off name is not used.
  for (;;) {
    auto read = reader.value().read(buffer);
    if (!read.ok()) return std::nullopt;
    if (read.value() == 0) break;
    output.append(buffer.data(), read.value());
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(output.data());
  if (!regex::syntax::utf8::is_valid_utf8(std::span<const std::uint8_t>(bytes, output.size()))) return std::nullopt;
  const std::string_view trimmed = cli::trim_white_space(output);
  if (trimmed.empty()) return std::nullopt;
  // `trimmed` is a view into the local `output`, so the name has to be copied before returning.
  return std::string(trimmed);
}

}  // namespace

// A program that fails, prints invalid UTF-8 or prints only white space is treated like no program
// at all, and the system's name is used.
std::optional<std::string> hyperlink_host_name(const std::optional<OsString>& program) {
  if (program) {
    if (auto host = host_from_program(*program)) return host;
  }
  return cli::system_hostname();
}

// The order of the steps is part of the contract, since later rules read fields of `high` written
// by earlier ones. On an error the record is left partly filled, so the caller must not use it.
Result<void, Error> derive_settings(const flags::LowLevelArgs& low, const MachineFacts& facts, std::string_view cwd,
                                    HighLevelArgs& high) {
  const bool searching = high.run_mode.kind == RunMode::Kind::Search;
  set_binary_policies(low, high);
  set_colors(low, high);

  printer::HyperlinkEnv env;
  if (auto host = hyperlink_host_name(low.hostname_bin)) env.set_host(std::move(host));
  high.hyperlink_settings = printer::HyperlinkSettings(std::move(env), low.hyperlink_format);

  // JSON output turns statistics on without --stats. Runs that are not searches have them cleared
  // even when --stats was given.
  if (searching && (low.stats || high.run_mode.search == SearchMode::JSON)) {
    high.stats = printer::SearchStats();
  } else {
    high.stats.reset();
  }

  if (auto typed = set_file_types(low, high); !typed.ok()) return typed;
  if (auto globbed = set_override_globs(low, cwd, high); !globbed.ok()) return globbed;
  if (auto globbed = set_preprocessor_globs(low, cwd, high); !globbed.ok()) return globbed;

  // Only Auto depends on the terminal; an explicit colour mode is kept when output goes to a file
  // or a pipe.
  high.color_mode = low.color == ColorMode::Auto && !high.stdout_is_terminal ? ColorMode::Never : low.color;
  // Set before line_number_of runs, which reads it.
  high.column = low.column.value_or(low.vimgrep);
  high.heading = heading_of(low, high.stdout_is_terminal);
  // Needs `high.stats` from above. `-q` stops at the first match, but `-q --stats` and `-q --json`
  // go on, because the statistics have to cover the whole search.
  high.quit_on_match = low.quiet && !high.stats;
  high.path_terminator = low.null ? std::optional<std::uint8_t>(0) : std::nullopt;
  high.threads = threads_of(low, facts, high);
  high.with_filename = low.with_filename.value_or(low.vimgrep || !high.single_file);
  // Comes after the heading, because a heading changes the separator to the empty string.
  high.file_separator = file_separator_of(low, high);
  high.line_number = line_number_of(low, high);
  high.mmap_policy = mmap_policy_of(low, high);
  return {};
}

}  // namespace zk::core
