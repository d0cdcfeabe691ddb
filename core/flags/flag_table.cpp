// The flag table's entries, and compile-time checks of the properties the
// parser and the documentation rely on: every name distinct, a placeholder
// exactly for value flags, choices only with the Other completion kind.

#include "core/flags/flag_table.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/flags/flag_texts.h"
#include "core/flags/handlers.h"

namespace zk::core::flags {

namespace {

// The rows keep spans into these arrays, not copies, so the arrays stand at namespace scope:
// static storage keeps the spans valid for the whole run. Row 49 takes this one, giving MaxDepth
// both "max-depth" and "maxdepth".
constexpr std::string_view kAliasesMaxDepth[] = {"maxdepth"};
// An alias counts as a long name in names_are_distinct, so it must differ from the long names,
// aliases and negations of the whole table, not just from those of its own row, 71.
constexpr std::string_view kAliasesPassthru[] = {"passthrough"};
// allowed_values gives the choices in this order and the test's expected row spells them in the
// same one, so a reordering shows up there as a change. apply_value passes the handler the value
// and the record, not this list.
constexpr std::string_view kChoicesColor[] = {"never", "auto", "always", "ansi"};
// "pcre2" is also the long name of row 72 and "auto" is also a colour choice. Neither is a clash,
// as names_are_distinct looks at names and short letters and not at choices.
constexpr std::string_view kChoicesEngine[] = {"default", "pcre2", "auto"};
constexpr std::string_view kChoicesGenerate[] = {"man", "complete-bash", "complete-zsh", "complete-fish",
                                                 "complete-powershell"};
// Sort and Sortr, rows 82 and 83, share this array, so an edit changes the listed values of both;
// a value meant for one of them needs an array of its own.
constexpr std::string_view kChoicesSort[] = {"none", "path", "modified", "accessed", "created"};

// clang-format off
constexpr std::array<Flag, kFlagCount> kBareFlags = {
    /*   0 */ Flag({"Regexp", "regexp", 'e', {}, {}, "PATTERN", HelpCategory::Input, {}, CompletionKind::Other, handlers::apply_regexp}),
    /*   1 */ Flag({"File", "file", 'f', {}, {}, "PATTERNFILE", HelpCategory::Input, {}, CompletionKind::Filename, handlers::apply_file}),
    /*   2 */ Flag({"AfterContext", "after-context", 'A', {}, {}, "NUM", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_after_context}),
    /*   3 */ Flag({"BeforeContext", "before-context", 'B', {}, {}, "NUM", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_before_context}),
    /*   4 */ Flag({"Binary", "binary", '\0', {}, "no-binary", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_binary}),
    /*   5 */ Flag({"BlockBuffered", "block-buffered", '\0', {}, "no-block-buffered", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_block_buffered}),
    /*   6 */ Flag({"ByteOffset", "byte-offset", 'b', {}, "no-byte-offset", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_byte_offset}),
    /*   7 */ Flag({"CaseSensitive", "case-sensitive", 's', {}, {}, {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_case_sensitive}),
    /*   8 */ Flag({"Color", "color", '\0', {}, {}, "WHEN", HelpCategory::Output, kChoicesColor, CompletionKind::Other, handlers::apply_color}),
    /*   9 */ Flag({"Colors", "colors", '\0', {}, {}, "COLOR_SPEC", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_colors}),
    /*  10 */ Flag({"Column", "column", '\0', {}, "no-column", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_column}),
    /*  11 */ Flag({"Context", "context", 'C', {}, {}, "NUM", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_context}),
    /*  12 */ Flag({"ContextSeparator", "context-separator", '\0', {}, "no-context-separator", "SEPARATOR", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_context_separator}),
    /*  13 */ Flag({"Count", "count", 'c', {}, {}, {}, HelpCategory::OutputModes, {}, CompletionKind::Other, handlers::apply_count}),
    /*  14 */ Flag({"CountMatches", "count-matches", '\0', {}, {}, {}, HelpCategory::OutputModes, {}, CompletionKind::Other, handlers::apply_count_matches}),
    /*  15 */ Flag({"Crlf", "crlf", '\0', {}, "no-crlf", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_crlf}),
    /*  16 */ Flag({"Debug", "debug", '\0', {}, {}, {}, HelpCategory::Logging, {}, CompletionKind::Other, handlers::apply_debug}),
    /*  17 */ Flag({"DfaSizeLimit", "dfa-size-limit", '\0', {}, {}, "NUM+SUFFIX?", HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_dfa_size_limit}),
    /*  18 */ Flag({"Encoding", "encoding", 'E', {}, "no-encoding", "ENCODING", HelpCategory::Search, {}, CompletionKind::Encoding, handlers::apply_encoding}),
    /*  19 */ Flag({"Engine", "engine", '\0', {}, {}, "ENGINE", HelpCategory::Search, kChoicesEngine, CompletionKind::Other, handlers::apply_engine}),
    /*  20 */ Flag({"FieldContextSeparator", "field-context-separator", '\0', {}, {}, "SEPARATOR", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_field_context_separator}),
    /*  21 */ Flag({"FieldMatchSeparator", "field-match-separator", '\0', {}, {}, "SEPARATOR", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_field_match_separator}),
    /*  22 */ Flag({"Files", "files", '\0', {}, {}, {}, HelpCategory::OtherBehaviors, {}, CompletionKind::Other, handlers::apply_files}),
    /*  23 */ Flag({"FilesWithMatches", "files-with-matches", 'l', {}, {}, {}, HelpCategory::OutputModes, {}, CompletionKind::Other, handlers::apply_files_with_matches}),
    /*  24 */ Flag({"FilesWithoutMatch", "files-without-match", '\0', {}, {}, {}, HelpCategory::OutputModes, {}, CompletionKind::Other, handlers::apply_files_without_match}),
    /*  25 */ Flag({"FixedStrings", "fixed-strings", 'F', {}, "no-fixed-strings", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_fixed_strings}),
    /*  26 */ Flag({"Follow", "follow", 'L', {}, "no-follow", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_follow}),
    /*  27 */ Flag({"Generate", "generate", '\0', {}, {}, "KIND", HelpCategory::OtherBehaviors, kChoicesGenerate, CompletionKind::Other, handlers::apply_generate}),
    /*  28 */ Flag({"Glob", "glob", 'g', {}, {}, "GLOB", HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_glob}),
    /*  29 */ Flag({"GlobCaseInsensitive", "glob-case-insensitive", '\0', {}, "no-glob-case-insensitive", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_glob_case_insensitive}),
    /*  30 */ Flag({"Heading", "heading", '\0', {}, "no-heading", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_heading}),
    /*  31 */ Flag({"Help", "help", 'h', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_help}),
    /*  32 */ Flag({"Hidden", "hidden", '.', {}, "no-hidden", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_hidden}),
    /*  33 */ Flag({"HostnameBin", "hostname-bin", '\0', {}, {}, "COMMAND", HelpCategory::Output, {}, CompletionKind::Executable, handlers::apply_hostname_bin}),
    /*  34 */ Flag({"HyperlinkFormat", "hyperlink-format", '\0', {}, {}, "FORMAT", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_hyperlink_format}),
    /*  35 */ Flag({"IGlob", "iglob", '\0', {}, {}, "GLOB", HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_iglob}),
    /*  36 */ Flag({"IgnoreCase", "ignore-case", 'i', {}, {}, {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_ignore_case}),
    /*  37 */ Flag({"IgnoreFile", "ignore-file", '\0', {}, {}, "PATH", HelpCategory::Filter, {}, CompletionKind::Filename, handlers::apply_ignore_file}),
    /*  38 */ Flag({"IgnoreFileCaseInsensitive", "ignore-file-case-insensitive", '\0', {}, "no-ignore-file-case-insensitive", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_ignore_file_case_insensitive}),
    /*  39 */ Flag({"IncludeZero", "include-zero", '\0', {}, "no-include-zero", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_include_zero}),
    /*  40 */ Flag({"InvertMatch", "invert-match", 'v', {}, "no-invert-match", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_invert_match}),
    /*  41 */ Flag({"JSON", "json", '\0', {}, "no-json", {}, HelpCategory::OutputModes, {}, CompletionKind::Other, handlers::apply_json}),
    /*  42 */ Flag({"LineBuffered", "line-buffered", '\0', {}, "no-line-buffered", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_line_buffered}),
    /*  43 */ Flag({"LineNumber", "line-number", 'n', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_line_number}),
    /*  44 */ Flag({"LineNumberNo", "no-line-number", 'N', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_line_number_no}),
    /*  45 */ Flag({"LineRegexp", "line-regexp", 'x', {}, {}, {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_line_regexp}),
    /*  46 */ Flag({"MaxColumns", "max-columns", 'M', {}, {}, "NUM", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_max_columns}),
    /*  47 */ Flag({"MaxColumnsPreview", "max-columns-preview", '\0', {}, "no-max-columns-preview", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_max_columns_preview}),
    /*  48 */ Flag({"MaxCount", "max-count", 'm', {}, {}, "NUM", HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_max_count}),
    /*  49 */ Flag({"MaxDepth", "max-depth", 'd', kAliasesMaxDepth, {}, "NUM", HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_max_depth}),
    /*  50 */ Flag({"MaxFilesize", "max-filesize", '\0', {}, {}, "NUM+SUFFIX?", HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_max_filesize}),
    /*  51 */ Flag({"Mmap", "mmap", '\0', {}, "no-mmap", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_mmap}),
    /*  52 */ Flag({"Multiline", "multiline", 'U', {}, "no-multiline", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_multiline}),
    /*  53 */ Flag({"MultilineDotall", "multiline-dotall", '\0', {}, "no-multiline-dotall", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_multiline_dotall}),
    /*  54 */ Flag({"NoConfig", "no-config", '\0', {}, {}, {}, HelpCategory::OtherBehaviors, {}, CompletionKind::Other, handlers::apply_no_config}),
    /*  55 */ Flag({"NoIgnore", "no-ignore", '\0', {}, "ignore", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_ignore}),
    /*  56 */ Flag({"NoIgnoreDot", "no-ignore-dot", '\0', {}, "ignore-dot", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_ignore_dot}),
    /*  57 */ Flag({"NoIgnoreExclude", "no-ignore-exclude", '\0', {}, "ignore-exclude", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_ignore_exclude}),
    /*  58 */ Flag({"NoIgnoreFiles", "no-ignore-files", '\0', {}, "ignore-files", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_ignore_files}),
    /*  59 */ Flag({"NoIgnoreGlobal", "no-ignore-global", '\0', {}, "ignore-global", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_ignore_global}),
    /*  60 */ Flag({"NoIgnoreMessages", "no-ignore-messages", '\0', {}, "ignore-messages", {}, HelpCategory::Logging, {}, CompletionKind::Other, handlers::apply_no_ignore_messages}),
    /*  61 */ Flag({"NoIgnoreParent", "no-ignore-parent", '\0', {}, "ignore-parent", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_ignore_parent}),
    /*  62 */ Flag({"NoIgnoreVcs", "no-ignore-vcs", '\0', {}, "ignore-vcs", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_ignore_vcs}),
    /*  63 */ Flag({"NoMessages", "no-messages", '\0', {}, "messages", {}, HelpCategory::Logging, {}, CompletionKind::Other, handlers::apply_no_messages}),
    /*  64 */ Flag({"NoRequireGit", "no-require-git", '\0', {}, "require-git", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_no_require_git}),
    /*  65 */ Flag({"NoUnicode", "no-unicode", '\0', {}, "unicode", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_no_unicode}),
    /*  66 */ Flag({"Null", "null", '0', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_null}),
    /*  67 */ Flag({"NullData", "null-data", '\0', {}, {}, {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_null_data}),
    /*  68 */ Flag({"OneFileSystem", "one-file-system", '\0', {}, "no-one-file-system", {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_one_file_system}),
    /*  69 */ Flag({"OnlyMatching", "only-matching", 'o', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_only_matching}),
    /*  70 */ Flag({"PathSeparator", "path-separator", '\0', {}, {}, "SEPARATOR", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_path_separator}),
    /*  71 */ Flag({"Passthru", "passthru", '\0', kAliasesPassthru, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_passthru}),
    /*  72 */ Flag({"PCRE2", "pcre2", 'P', {}, "no-pcre2", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_pcre2}),
    /*  73 */ Flag({"PCRE2Version", "pcre2-version", '\0', {}, {}, {}, HelpCategory::OtherBehaviors, {}, CompletionKind::Other, handlers::apply_pcre2_version}),
    /*  74 */ Flag({"Pre", "pre", '\0', {}, "no-pre", "COMMAND", HelpCategory::Input, {}, CompletionKind::Executable, handlers::apply_pre}),
    /*  75 */ Flag({"PreGlob", "pre-glob", '\0', {}, {}, "GLOB", HelpCategory::Input, {}, CompletionKind::Other, handlers::apply_pre_glob}),
    /*  76 */ Flag({"Pretty", "pretty", 'p', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_pretty}),
    /*  77 */ Flag({"Quiet", "quiet", 'q', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_quiet}),
    /*  78 */ Flag({"RegexSizeLimit", "regex-size-limit", '\0', {}, {}, "NUM+SUFFIX?", HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_regex_size_limit}),
    /*  79 */ Flag({"Replace", "replace", 'r', {}, {}, "REPLACEMENT", HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_replace}),
    /*  80 */ Flag({"SearchZip", "search-zip", 'z', {}, "no-search-zip", {}, HelpCategory::Input, {}, CompletionKind::Other, handlers::apply_search_zip}),
    /*  81 */ Flag({"SmartCase", "smart-case", 'S', {}, {}, {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_smart_case}),
    /*  82 */ Flag({"Sort", "sort", '\0', {}, {}, "SORTBY", HelpCategory::Output, kChoicesSort, CompletionKind::Other, handlers::apply_sort}),
    /*  83 */ Flag({"Sortr", "sortr", '\0', {}, {}, "SORTBY", HelpCategory::Output, kChoicesSort, CompletionKind::Other, handlers::apply_sortr}),
    /*  84 */ Flag({"Stats", "stats", '\0', {}, "no-stats", {}, HelpCategory::Logging, {}, CompletionKind::Other, handlers::apply_stats}),
    /*  85 */ Flag({"StopOnNonmatch", "stop-on-nonmatch", '\0', {}, {}, {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_stop_on_nonmatch}),
    /*  86 */ Flag({"Text", "text", 'a', {}, "no-text", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_text}),
    /*  87 */ Flag({"Threads", "threads", 'j', {}, {}, "NUM", HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_threads}),
    /*  88 */ Flag({"Trace", "trace", '\0', {}, {}, {}, HelpCategory::Logging, {}, CompletionKind::Other, handlers::apply_trace}),
    /*  89 */ Flag({"Trim", "trim", '\0', {}, "no-trim", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_trim}),
    /*  90 */ Flag({"Type", "type", 't', {}, {}, "TYPE", HelpCategory::Filter, {}, CompletionKind::Filetype, handlers::apply_type}),
    /*  91 */ Flag({"TypeNot", "type-not", 'T', {}, {}, "TYPE", HelpCategory::Filter, {}, CompletionKind::Filetype, handlers::apply_type_not}),
    /*  92 */ Flag({"TypeAdd", "type-add", '\0', {}, {}, "TYPESPEC", HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_type_add}),
    /*  93 */ Flag({"TypeClear", "type-clear", '\0', {}, {}, "TYPE", HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_type_clear}),
    /*  94 */ Flag({"TypeList", "type-list", '\0', {}, {}, {}, HelpCategory::OtherBehaviors, {}, CompletionKind::Other, handlers::apply_type_list}),
    /*  95 */ Flag({"Unrestricted", "unrestricted", 'u', {}, {}, {}, HelpCategory::Filter, {}, CompletionKind::Other, handlers::apply_unrestricted}),
    /*  96 */ Flag({"Version", "version", 'V', {}, {}, {}, HelpCategory::OtherBehaviors, {}, CompletionKind::Other, handlers::apply_version}),
    /*  97 */ Flag({"Vimgrep", "vimgrep", '\0', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_vimgrep}),
    /*  98 */ Flag({"WithFilename", "with-filename", 'H', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_with_filename}),
    /*  99 */ Flag({"WithFilenameNo", "no-filename", 'I', {}, {}, {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_with_filename_no}),
    /* 100 */ Flag({"WordRegexp", "word-regexp", 'w', {}, {}, {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_word_regexp}),
    /* 101 */ Flag({"AutoHybridRegex", "auto-hybrid-regex", '\0', {}, "no-auto-hybrid-regex", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_auto_hybrid_regex}),
    /* 102 */ Flag({"NoPcre2Unicode", "no-pcre2-unicode", '\0', {}, "pcre2-unicode", {}, HelpCategory::Search, {}, CompletionKind::Other, handlers::apply_no_pcre2_unicode}),
    /* 103 */ Flag({"SortFiles", "sort-files", '\0', {}, "no-sort-files", {}, HelpCategory::Output, {}, CompletionKind::Other, handlers::apply_sort_files}),
};
// clang-format on

template <std::size_t... I>
constexpr std::array<Flag, kFlagCount> with_texts(std::index_sequence<I...>) {
  // The pack expands to one constructor call per index, so entry 49 is built from kBareFlags[49],
  // kSummaries[49] and kDescriptions[49]. Position is the sole link between a row and its texts: a
  // flag inserted, removed or moved in kBareFlags needs the same change in both text arrays, or
  // other flags take their neighbours' texts. Flag has no default constructor, so the array cannot
  // be created empty and then filled in a loop.
  return {Flag(kBareFlags[I], texts::kSummaries[I], texts::kDescriptions[I])...};
}

// The finished table, which the checks below and flag_table use; kBareFlags is just its input. The
// index sequence supplies 0 to 103. Being constexpr, the array is computed by the compiler, so no
// static initialiser elsewhere can see it half built. A row left out of kBareFlags does not
// compile, since the unfilled entry would need the default constructor that Flag lacks.
constexpr std::array<Flag, kFlagCount> kFlags = with_texts(std::make_index_sequence<kFlagCount>());

// Gathers long names, aliases and negations into one list and compares them in pairs, then
// compares the short letters straight from the table. One list is needed because a clash between
// kinds counts too: were LineNumber given the negation "no-line-number", it would equal the long
// name of LineNumberNo and the result would be false. Comparison is exact, so 'n' and 'N' are two
// letters.
constexpr bool names_are_distinct() {
  // Room for 216 names: two per flag, for the long name and a possible negation, and 8 more for
  // aliases. The table fills 148 of them (104 long names, 2 aliases, 42 negations). A write past
  // the end is not a constant expression, so outgrowing the array stops the build.
  std::array<std::string_view, 2 * kFlagCount + 8> names{};
  // Marks the end of the filled part. The loops below stop here, since the unused slots hold empty
  // views, which would fail the test for empty names.
  std::size_t count = 0;
  for (const Flag& flag : kFlags) {
    names[count++] = flag.long_form();
    for (std::string_view alias : flag.alias_list()) names[count++] = alias;
    // The test is needed because negation_form has no value for a flag without a negation; storing
    // an empty name for it would make the check below reject the whole table.
    if (flag.negation_form()) names[count++] = *flag.negation_form();
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Refuses an empty long name or alias even when it occurs once. The pairwise comparison alone
    // would let a single one pass, as it equals no other name.
    if (names[i].empty()) return false;
    // Starting at i + 1 takes each pair once and keeps a name from meeting itself, which would
    // count as a clash. For 148 distinct names that makes 148 * 147 / 2 = 10878 comparisons.
    for (std::size_t j = i + 1; j < count; ++j) {
      if (names[i] == names[j]) return false;
    }
  }
  for (std::size_t i = 0; i < kFlagCount; ++i) {
    for (std::size_t j = i + 1; j < kFlagCount; ++j) {
      // The first operand is needed because two empty optionals compare equal: Binary and
      // BlockBuffered both lack a letter, and without it that pair would count as a clash. When
      // the first flag has a letter and the second has none, the optionals differ and the pair
      // passes.
      if (kFlags[i].short_letter() && kFlags[i].short_letter() == kFlags[j].short_letter()) return false;
    }
  }
  return true;
}

// Tests that a flag with a fixed set of values takes a value and completes as Other. The rule runs
// one way: a flag without choices may have another completion kind, as File has Filename, and may
// be a switch.
constexpr bool choices_complete_as_other() {
  for (const Flag& flag : kFlags) {
    // Color passes with four choices, kind Other and placeholder WHEN; giving it Filename, or
    // dropping the placeholder and so making it a switch, yields false. The inner brackets matter
    // because && binds tighter than ||: without them a plain switch with no choices would be
    // rejected.
    if (!flag.allowed_values().empty() &&
        (flag.completion_kind() != CompletionKind::Other || flag.is_boolean_switch())) {
      return false;
    }
  }
  return true;
}

// Counts the rows without a placeholder, the one thing is_boolean_switch looks at. Comparing the
// count with a fixed number catches a placeholder added or dropped by mistake: such a row still
// compiles, but the count moves by one.
constexpr std::size_t count_switches() {
  std::size_t count = 0;
  for (const Flag& flag : kFlags) count += flag.is_boolean_switch() ? 1 : 0;
  return count;
}

// Evaluated while this file is compiled, so a table that breaks a rule yields no program. The
// message gives the rule but not the row at fault. The assertions stand below the functions
// because a constexpr function must be defined before a constant expression can call it.
static_assert(names_are_distinct(), "every long, alias and negated name and every short letter is distinct");
// Five flags have choices now: Color, Engine, Generate, Sort and Sortr. A further one comes under
// the rule without an edit here.
static_assert(choices_complete_as_other(), "flags with choices take a value and complete as Other");
// Just the 69 is compared; the 35 follows from 104 - 69. A new switch means raising this number
// along with kFlagCount, while a new value flag leaves the 69 alone and changes the 35 in the
// message. SwitchesAndPlaceholders in the tests holds the same 69.
static_assert(count_switches() == 69, "69 switches and 35 value flags");

}  // namespace

// The way to the table from other files, as kFlags sits in an unnamed namespace. The array
// converts to a span of fixed extent without copying the flags, which compiles just while both
// lengths agree. kFlags has static storage, so callers may keep the span, or references to its
// flags, for the whole run and own nothing.
std::span<const Flag, kFlagCount> flag_table() { return kFlags; }

}  // namespace zk::core::flags
