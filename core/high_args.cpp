// Making the high-level record, step by step: the sort check, the search
// mode, standard output, the current directory, the patterns, the paths,
// the derived settings (core/derived_settings.cpp) and the fields taken over
// unchanged. The first failing step ends construction with its error.
#include "core/high_args.h"

#include <string_view>
#include <unordered_set>
#include <utility>

#include "cli/patterns.h"
#include "cli/system.h"
#include "core/derived_settings.h"
#include "platform/descriptor.h"
#include "platform/directory.h"
#include "platform/fatal.h"
#include "platform/metadata.h"
#include "platform/process.h"
#include "platform/processors.h"
#include "searcher/encoding/lossy_utf8.h"

namespace zk::core {

namespace {

using platform::Error;
using platform::make_err;
using platform::Result;

// The running program's own file, whose times the sort keys need.
constexpr std::string_view kOwnExecutable = "/proc/self/exe";

// Why a file system keeps no creation time for the program's own file.
constexpr std::string_view kNoCreationTime = "creation time is not available for this file system";

// An absent mode stays absent, and the later steps read that as "no sort". A reversed
// last-modified mode, for example, becomes `{Descending, Modified}`.
std::optional<SortSpec> sort_spec_of(const std::optional<flags::SortMode>& mode) {
  if (!mode) return std::nullopt;
  SortSpec spec;
  spec.order = mode->reverse ? SortSpec::Order::Descending : SortSpec::Order::Ascending;
  switch (mode->kind) {
    case flags::SortKind::Path: spec.key = SortSpec::Key::Path; break;
    case flags::SortKind::LastModified: spec.key = SortSpec::Key::Modified; break;
    case flags::SortKind::LastAccessed: spec.key = SortSpec::Key::Accessed; break;
    case flags::SortKind::Created: spec.key = SortSpec::Key::Created; break;
  }
  return spec;
}

// A sort by a time needs that time of files; the program's own file stands
// in for all of them.
Result<void, Error> check_sort_support(const std::optional<SortSpec>& sort) {
  // Paths are known without asking the file system, so a path sort never touches the metadata
  // below.
  if (!sort || sort->key == SortSpec::Key::Path) return {};
  std::string_view prefix;
  switch (sort->key) {
    case SortSpec::Key::Modified: prefix = "sorting by last modified isn't supported: "; break;
    case SortSpec::Key::Accessed: prefix = "sorting by last accessed isn't supported: "; break;
    case SortSpec::Key::Created: prefix = "sorting by creation time isn't supported: "; break;
    // The early return above already took this key. The case is here so that the switch names
    // every key, and `prefix` is set whenever control goes past it.
    case SortSpec::Key::Path: return {};
  }
  // A failed read refuses the sort before any pattern or path is looked at, with the key's prefix
  // in front of the system's message.
  auto metadata = platform::metadata_of_path(kOwnExecutable);
  if (!metadata.ok()) return make_err(Error(std::string(prefix) + metadata.error().display()));
  // Creation time is optional within otherwise good metadata, so it needs a test of its own after
  // the read has succeeded.
  if (sort->key == SortSpec::Key::Created && !metadata.value().created) {
    return make_err(Error(std::string(prefix) + std::string(kNoCreationTime)));
  }
  return {};
}

// Settles how the counting modes combine with -o and -v. At most one change is made: -c -o -v
// becomes `CountMatches` in the first branch, and the `else` keeps the second branch from turning
// it back into `Count`. Modes other than a search pass through untouched.
RunMode adjusted_run_mode(RunMode mode, const flags::LowLevelArgs& low) {
  if (mode.kind != RunMode::Kind::Search) return mode;
  if (mode.search == SearchMode::Count && low.only_matching) {
    mode.search = SearchMode::CountMatches;
  } else if (mode.search == SearchMode::CountMatches && low.invert_match) {
    mode.search = SearchMode::Count;
  }
  return mode;
}

// Asks the platform first and uses PWD only when that fails, so a stale PWD cannot override a
// working answer.
Result<std::string, Error> current_directory() {
  auto cwd = platform::current_directory();
  if (cwd.ok()) return std::move(cwd).value();
  // An empty PWD counts as unset. The error below then reports the platform's failure, not the
  // missing variable.
  if (auto pwd = platform::environment_variable("PWD"); pwd && !pwd->empty()) return std::move(*pwd);
  return make_err(
      Error("failed to get current working directory: " + cwd.error().display() + "\ndid your CWD get deleted?"));
}

// Whether `path`, compared component by component, is "-" (trailing
// separators do not count).
bool is_dash_path(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  // The loop stops at one character, so "-//" is reduced to "-" and matches, while "/" stays "/"
  // and does not.
  return path == "-";
}

// The patterns and whether standard input was read for them. The first
// positional argument is the pattern when no -e or -f was given.
struct PatternsRead {
  // Runs parallel to `origins`: entry i of one belongs to entry i of the other.
  std::vector<std::string> patterns;
  std::vector<PatternOrigin> origins;
  // One name per -f read, in command-line order; a file given twice has two entries, and
  // `PatternOrigin::file` indexes this list.
  std::vector<std::string> files;
  bool stdin_consumed = false;
};

// Takes the pattern texts out of `low` and, when the pattern is positional, removes it from
// `low.positional`. What is left there afterwards is exactly the list of paths, so this must run
// before `choose_paths`.
Result<PatternsRead, Error> read_patterns(flags::LowLevelArgs& low) {
  PatternsRead read;
  std::unordered_set<std::string> seen;
  auto add = [&](std::string pattern, PatternOrigin origin) {
    // A repeat is dropped before either list grows, which keeps the two lists aligned and lets the
    // first origin win. The set gets a copy because the pattern itself is moved on the next line.
    if (!seen.insert(pattern).second) return;
    read.patterns.push_back(std::move(pattern));
    read.origins.push_back(origin);
  };
  // With any -e or -f present this branch is skipped, and every positional argument stays a path:
  // in `-e foo bar`, "bar" is a path.
  if (low.patterns.empty()) {
    if (low.positional.empty()) return make_err(Error("zarnok requires at least one pattern to execute a search"));
    OsString first = std::move(low.positional.front());
    low.positional.erase(low.positional.begin());
    auto pattern = cli::bytes_to_pattern(first);
    if (!pattern.ok()) return make_err(Error("pattern given is not valid UTF-8"));
    add(std::move(pattern).value(), PatternOrigin{});
    return read;
  }
  for (flags::PatternSource& source : low.patterns) {
    if (source.kind == flags::PatternSource::Kind::Regexp) {
      add(std::move(source.text), PatternOrigin{});
      continue;
    }
    Result<std::vector<std::string>, platform::IoError> listed = std::vector<std::string>{};
    if (is_dash_path(source.text)) {
      // Standard input can be read through only once, so a second `-f -` is an error instead of an
      // empty pattern list.
      if (read.stdin_consumed) {
        return make_err(Error("error reading -f/--file from stdin: stdin has already been consumed"));
      }
      listed = cli::patterns_from_stdin();
      read.stdin_consumed = true;
      read.files.emplace_back("<stdin>");
    } else {
      listed = cli::patterns_from_file(source.text);
      // The file is opened by its raw name, but the name kept for messages is made valid UTF-8,
      // since a file name may hold any bytes.
      read.files.emplace_back();
      searcher::encoding::append_utf8_lossy(source.text, read.files.back());
    }
    if (!listed.ok()) return make_err(Error::from_io(std::move(listed).error()));
    // Each line of the file is one pattern, so a pattern's line is its place
    // in the list.
    const std::size_t file = read.files.size() - 1;
    for (std::size_t i = 0; i < listed.value().size(); ++i) {
      add(std::move(listed.value()[i]), PatternOrigin{file, i + 1});
    }
  }
  return read;
}

struct PathsChosen {
  std::vector<OsString> paths;
  // True when the user named no path and one was filled in.
  bool implicit = false;
  // True for standard input alone or for one path that is not known to be a directory.
  bool single_file = false;
};

// Decides between the given paths and an implied one. `positional` is taken by value because it
// becomes the result when it is not empty.
Result<PathsChosen, Error> choose_paths(std::vector<OsString> positional, bool stdin_consumed, const RunMode& mode) {
  PathsChosen chosen;
  // Patterns from standard input leave nothing there to search, so an explicit "-" among the paths
  // is refused.
  if (stdin_consumed) {
    for (const OsString& path : positional) {
      if (path == "-") {
        return make_err(Error("error: attempted to read patterns from stdin while also searching stdin"));
      }
    }
  }
  if (positional.empty()) {
    chosen.implicit = true;
    // The cheap tests come first, so readability is asked only for a search that still has its
    // input. `-f -` without paths therefore searches "./", as does `--files` with a pipe attached.
    if (mode.kind == RunMode::Kind::Search && !stdin_consumed && cli::stdin_is_readable()) {
      chosen.paths.push_back("-");
      chosen.single_file = true;
    } else {
      chosen.paths.push_back("./");
    }
    return chosen;
  }
  // Two or more paths leave `single_file` false, even if each of them is a plain file.
  if (positional.size() == 1) {
    const OsString& only = positional.front();
    if (only == "-") {
      chosen.single_file = true;
    } else {
      auto metadata = platform::metadata_of_path(only);
      // A path whose metadata cannot be read counts as a single file; it is kept in the list and
      // raises no error here.
      chosen.single_file = !metadata.ok() || metadata.value().kind != platform::FileKind::Directory;
    }
  }
  chosen.paths = std::move(positional);
  return chosen;
}

MatchBoundary boundary_of(const std::optional<flags::BoundaryMode>& mode) {
  if (!mode) return MatchBoundary::None;
  return *mode == flags::BoundaryMode::Line ? MatchBoundary::WholeLine : MatchBoundary::Word;
}

// Moves strings and lists out of `low`, so it has to be the last step to use that record.
void take_over(flags::LowLevelArgs& low, HighLevelArgs& high) {
  high.dfa_size_limit = low.dfa_size_limit;
  high.regex_size_limit = low.regex_size_limit;
  high.max_columns = low.max_columns;
  high.max_count = low.max_count;
  high.max_filesize = low.max_filesize;
  high.max_depth = low.max_depth;
  high.context = low.context;
  high.encoding = low.encoding;
  high.field_context_separator = std::move(low.field_context_separator);
  high.field_match_separator = std::move(low.field_match_separator);
  high.context_separator = std::move(low.context_separator);
  high.replacement = std::move(low.replace);
  high.preprocessor = std::move(low.pre);
  high.path_separator = low.path_separator;
  high.ignore_files = std::move(low.ignore_file);
  high.byte_offset = low.byte_offset;
  high.crlf = low.crlf;
  high.fixed_strings = low.fixed_strings;
  high.follow = low.follow;
  high.hidden = low.hidden;
  high.ignore_file_case_insensitive = low.ignore_file_case_insensitive;
  high.include_zero = low.include_zero;
  high.invert_match = low.invert_match;
  high.max_columns_preview = low.max_columns_preview;
  high.multiline = low.multiline;
  high.multiline_dotall = low.multiline_dotall;
  high.no_ignore_dot = low.no_ignore_dot;
  high.no_ignore_exclude = low.no_ignore_exclude;
  high.no_ignore_files = low.no_ignore_files;
  high.no_ignore_global = low.no_ignore_global;
  high.no_ignore_parent = low.no_ignore_parent;
  high.no_ignore_vcs = low.no_ignore_vcs;
  high.no_require_git = low.no_require_git;
  high.no_unicode = low.no_unicode;
  high.null_data = low.null_data;
  high.one_file_system = low.one_file_system;
  high.only_matching = low.only_matching;
  high.quiet = low.quiet;
  high.search_zip = low.search_zip;
  high.stop_on_nonmatch = low.stop_on_nonmatch;
  high.trim = low.trim;
  high.vimgrep = low.vimgrep;
  high.boundary = boundary_of(low.boundary);
  high.buffer_mode = low.buffer;
  high.case_mode = low.case_mode;
  high.engine = low.engine;
}

}  // namespace

MachineFacts MachineFacts::probe() {
  return MachineFacts{platform::descriptor_is_terminal(1), platform::processor_count()};
}

Result<HighLevelArgs, Error> HighLevelArgs::from_low_level(flags::LowLevelArgs low) {
  return from_low_level(std::move(low), MachineFacts::probe());
}

Result<HighLevelArgs, Error> HighLevelArgs::from_low_level(flags::LowLevelArgs low, const MachineFacts& facts) {
  // A special mode here is a mistake of the calling code, not of the user, so it does not go
  // through the returned error.
  if (low.special) platform::fatal_internal_error("a record with a special mode reached the high-level derivation");
  HighLevelArgs high;
  high.sort = sort_spec_of(low.sort);
  if (auto checked = check_sort_support(high.sort); !checked.ok()) return std::move(checked).take_error();
  high.run_mode = adjusted_run_mode(low.mode, low);
  high.stdout_is_terminal = facts.stdout_is_terminal;
  // Fetched before the patterns, so a failure ends the construction while standard input is still
  // unread.
  auto cwd = current_directory();
  if (!cwd.ok()) return std::move(cwd).take_error();

  bool stdin_consumed = false;
  // Only a search has patterns. In other modes the first positional argument stays a path, and
  // `stdin_consumed` stays false.
  if (high.run_mode.kind == RunMode::Kind::Search) {
    auto read = read_patterns(low);
    if (!read.ok()) return std::move(read).take_error();
    high.patterns = std::move(read.value().patterns);
    high.pattern_origins = std::move(read.value().origins);
    high.pattern_files = std::move(read.value().files);
    stdin_consumed = read.value().stdin_consumed;
  }
  auto chosen = choose_paths(std::move(low.positional), stdin_consumed, high.run_mode);
  if (!chosen.ok()) return std::move(chosen).take_error();
  high.paths = std::move(chosen.value().paths);
  high.paths_implicit = chosen.value().implicit;
  high.single_file = chosen.value().single_file;

  // Runs once sort, mode, patterns and paths are in `high`, and before `take_over` empties parts
  // of `low`.
  if (auto derived = derive_settings(low, facts, cwd.value(), high); !derived.ok()) {
    return std::move(derived).take_error();
  }
  take_over(low, high);
  return high;
}

}  // namespace zk::core
