// The low-level argument record: what the command line said, one field per
// setting a flag can make, in the most direct form.
//
// The flag parser fills a fresh default record in command-line order; each
// flag's update handler writes its fields (the last occurrence of a single
// setting wins, lists accumulate). Nothing here looks at the environment:
// terminals, the current directory and the file system are consulted only
// when the high-level record is derived from this one. Also here: the value
// conversions every handler shares, with their exact messages.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/flags/flag_value.h"
#include "platform/error.h"
#include "platform/result.h"
#include "printer/color_spec.h"
#include "printer/hyperlink.h"
#include "searcher/line_searcher.h"

namespace zk::core::flags {

// The modes that replace a search: help and version texts.
enum class SpecialMode : std::uint8_t { HelpShort, HelpLong, VersionShort, VersionLong, VersionPCRE2 };

// The output form of a search.
enum class SearchMode : std::uint8_t { Standard, FilesWithMatches, FilesWithoutMatch, Count, CountMatches, JSON };

// The documentation that --generate writes.
enum class GenerateMode : std::uint8_t { Man, CompleteBash, CompleteZsh, CompleteFish, CompletePowerShell };

// What a run does: search (with an output form), list files, list types or
// generate documentation (of a kind).
struct RunMode {
  enum class Kind : std::uint8_t { Search, Files, Types, Generate };

  Kind kind = Kind::Search;
  SearchMode search = SearchMode::Standard;  // meaningful for Search only
  GenerateMode generate = GenerateMode::Man;  // meaningful for Generate only

  static RunMode make_search(SearchMode mode) { return {Kind::Search, mode, GenerateMode::Man}; }
  static RunMode make_files() { return {Kind::Files, SearchMode::Standard, GenerateMode::Man}; }
  static RunMode make_types() { return {Kind::Types, SearchMode::Standard, GenerateMode::Man}; }
  static RunMode make_generate(GenerateMode mode) { return {Kind::Generate, SearchMode::Standard, mode}; }

  // Equal when the kinds are equal and so is the part the kind carries.
  bool operator==(const RunMode& other) const {
    if (kind != other.kind) return false;
    if (kind == Kind::Search) return search == other.search;
    if (kind == Kind::Generate) return generate == other.generate;
    return true;
  }
};

// Where a pattern comes from: a -e text (valid UTF-8) or a -f path (any
// bytes; "-" names standard input, decided later).
struct PatternSource {
  enum class Kind : std::uint8_t { Regexp, File };
  Kind kind;
  std::string text;  // the pattern, or the path of a pattern file

  bool operator==(const PatternSource&) const = default;
};

// The three context counts, kept apart: before (-B), after (-A), both (-C).
struct ContextLimits {
  std::optional<std::uint64_t> before;
  std::optional<std::uint64_t> after;
  std::optional<std::uint64_t> both;

  bool operator==(const ContextLimits&) const = default;
};

// Every line (passthrough), or context limited by the three counts.
struct ContextMode {
  enum class Kind : std::uint8_t { Passthru, Limited };
  Kind kind = Kind::Limited;
  ContextLimits limits;  // meaningful for Limited only

  bool operator==(const ContextMode&) const = default;
};

// One file-type request, in command-line order.
struct TypeChange {
  enum class Kind : std::uint8_t { Clear, Add, Select, Negate };
  Kind kind;
  std::string text;  // a type name, or for Add a type definition

  bool operator==(const TypeChange&) const = default;
};

// How inputs are decoded: detect a byte-order mark per file (Auto), always
// transcode from one encoding (Some), or search raw bytes (Disabled).
struct EncodingMode {
  enum class Kind : std::uint8_t { Auto, Some, Disabled };
  Kind kind = Kind::Auto;
  std::optional<searcher::InputEncoding> encoding;  // present exactly for Some

  static EncodingMode make_auto() { return {}; }
  static EncodingMode make_some(searcher::InputEncoding encoding) { return {Kind::Some, encoding}; }
  static EncodingMode make_disabled() { return {Kind::Disabled, std::nullopt}; }

  bool operator==(const EncodingMode&) const = default;
};

enum class SortKind : std::uint8_t { Path, LastModified, LastAccessed, Created };

struct SortMode {
  bool reverse = false;
  SortKind kind = SortKind::Path;

  bool operator==(const SortMode&) const = default;
};

enum class BinaryMode : std::uint8_t { Auto, SearchBinary, AsText };
enum class BoundaryMode : std::uint8_t { Line, Word };
enum class BufferMode : std::uint8_t { Auto, Line, Block };
enum class CaseMode : std::uint8_t { Sensitive, Insensitive, Smart };
enum class ColorMode : std::uint8_t { Never, Auto, Always, Ansi };
enum class EngineChoice : std::uint8_t { Default, Auto, PCRE2 };
enum class LoggingMode : std::uint8_t { Debug, Trace };
enum class MmapMode : std::uint8_t { Auto, AlwaysTry, Never };

// The record. Owns all it holds; written only by the parser and the flags'
// update handlers, read by program entry and the high-level derivation.
struct LowLevelArgs {
  // Run control and arguments.
  std::optional<SpecialMode> special;
  RunMode mode;
  std::vector<OsString> positional;
  std::vector<PatternSource> patterns;

  // Numbers and limits.
  ContextMode context;
  std::optional<std::uint64_t> dfa_size_limit;
  std::optional<std::uint64_t> regex_size_limit;
  std::optional<std::uint64_t> max_count;
  std::optional<std::uint64_t> threads;
  std::optional<std::uint64_t> max_depth;
  std::optional<std::uint64_t> max_filesize;
  std::optional<std::uint64_t> max_columns;
  std::uint64_t unrestricted = 0;

  // Lists, in command-line order.
  std::vector<std::string> globs;
  std::vector<std::string> iglobs;
  std::vector<OsString> ignore_file;
  std::vector<TypeChange> type_changes;
  std::vector<std::string> pre_glob;
  std::vector<printer::ColorSpecRule> colors;

  // Texts, byte strings and paths.
  EncodingMode encoding;
  std::optional<OsString> pre;
  std::optional<OsString> hostname_bin;
  printer::HyperlinkTemplate hyperlink_format;  // the empty template by default
  std::optional<std::string> replace;
  std::optional<std::string> context_separator = std::string("--");
  std::string field_context_separator = "-";
  std::string field_match_separator = ":";
  std::optional<std::uint8_t> path_separator;
  std::optional<SortMode> sort;

  // Enumerations.
  BinaryMode binary = BinaryMode::Auto;
  std::optional<BoundaryMode> boundary;
  BufferMode buffer = BufferMode::Auto;
  CaseMode case_mode = CaseMode::Sensitive;  // the "case" setting
  ColorMode color = ColorMode::Auto;
  EngineChoice engine = EngineChoice::Default;
  std::optional<LoggingMode> logging;
  MmapMode mmap = MmapMode::Auto;

  // Optional switches: absent means no flag spoke, the environment decides.
  std::optional<bool> column;
  std::optional<bool> heading;
  std::optional<bool> line_number;
  std::optional<bool> with_filename;

  // Plain switches.
  bool byte_offset = false;
  bool crlf = false;
  bool fixed_strings = false;
  bool follow = false;
  bool glob_case_insensitive = false;
  bool hidden = false;
  bool ignore_file_case_insensitive = false;
  bool include_zero = false;
  bool invert_match = false;
  bool max_columns_preview = false;
  bool multiline = false;
  bool multiline_dotall = false;
  bool no_config = false;
  bool no_ignore_dot = false;
  bool no_ignore_exclude = false;
  bool no_ignore_files = false;
  bool no_ignore_global = false;
  bool no_ignore_messages = false;
  bool no_ignore_parent = false;
  bool no_ignore_vcs = false;
  bool no_messages = false;
  bool no_require_git = false;
  bool no_unicode = false;
  bool null = false;
  bool null_data = false;
  bool one_file_system = false;
  bool only_matching = false;
  bool quiet = false;
  bool search_zip = false;
  bool stats = false;
  bool stop_on_nonmatch = false;
  bool trim = false;
  bool vimgrep = false;
};

template <typename T>
using ConvertResult = platform::Result<T, platform::Error>;

// The value as UTF-8 text; fails with "value is not valid UTF-8".
ConvertResult<std::string> convert_text(const OsString& value);

// The value as an unsigned 64-bit decimal number (optional "+", digits);
// fails with "value is not a valid number" over the integer parser's reason,
// or with the text conversion's error.
ConvertResult<std::uint64_t> parse_number_value(const OsString& value);

// The value as a count of bytes with an optional K, M or G suffix; fails
// with "invalid size" over the size parser's error, or with the text
// conversion's error.
ConvertResult<std::uint64_t> parse_size_value(const OsString& value);

// The value as a separator: UTF-8 text with escapes, decoded to bytes (the
// result may be empty); fails with the separator's own UTF-8 message.
ConvertResult<std::string> parse_separator_value(const OsString& value);

}  // namespace zk::core::flags
