// The high-level argument record: the settled form of the command line that
// every later step of a run reads.
//
// `HighLevelArgs::from_low_level` consumes the low-level record once: it
// checks that the requested sort is possible, settles the search mode, reads
// the patterns (from -e, pattern files or standard input, each pattern kept
// once), decides the paths (the implied "-" or "./" when none is given) and
// derives every setting that depends on other settings or on the machine
// (terminal, threads, host name, compiled globs and types). It prints
// nothing and sets no process-wide switch; the record never changes after.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/flags/low_args.h"
#include "core/haystack.h"
#include "ignore/file_types.h"
#include "ignore/override.h"
#include "ignore/walk.h"
#include "platform/error.h"
#include "platform/result.h"
#include "printer/color_spec.h"
#include "printer/color_writer.h"
#include "printer/hyperlink.h"
#include "printer/path_list.h"
#include "printer/print_buffer.h"
#include "printer/search_stats.h"
#include "printer/stdout_stream.h"
#include "regexmatcher/config.h"
#include "regexmatcher/matcher.h"
#include "searcher/line_buffer.h"
#include "searcher/line_searcher.h"

namespace zk::core {

template <printer::ColorWriter W>
class PrinterChoice;
template <printer::ColorWriter W>
class SearchWorker;

using flags::BufferMode;
using flags::CaseMode;
using flags::ColorMode;
using flags::ContextMode;
using flags::EncodingMode;
using flags::EngineChoice;
using flags::OsString;
using flags::RunMode;
using flags::SearchMode;

// A requested order of the searched files.
struct SortSpec {
  enum class Order : std::uint8_t { Ascending, Descending };
  enum class Key : std::uint8_t { Path, Modified, Accessed, Created };
  Order order = Order::Ascending;
  Key key = Key::Path;

  bool operator==(const SortSpec&) const = default;
};

// Where a match must begin and end: anywhere, at word boundaries (-w) or at
// the line's ends (-x).
enum class MatchBoundary : std::uint8_t { None, WholeLine, Word };

// What the record reads of the machine; probed for a real run, given by tests.
struct MachineFacts {
  bool stdout_is_terminal = false;
  // Processors available to the process, 0 when unknown.
  std::size_t available_parallelism = 0;

  // Standard output's terminal test and the platform's processor count.
  static MachineFacts probe();
};

// Where a pattern was first given: a line of a pattern file, or the
// command line.
struct PatternOrigin {
  // The file's index in `HighLevelArgs::pattern_files`; none for the
  // command line.
  std::optional<std::size_t> file;
  // The line of the file, from 1.
  std::uint64_t line = 0;
};

struct HighLevelArgs {
  // The record of `low`, which carries no special mode, with the machine
  // probed; the first failing step's error otherwise.
  static platform::Result<HighLevelArgs, platform::Error> from_low_level(flags::LowLevelArgs low);
  // The same with the machine described by `facts`.
  static platform::Result<HighLevelArgs, platform::Error> from_low_level(flags::LowLevelArgs low,
                                                                         const MachineFacts& facts);

  // What the run does (the stand-in's accessor, kept for the run driver).
  const RunMode& mode() const { return run_mode; }

  // The builders of what searches and prints; they only read the record.
  // The line searcher: terminator, context, encoding, inversion, line
  // numbers, memory maps and multi-line from the record, binary detection
  // off (the worker sets it per haystack).
  searcher::LineSearcher build_searcher() const;
  // The printer for `mode` over `writer`: the quiet summary printer under
  // --quiet whatever the mode, else standard, summary of the mode's kind,
  // or JSON.
  PrinterChoice<printer::StdoutStream> build_printer(SearchMode mode, printer::StdoutStream writer) const;
  PrinterChoice<printer::PrintBuffer> build_printer(SearchMode mode, printer::PrintBuffer writer) const;
  // The printer of --files paths over `writer`.
  printer::PathListPrinter<printer::StdoutStream> build_path_printer(printer::StdoutStream writer) const;
  // The search worker over the matcher, searcher and printer, with the
  // preprocessor resolved on PATH; the lookup's error otherwise.
  platform::Result<SearchWorker<printer::StdoutStream>, platform::Error> build_search_worker(
      regexmatcher::RegexBackedMatcher matcher, searcher::LineSearcher searcher,
      PrinterChoice<printer::StdoutStream> printer) const;
  platform::Result<SearchWorker<printer::PrintBuffer>, platform::Error> build_search_worker(
      regexmatcher::RegexBackedMatcher matcher, searcher::LineSearcher searcher,
      PrinterChoice<printer::PrintBuffer> printer) const;
  // Standard output for the type listing, the serial search and the file
  // listing: line-buffered under --line-buffered, or without a buffering
  // flag when standard output is a terminal; block-buffered otherwise; in
  // the record's colour mode.
  printer::StdoutStream build_stdout() const;

  // The matcher of the record's `engine`: the regex-backed one (its error's
  // message kept, its causes dropped); for Auto the regex-backed one or an
  // error showing its failure beside PCRE2's; for PCRE2 the error that
  // PCRE2 is not available.
  platform::Result<regexmatcher::RegexBackedMatcher, platform::Error> build_matcher() const;
  // The regex-backed matcher of every pattern under `regex_matcher_config`;
  // a failure's message carries the multi-line and text-mode hints where
  // they apply, and an error of the syntax of a pattern-file line starts
  // with "{file}:{line}: ".
  platform::Result<regexmatcher::RegexBackedMatcher, platform::Error> build_regex_matcher() const;
  // The matcher configuration the record asks for.
  regexmatcher::RegexBackedConfig regex_matcher_config() const;

  // The haystacks of `walk` in the order of `sort`: the walk itself when
  // there is no sort or it is ascending by path (the walk sorts each
  // directory), else every haystack collected and sorted stably.
  std::unique_ptr<HaystackIterator> sort_haystacks(std::unique_ptr<HaystackIterator> walk) const;

  // The walk builder of the record: roots, --ignore-file rule sets (their
  // problems printed, never an error), limits, the own-output rule for a
  // search, overrides, types, ignore switches, ".zkignore" and the sibling
  // order of an ascending path sort. The result never holds an error.
  platform::Result<ignore::DirWalkBuilder, platform::Error> configure_walk() const;

  // Run, patterns and paths.
  RunMode run_mode;
  std::vector<std::string> patterns;  // each once, in order of first appearance
  // Per pattern, where it was first given.
  std::vector<PatternOrigin> pattern_origins;
  // The names of the pattern files read, as messages show them; standard
  // input is "<stdin>".
  std::vector<std::string> pattern_files;
  std::vector<OsString> paths;        // never empty
  bool paths_implicit = false;
  bool single_file = false;
  bool stdout_is_terminal = false;
  std::optional<SortSpec> sort;

  // Derived settings.
  std::size_t threads = 1;
  bool with_filename = false;
  bool heading = false;
  bool column = false;
  bool line_number = false;
  std::optional<std::string> file_separator;
  std::optional<std::uint8_t> path_terminator;
  searcher::MmapPolicy mmap_policy = searcher::MmapPolicy::Never;
  searcher::BinaryPolicy binary_explicit = searcher::BinaryPolicy::none();
  searcher::BinaryPolicy binary_implicit = searcher::BinaryPolicy::none();
  ColorMode color_mode = ColorMode::Never;
  printer::PrinterColors colors;
  printer::HyperlinkSettings hyperlink_settings;
  std::optional<printer::SearchStats> stats;
  bool quit_on_match = false;
  ignore::OverrideGlobs override_globs = ignore::OverrideGlobs::empty();
  ignore::OverrideGlobs preprocessor_globs = ignore::OverrideGlobs::empty();
  ignore::FileTypeMatcher file_types = ignore::FileTypeMatcher::empty();

  // Taken over from the low-level record.
  std::optional<std::uint64_t> dfa_size_limit;
  std::optional<std::uint64_t> regex_size_limit;
  std::optional<std::uint64_t> max_columns;
  std::optional<std::uint64_t> max_count;
  std::optional<std::uint64_t> max_filesize;
  std::optional<std::uint64_t> max_depth;
  ContextMode context;
  EncodingMode encoding;
  std::string field_context_separator;
  std::string field_match_separator;
  std::optional<std::string> context_separator;
  std::optional<std::string> replacement;
  std::optional<OsString> preprocessor;
  std::optional<std::uint8_t> path_separator;
  std::vector<OsString> ignore_files;
  bool byte_offset = false;
  bool crlf = false;
  bool fixed_strings = false;
  bool follow = false;
  bool hidden = false;
  bool ignore_file_case_insensitive = false;
  bool include_zero = false;
  bool invert_match = false;
  bool max_columns_preview = false;
  bool multiline = false;
  bool multiline_dotall = false;
  bool no_ignore_dot = false;
  bool no_ignore_exclude = false;
  bool no_ignore_files = false;
  bool no_ignore_global = false;
  bool no_ignore_parent = false;
  bool no_ignore_vcs = false;
  bool no_require_git = false;
  bool no_unicode = false;
  bool null_data = false;
  bool one_file_system = false;
  bool only_matching = false;
  bool quiet = false;
  bool search_zip = false;
  bool stop_on_nonmatch = false;
  bool trim = false;
  bool vimgrep = false;
  MatchBoundary boundary = MatchBoundary::None;
  BufferMode buffer_mode = BufferMode::Auto;
  CaseMode case_mode = CaseMode::Sensitive;
  EngineChoice engine = EngineChoice::Default;
};

}  // namespace zk::core
