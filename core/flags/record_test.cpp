// The record after parsing argument lists, as one table: each row is an
// argument list and the fields it must leave, written "field=value" and
// compared with a rendering of the record's fields ("-" for absent). Then
// every bad-value message as its whole displayed chain.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/flags/parser.h"

namespace zk::core::flags {
namespace {

// A stored zero renders as "0" and so stays apart from an absent number. The rows rely on this:
// "-m 0" leaves max_count=0, while "-j 8 -j 0" leaves threads=-, because a zero there clears the
// earlier 8.
std::string num(const std::optional<std::uint64_t>& n) { return n ? std::to_string(*n) : "-"; }
std::string yes(bool b) { return b ? "true" : "false"; }
// Keeps three states apart, since these fields also record that no flag touched them. After
// "--no-column" the column field must read "false", so a handler that merely reset the field to
// absent would fail its row.
std::string opt_bool(const std::optional<bool>& b) { return b ? yes(*b) : "-"; }
// The quotes separate a present empty string from an absent one: -r with an empty argument gives
// two quote marks, and a text that is itself a dash gives a dash in quotes, as the default
// field_context_separator does. Quotes and backslashes inside the text are copied as they are. A
// space is copied too, but an expected value cannot contain one, because the rows are split at
// whitespace.
std::string bytes(const std::optional<std::string>& s) {
  if (!s) return "-";
  std::string out = "\"";
  // As unsigned char, the byte 0xFF is 255 and prints as \xFF. Where plain char is signed it would
  // be negative and reach the format as a wide, sign-extended number.
  for (unsigned char c : *s) {
    // Printable ASCII, 0x20 to 0x7E, stays readable. Other bytes become a four-character escape,
    // so a tab shows as \x09 and a multi-byte character as one escape per byte.
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

// The enumerator's value is the index, here and in the table below, so the names have to stand in
// the order of those values, starting from zero. An enumerator added without a name would read
// past the end, as nothing checks the index.
const char* const kSearchModes[] = {"Standard", "FilesWithMatches", "FilesWithoutMatch", "Count", "CountMatches",
                                    "JSON"};
const char* const kGenerateModes[] = {"Man", "CompleteBash", "CompleteZsh", "CompleteFish", "CompletePowerShell"};

// The inner mode is shown for Search and Generate alone. Rows use this to check how modes replace
// one another: "--json --no-json" returns to Search(Standard), but "--json --files --no-json"
// stays at Files, since by then the mode is no longer JSON.
std::string render_mode(const RunMode& mode) {
  switch (mode.kind) {
    case RunMode::Kind::Search: return std::string("Search(") + kSearchModes[static_cast<int>(mode.search)] + ")";
    case RunMode::Kind::Files: return "Files";
    case RunMode::Kind::Types: return "Types";
    case RunMode::Kind::Generate:
      return std::string("Generate(") + kGenerateModes[static_cast<int>(mode.generate)] + ")";
  }
  // Reached only when kind holds none of the values above. No row expects "?", so such a mode
  // fails its comparison. Leaving out a default label lets a compiler warn when a kind is added.
  return "?";
}

// The limits are shown as before, after and both, in that order and unmerged: "-C 2 -A 5" gives
// Limited(-,5,2), and so does "-A 5 -C 2", so the shared limit does not overwrite the specific
// one. Switching to passthru drops earlier limits: after "-A 1 -B 2 -C 3 --passthrough -C 4" just
// the 4 is left, giving Limited(-,-,4).
std::string render_context(const ContextMode& context) {
  if (context.kind == ContextMode::Kind::Passthru) return "Passthru";
  return "Limited(" + num(context.limits.before) + "," + num(context.limits.after) + "," + num(context.limits.both) +
         ")";
}

// One list holds both kinds of source, so their relative order on the command line is compared as
// well. No patterns render as an empty string and not as a dash, which is why the defaults row has
// nothing after "patterns=".
std::string render_patterns(const std::vector<PatternSource>& patterns) {
  std::string out;
  for (const PatternSource& p : patterns) {
    // The conditional yields a plain character pointer, and two of those cannot be added, so the
    // prefix is made a std::string first. The comma goes in front of an item once there is text
    // before it.
    out += (out.empty() ? "" : ",") + std::string(p.kind == PatternSource::Kind::Regexp ? "e:" : "f:") + p.text;
  }
  return out;
}

// The text of a change follows its kind after a colon and may hold colons itself: "--type-add
// web:*.html" renders as Add:web:*.html. The kinds come from different flags yet share one list,
// so a handler that inserted out of order would show up here.
std::string render_types(const std::vector<TypeChange>& changes) {
  const char* const kinds[] = {"Clear", "Add", "Select", "Negate"};
  std::string out;
  for (const TypeChange& c : changes) out += (out.empty() ? "" : ",") + std::string(kinds[static_cast<int>(c.kind)]) + ":" + c.text;
  return out;
}

// Items go in raw, unlike in bytes(), so a path made of the single byte 0xFF is expected as that
// byte and not as an escape. An item containing a comma would look the same as two items.
std::string join(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& s : list) out += (out.empty() ? "" : ",") + s;
  return out;
}

// A missing sort renders the same whichever flag removed it: "--sortr none" and "--sort path
// --no-sort-files" both give a dash. Ascending order has no prefix, so "--sortr modified
// --sort-files" must end as plain Path, which shows that the reverse setting went away with the
// old mode.
std::string render_sort(const std::optional<SortMode>& sort) {
  if (!sort) return "-";
  const char* const kinds[] = {"Path", "LastModified", "LastAccessed", "Created"};
  return std::string(sort->reverse ? "reverse:" : "") + kinds[static_cast<int>(sort->kind)];
}

// Takes the array by reference so that its length is deduced and name tables of different sizes
// fit. The index is not checked against N. Returning std::string matters to callers that write a
// dash for an absent value: both arms of their conditional then convert to one type.
template <typename E, std::size_t N>
std::string word(E e, const char* const (&names)[N]) {
  return names[static_cast<std::size_t>(e)];
}

// The tables from here to kSpecial are indexed through word(), so each must follow the values of
// its enum. Reordering an enum without its table shifts the names, and rows then fail with a
// misleading value.
const char* const kBinary[] = {"Auto", "SearchBinary", "AsText"};
const char* const kBuffer[] = {"Auto", "Line", "Block"};
const char* const kCase[] = {"Sensitive", "Insensitive", "Smart"};
const char* const kColor[] = {"Never", "Auto", "Always", "Ansi"};
const char* const kEngine[] = {"Default", "Auto", "PCRE2"};
const char* const kMmap[] = {"Auto", "AlwaysTry", "Never"};
const char* const kBoundary[] = {"Line", "Word"};
const char* const kLogging[] = {"Debug", "Trace"};
const char* const kSpecial[] = {"HelpShort", "HelpLong", "VersionShort", "VersionLong", "VersionPCRE2"};

using Renderer = std::function<std::string(const LowLevelArgs&)>;

// Maps the field names used in the rows to the functions that render them, so a new field needs an
// entry before a row can name it. Plain bool members go through ZK_SWITCH, which builds the key
// from the member's own name; renaming such a member also changes the key that rows must use. If
// two entries had the same key, one would be dropped silently.
const std::map<std::string, Renderer>& renderers() {
  // Built on the first call and shared by later ones. The test depends on this: it compares an
  // iterator from one call of renderers() with end() from another, which is valid only within one
  // map.
  static const std::map<std::string, Renderer> map = {
      {"special", [](const LowLevelArgs& a) { return a.special ? word(*a.special, kSpecial) : "-"; }},
      {"mode", [](const LowLevelArgs& a) { return render_mode(a.mode); }},
      {"positional", [](const LowLevelArgs& a) { return join(a.positional); }},
      {"patterns", [](const LowLevelArgs& a) { return render_patterns(a.patterns); }},
      {"context", [](const LowLevelArgs& a) { return render_context(a.context); }},
      {"dfa_size_limit", [](const LowLevelArgs& a) { return num(a.dfa_size_limit); }},
      {"regex_size_limit", [](const LowLevelArgs& a) { return num(a.regex_size_limit); }},
      {"max_count", [](const LowLevelArgs& a) { return num(a.max_count); }},
      {"threads", [](const LowLevelArgs& a) { return num(a.threads); }},
      {"max_depth", [](const LowLevelArgs& a) { return num(a.max_depth); }},
      {"max_filesize", [](const LowLevelArgs& a) { return num(a.max_filesize); }},
      {"max_columns", [](const LowLevelArgs& a) { return num(a.max_columns); }},
      {"unrestricted", [](const LowLevelArgs& a) { return std::to_string(a.unrestricted); }},
      {"globs", [](const LowLevelArgs& a) { return join(a.globs); }},
      {"iglobs", [](const LowLevelArgs& a) { return join(a.iglobs); }},
      {"ignore_file", [](const LowLevelArgs& a) { return join(a.ignore_file); }},
      {"type_changes", [](const LowLevelArgs& a) { return render_types(a.type_changes); }},
      {"pre_glob", [](const LowLevelArgs& a) { return join(a.pre_glob); }},
      {"pre", [](const LowLevelArgs& a) { return bytes(a.pre); }},
      {"hostname_bin", [](const LowLevelArgs& a) { return bytes(a.hostname_bin); }},
      {"replace", [](const LowLevelArgs& a) { return bytes(a.replace); }},
      {"context_separator", [](const LowLevelArgs& a) { return bytes(a.context_separator); }},
      {"field_context_separator", [](const LowLevelArgs& a) { return bytes(a.field_context_separator); }},
      {"field_match_separator", [](const LowLevelArgs& a) { return bytes(a.field_match_separator); }},
      {"path_separator",
       [](const LowLevelArgs& a) {
         // The separator is a single byte, so the string is built from a count and a character.
         // This keeps a zero byte, which a C string would lose, and the argument \x00 can be
         // checked as a present separator.
         return a.path_separator ? bytes(std::string(1, static_cast<char>(*a.path_separator))) : "-";
       }},
      {"sort", [](const LowLevelArgs& a) { return render_sort(a.sort); }},
      {"colors", [](const LowLevelArgs& a) { return std::to_string(a.colors.size()); }},
      {"hyperlink_parts", [](const LowLevelArgs& a) { return std::to_string(a.hyperlink_format.parts().size()); }},
      {"hyperlink_uses_line", [](const LowLevelArgs& a) { return yes(a.hyperlink_format.uses_line()); }},
      {"encoding",
       [](const LowLevelArgs& a) {
         switch (a.encoding.kind) {
           // The literals are wrapped in std::string because a lambda without a stated return type
           // needs the same type from each return, and the case for a chosen encoding returns a
           // std::string.
           case EncodingMode::Kind::Auto: return std::string("Auto");
           case EncodingMode::Kind::Disabled: return std::string("Disabled");
           // The encoding is dereferenced for this kind alone. What shows is the encoding's own
           // name and not the label typed: " Latin1 ", with its spaces, gives windows-1252.
           case EncodingMode::Kind::Some: return "Some:" + std::string(a.encoding.encoding->name());
         }
         return std::string("?");
       }},
      {"binary", [](const LowLevelArgs& a) { return word(a.binary, kBinary); }},
      {"boundary", [](const LowLevelArgs& a) { return a.boundary ? word(*a.boundary, kBoundary) : "-"; }},
      {"buffer", [](const LowLevelArgs& a) { return word(a.buffer, kBuffer); }},
      {"case", [](const LowLevelArgs& a) { return word(a.case_mode, kCase); }},
      {"color", [](const LowLevelArgs& a) { return word(a.color, kColor); }},
      {"engine", [](const LowLevelArgs& a) { return word(a.engine, kEngine); }},
      {"logging", [](const LowLevelArgs& a) { return a.logging ? word(*a.logging, kLogging) : "-"; }},
      {"mmap", [](const LowLevelArgs& a) { return word(a.mmap, kMmap); }},
      {"column", [](const LowLevelArgs& a) { return opt_bool(a.column); }},
      {"heading", [](const LowLevelArgs& a) { return opt_bool(a.heading); }},
      {"line_number", [](const LowLevelArgs& a) { return opt_bool(a.line_number); }},
      {"with_filename", [](const LowLevelArgs& a) { return opt_bool(a.with_filename); }},
#define ZK_SWITCH(field) {#field, [](const LowLevelArgs& a) { return yes(a.field); }}
      ZK_SWITCH(byte_offset), ZK_SWITCH(crlf), ZK_SWITCH(fixed_strings), ZK_SWITCH(follow),
      ZK_SWITCH(glob_case_insensitive), ZK_SWITCH(hidden), ZK_SWITCH(ignore_file_case_insensitive),
      ZK_SWITCH(include_zero), ZK_SWITCH(invert_match), ZK_SWITCH(max_columns_preview), ZK_SWITCH(multiline),
      ZK_SWITCH(multiline_dotall), ZK_SWITCH(no_config), ZK_SWITCH(no_ignore_dot), ZK_SWITCH(no_ignore_exclude),
      ZK_SWITCH(no_ignore_files), ZK_SWITCH(no_ignore_global), ZK_SWITCH(no_ignore_messages),
      ZK_SWITCH(no_ignore_parent), ZK_SWITCH(no_ignore_vcs), ZK_SWITCH(no_messages), ZK_SWITCH(no_require_git),
      ZK_SWITCH(no_unicode), ZK_SWITCH(null), ZK_SWITCH(null_data), ZK_SWITCH(one_file_system),
      ZK_SWITCH(only_matching), ZK_SWITCH(quiet), ZK_SWITCH(search_zip), ZK_SWITCH(stats),
      ZK_SWITCH(stop_on_nonmatch), ZK_SWITCH(trim), ZK_SWITCH(vimgrep),
#undef ZK_SWITCH
  };
  return map;
}

// The five ignore switches that --no-ignore and the first -u set.
const std::string kFiveOn =
    "no_ignore_dot=true no_ignore_exclude=true no_ignore_global=true no_ignore_parent=true no_ignore_vcs=true";
// The string ends without a space, so rows that add fields begin the addition with one. Both
// strings must be defined before kRows, because namespace-scope objects in one source file are
// initialised in order of definition and kRows copies them. The switch no_ignore_files is not
// among the five: "--no-ignore-files --ignore" leaves it true.
const std::string kFiveOff =
    "no_ignore_dot=false no_ignore_exclude=false no_ignore_global=false no_ignore_parent=false no_ignore_vcs=false";

struct Row {
  // Holds no program name: the first entry is already an argument, and an empty list checks the
  // defaults.
  std::vector<OsString> args;
  // Fields that are not named here are not compared, so a side effect on another field goes
  // unnoticed unless the row lists it.
  std::string fields;  // space-separated field=value
};

// Many rows give two flags in both orders, since the later one decides: "-x -w" gives Word and "-w
// -x" gives Line. Some flags switch another off, as with crlf and null_data, where the later is
// true and the earlier false again. Size suffixes are powers of 1024: 10M is 10 * 1024 * 1024 =
// 10485760. Repeats of -u add up: one sets the five ignore switches, two also set hidden, three
// also set binary to SearchBinary.
const Row kRows[] = {
    // Defaults.
    {{}, "mode=Search(Standard) context=Limited(-,-,-) context_separator=\"--\" field_context_separator=\"-\" "
         "field_match_separator=\":\" color=Auto special=- patterns= positional= sort=- path_separator=-"},
    // Input.
    {{"-e", "foo", "-f", "pats.txt", "-e", "bar"}, "patterns=e:foo,f:pats.txt,e:bar"},
    {{"-f", "\xFF"}, "patterns=f:\xFF"},
    {{"--pre", "cmd", "-z"}, "pre=- search_zip=true"},
    {{"-z", "--pre", "cmd"}, "pre=\"cmd\" search_zip=false"},
    {{"-z", "--pre", ""}, "pre=- search_zip=true"},
    {{"--pre", "cmd", "--no-pre"}, "pre=-"},
    {{"-z", "--pre", "cmd", "--no-pre"}, "pre=- search_zip=false"},
    {{"--pre", "cmd", "--no-search-zip"}, "pre=\"cmd\" search_zip=false"},
    {{"--pre-glob", "*.gz", "--pre-glob", "*.xz"}, "pre_glob=*.gz,*.xz"},
    // Search.
    {{"-i", "-s"}, "case=Sensitive"},
    {{"-s", "-S"}, "case=Smart"},
    {{"-S", "-i"}, "case=Insensitive"},
    {{"--crlf", "--null-data"}, "crlf=false null_data=true"},
    {{"--null-data", "--crlf"}, "crlf=true null_data=false"},
    {{"--null-data", "--no-crlf"}, "null_data=true crlf=false"},
    {{"--dfa-size-limit", "10M"}, "dfa_size_limit=10485760"},
    {{"--regex-size-limit", "1G"}, "regex_size_limit=1073741824"},
    {{"--engine", "auto"}, "engine=Auto"},
    {{"--engine", "pcre2", "--engine", "default"}, "engine=Default"},
    {{"-P"}, "engine=PCRE2"},
    {{"--engine", "auto", "--no-pcre2"}, "engine=Default"},
    {{"--auto-hybrid-regex"}, "engine=Auto"},
    {{"-P", "--no-auto-hybrid-regex"}, "engine=Default"},
    {{"-F", "-v"}, "fixed_strings=true invert_match=true"},
    {{"-F", "--no-fixed-strings", "-v", "--no-invert-match"}, "fixed_strings=false invert_match=false"},
    {{"-x", "-w"}, "boundary=Word"},
    {{"-w", "-x"}, "boundary=Line"},
    {{"-m", "0"}, "max_count=0"},
    {{"-m", "+5"}, "max_count=5"},
    {{"--mmap"}, "mmap=AlwaysTry"},
    {{"--mmap", "--no-mmap"}, "mmap=Never"},
    {{"-U", "--stop-on-nonmatch"}, "multiline=false stop_on_nonmatch=true"},
    {{"--stop-on-nonmatch", "-U"}, "multiline=true stop_on_nonmatch=false"},
    {{"--stop-on-nonmatch", "--no-multiline"}, "multiline=false stop_on_nonmatch=true"},
    {{"--multiline-dotall"}, "multiline_dotall=true"},
    {{"--no-pcre2-unicode"}, "no_unicode=true"},
    {{"--no-unicode"}, "no_unicode=true"},
    {{"--no-unicode", "--pcre2-unicode"}, "no_unicode=false"},
    {{"--no-pcre2-unicode", "--unicode"}, "no_unicode=false"},
    {{"-a"}, "binary=AsText"},
    {{"--binary", "--no-text"}, "binary=Auto"},
    {{"-a", "--no-binary"}, "binary=Auto"},
    {{"-j", "8", "-j", "0"}, "threads=-"},
    {{"-j", "8"}, "threads=8"},
    {{}, "colors=0 hyperlink_parts=0 hyperlink_uses_line=false"},
    {{"--colors", "match:fg:red", "--colors", "path:none", "--colors", "line:style:bold"}, "colors=3"},
    {{"--hyperlink-format", "file://{host}{path}"}, "hyperlink_parts=3 hyperlink_uses_line=false"},
    {{"--hyperlink-format", "vscode"}, "hyperlink_uses_line=true"},
    {{"--hyperlink-format", "vscode", "--hyperlink-format", ""}, "hyperlink_parts=0 hyperlink_uses_line=false"},
    {{"-E", "none"}, "encoding=Disabled"},
    {{"-E", "utf-16le"}, "encoding=Some:UTF-16LE"},
    {{"--encoding", " Latin1 "}, "encoding=Some:windows-1252"},
    {{"-E", "utf-16le", "--no-encoding"}, "encoding=Auto"},
    {{"-E", "none", "-E", "auto"}, "encoding=Auto"},
    // Filter.
    {{"-u"}, kFiveOn + " no_ignore_files=false hidden=false binary=Auto unrestricted=1"},
    {{"-uu"}, kFiveOn + " hidden=true binary=Auto"},
    {{"-uuu"}, kFiveOn + " hidden=true binary=SearchBinary unrestricted=3"},
    {{"-u", "-u", "-u"}, kFiveOn + " hidden=true binary=SearchBinary unrestricted=3"},
    {{"-uu", "--no-hidden"}, kFiveOn + " hidden=false"},
    {{"-uuu", "--ignore"}, kFiveOff + " hidden=true binary=SearchBinary"},
    {{"-a", "-uuu"}, "binary=SearchBinary"},
    {{"-uuu", "-a"}, "binary=AsText"},
    {{"--no-ignore"}, kFiveOn + " no_ignore_files=false"},
    {{"--no-ignore-files", "--ignore"}, kFiveOff + " no_ignore_files=true"},
    {{"--no-ignore", "--ignore-vcs"},
     "no_ignore_vcs=false no_ignore_dot=true no_ignore_exclude=true no_ignore_global=true no_ignore_parent=true"},
    {{"--no-ignore-vcs", "--ignore"}, "no_ignore_vcs=false"},
    {{"--no-ignore-dot", "--no-ignore-exclude", "--no-ignore-global", "--no-ignore-parent"},
     "no_ignore_dot=true no_ignore_exclude=true no_ignore_global=true no_ignore_parent=true no_ignore_vcs=false"},
    {{"--no-ignore-dot", "--ignore-dot"}, "no_ignore_dot=false"},
    {{"--no-require-git", "--one-file-system", "-L", "-."},
     "no_require_git=true one_file_system=true follow=true hidden=true"},
    {{"--no-require-git", "--require-git", "--one-file-system", "--no-one-file-system", "-L", "--no-follow"},
     "no_require_git=false one_file_system=false follow=false"},
    {{"-t", "cpp", "-T", "js", "--type-add", "web:*.html", "--type-clear", "py"},
     "type_changes=Select:cpp,Negate:js,Add:web:*.html,Clear:py"},
    {{"-g", "*.rs", "--iglob", "*.C", "-g", "!x"}, "globs=*.rs,!x iglobs=*.C"},
    {{"--glob-case-insensitive", "--ignore-file-case-insensitive"},
     "glob_case_insensitive=true ignore_file_case_insensitive=true"},
    {{"--ignore-file", "a", "--ignore-file", "\xFF"}, "ignore_file=a,\xFF"},
    {{"--max-depth", "0"}, "max_depth=0"},
    {{"--maxdepth", "7"}, "max_depth=7"},
    {{"--max-filesize", "1K"}, "max_filesize=1024"},
    // Output: context.
    {{"-C", "2", "-A", "5"}, "context=Limited(-,5,2)"},
    {{"-A", "5", "-C", "2"}, "context=Limited(-,5,2)"},
    {{"--passthru", "-B", "1"}, "context=Limited(1,-,-)"},
    {{"-B", "1", "--passthru"}, "context=Passthru"},
    {{"-A", "1", "-B", "2", "-C", "3", "--passthrough", "-C", "4"}, "context=Limited(-,-,4)"},
    // Output: separators and texts.
    {{"--context-separator", ""}, "context_separator=\"\""},
    {{"--no-context-separator"}, "context_separator=-"},
    {{"--no-context-separator", "--context-separator", "\\t=="}, "context_separator=\"\\x09==\""},
    {{"--field-match-separator", "\\x00"}, "field_match_separator=\"\\x00\""},
    {{"--field-context-separator", "\\xFF"}, "field_context_separator=\"\\xFF\""},
    {{"--path-separator", "\\t"}, "path_separator=\"\\x09\""},
    {{"--path-separator", "/", "--path-separator", ""}, "path_separator=-"},
    {{"--path-separator", "\\x00"}, "path_separator=\"\\x00\""},
    {{"-r", ""}, "replace=\"\""},
    {{"-r", "$1"}, "replace=\"$1\""},
    {{"--hostname-bin", ""}, "hostname_bin=-"},
    {{"--hostname-bin", "host", "--hostname-bin", ""}, "hostname_bin=-"},
    {{"--hostname-bin", "host"}, "hostname_bin=\"host\""},
    // Output: colours and presentation.
    {{"--color", "ansi"}, "color=Ansi"},
    {{"-p", "--color", "never"}, "color=Never heading=true line_number=true"},
    {{"-p", "--no-heading", "-N"}, "color=Always heading=false line_number=false"},
    {{"--column", "--heading"}, "column=true heading=true"},
    {{"--no-column", "--no-heading"}, "column=false heading=false"},
    {{"-n", "-N"}, "line_number=false"},
    {{"-N", "-n"}, "line_number=true"},
    {{"-H"}, "with_filename=true"},
    {{"-H", "-I"}, "with_filename=false"},
    {{"-b", "--include-zero", "--max-columns-preview", "--trim"},
     "byte_offset=true include_zero=true max_columns_preview=true trim=true"},
    {{"-b", "--no-byte-offset", "--include-zero", "--no-include-zero", "--max-columns-preview",
      "--no-max-columns-preview", "--trim", "--no-trim"},
     "byte_offset=false include_zero=false max_columns_preview=false trim=false"},
    {{"-M", "100", "-M", "0"}, "max_columns=-"},
    {{"-M", "100"}, "max_columns=100"},
    {{"-0", "-o", "-q", "--vimgrep"}, "null=true only_matching=true quiet=true vimgrep=true"},
    // Output: sorting and buffering.
    {{"--sortr", "modified", "--sort-files"}, "sort=Path"},
    {{"--sort", "path", "--no-sort-files"}, "sort=-"},
    {{"--sortr", "path", "--sort", "none"}, "sort=-"},
    {{"--sortr", "accessed"}, "sort=reverse:LastAccessed"},
    {{"--sort", "created"}, "sort=Created"},
    {{"--sortr", "none"}, "sort=-"},
    {{"--line-buffered"}, "buffer=Line"},
    {{"--line-buffered", "--block-buffered"}, "buffer=Block"},
    {{"--block-buffered", "--no-line-buffered"}, "buffer=Auto"},
    {{"--line-buffered", "--no-block-buffered"}, "buffer=Auto"},
    // Output modes, logging, other behaviours.
    {{"--files", "-c"}, "mode=Search(Count)"},
    {{"-c", "--files"}, "mode=Files"},
    {{"--json", "--no-json"}, "mode=Search(Standard)"},
    {{"-c", "--no-json"}, "mode=Search(Count)"},
    {{"--json", "--files", "--no-json"}, "mode=Files"},
    {{"--generate", "man", "-l"}, "mode=Search(FilesWithMatches)"},
    {{"--generate", "complete-powershell"}, "mode=Generate(CompletePowerShell)"},
    {{"--generate", "complete-fish"}, "mode=Generate(CompleteFish)"},
    {{"--count-matches"}, "mode=Search(CountMatches)"},
    {{"--files-without-match"}, "mode=Search(FilesWithoutMatch)"},
    {{"--type-list"}, "mode=Types"},
    {{"--trace", "--debug"}, "logging=Debug"},
    {{"--debug", "--trace"}, "logging=Trace"},
    {{"--no-messages", "--no-ignore-messages", "--stats"}, "no_messages=true no_ignore_messages=true stats=true"},
    {{"--no-messages", "--messages", "--no-ignore-messages", "--ignore-messages", "--stats", "--no-stats"},
     "no_messages=false no_ignore_messages=false stats=false"},
    {{"--no-config"}, "no_config=true"},
    {{"--pcre2-version"}, "special=VersionPCRE2"},
    {{"--pcre2-version", "-h"}, "special=HelpShort"},
    {{"--version", "-V", "--help"}, "special=HelpLong"},
};

// A field mismatch is reported and the loop goes on, but a failed parse or a malformed row ends
// the whole test, so the rows after it are not run.
TEST(Record, FieldsAfterParsing) {
  for (const Row& row : kRows) {
    std::string shown;
    // The brackets make empty arguments and surrounding spaces visible: --pre followed by an empty
    // string shows as <--pre><>.
    for (const OsString& arg : row.args) shown += "<" + arg + ">";
    // A record made inside the loop starts from the defaults. One shared between rows would carry
    // lists such as globs and patterns into the next row.
    LowLevelArgs args;
    auto parsed = FlagParser::get().parse(row.args, args);
    // The fields are worth reading only after a successful parse. The text after << is evaluated
    // on failure alone, so error() is not called on a good result.
    ASSERT_TRUE(parsed.ok()) << shown << ": " << parsed.error().display();
    // Extraction splits at whitespace, so rows that join several literals keep a space at the end
    // of each part; without it two fields would run together.
    std::istringstream expectations(row.fields);
    std::string expectation;
    while (expectations >> expectation) {
      // The first equals sign separates name and value, and later ones belong to the value. The
      // expected context_separator of a tab and two equals signs therefore keeps both of them.
      const std::size_t equals = expectation.find('=');
      // Without an equals sign, equals + 1 below would wrap round to 0, and the whole word would
      // be compared as if it were the value.
      ASSERT_NE(equals, std::string::npos) << expectation;
      const std::string field = expectation.substr(0, equals);
      auto renderer = renderers().find(field);
      // A misspelt field name in a row stops here instead of passing unnoticed, and end() is not
      // dereferenced below.
      ASSERT_NE(renderer, renderers().end()) << "no field " << field;
      EXPECT_EQ(renderer->second(args), expectation.substr(equals + 1)) << "field " << field << " after " << shown;
    }
  }
}

// Because display() is compared whole, the wording, the order of the causes and the ": " between
// them are all fixed here. The chain names the flag as it was typed, which is why rows for
// --encoding and -E differ in their first part, and "-uuuu" reports -u.
TEST(Record, BadValueMessages) {
  // Shared by rows whose value holds something other than digits: "x", "-1" and "1.5". A value
  // that is all digits but too large ends differently and is spelled out in its own row.
  const std::string number = "value is not a valid number: invalid digit found in string";
  const std::string utf8 = "value is not valid UTF-8";
  // Used for the context and field separators. The same bad byte given to --path-separator expects
  // the plain UTF-8 message instead.
  const std::string separator =
      "separator must be valid UTF-8 (use escape sequences to provide a separator that is not valid UTF-8)";
  // Unlike Row, the expected text is compared as one string, so it may contain spaces and a line
  // break.
  struct Bad {
    std::vector<OsString> args;
    std::string chain;
  };
  // The large numbers sit on the 64-bit limit. 18446744073709551616 is 2^64, one more than fits,
  // so it fails while the digits are read. The digits of 17179869184G do fit, but 2^34 times 2^30
  // is again 2^64, so scaling fails with "size too big". The argument \x41\t counts as 2 bytes
  // once its escapes are resolved, while the message quotes it as typed. Choices are
  // case-sensitive, so "Always" and "Path" are refused.
  const Bad rows[] = {
      {{"--encoding", "\xFF"}, "error parsing flag --encoding: " + utf8},
      {{"--encoding", "NONE"}, "error parsing flag --encoding: grep config error: unknown encoding: NONE"},
      {{"-E", "replacement"}, "error parsing flag -E: grep config error: unknown encoding: replacement"},
      {{"-E", ""}, "error parsing flag -E: grep config error: unknown encoding: "},
      {{"--engine", "PCRE2"}, "error parsing flag --engine: unrecognized regex engine 'PCRE2'"},
      {{"--engine", "\xFF"}, "error parsing flag --engine: " + utf8},
      {{"--color", "Always"}, "error parsing flag --color: choice 'Always' is unrecognized"},
      {{"--color", " never"}, "error parsing flag --color: choice ' never' is unrecognized"},
      {{"--sort", "size"}, "error parsing flag --sort: choice 'size' is unrecognized"},
      {{"--sortr", "Path"}, "error parsing flag --sortr: choice 'Path' is unrecognized"},
      {{"--generate", "complete-PowerShell"}, "error parsing flag --generate: choice 'complete-PowerShell' is unrecognized"},
      {{"--generate", "\xFF"}, "error parsing flag --generate: " + utf8},
      {{"-A", "x"}, "error parsing flag -A: " + number},
      {{"-B", "-1"}, "error parsing flag -B: " + number},
      {{"--context", "1.5"}, "error parsing flag --context: " + number},
      {{"-j", "18446744073709551616"},
       "error parsing flag -j: value is not a valid number: number too large to fit in target type"},
      {{"-M", "\xFF"}, "error parsing flag -M: " + utf8},
      {{"--dfa-size-limit", "10k"},
       "error parsing flag --dfa-size-limit: invalid size: invalid format for size '10k', which should be a "
       "non-empty sequence of digits followed by an optional 'K', 'M' or 'G' suffix"},
      {{"--regex-size-limit", "17179869184G"},
       "error parsing flag --regex-size-limit: invalid size: size too big in '17179869184G'"},
      {{"--max-filesize", "18446744073709551616"},
       "error parsing flag --max-filesize: invalid size: invalid integer found in size '18446744073709551616': "
       "number too large to fit in target type"},
      {{"--context-separator", "\xFF"}, "error parsing flag --context-separator: " + separator},
      {{"--field-context-separator", "\xC3"}, "error parsing flag --field-context-separator: " + separator},
      {{"--field-match-separator", "a\xFF"}, "error parsing flag --field-match-separator: " + separator},
      {{"--path-separator", "//"},
       "error parsing flag --path-separator: A path separator must be exactly one byte, but the given separator is "
       "2 bytes: //\nIn some shells on Windows '/' is automatically expanded. Use '//' instead."},
      {{"--path-separator", "\\x41\\t"},
       "error parsing flag --path-separator: A path separator must be exactly one byte, but the given separator is "
       "2 bytes: \\x41\\t\nIn some shells on Windows '/' is automatically expanded. Use '//' instead."},
      {{"--path-separator", "\xFF"}, "error parsing flag --path-separator: " + utf8},
      {{"-r", "\xFF"}, "error parsing flag -r: " + utf8},
      {{"-g", "\xFF"}, "error parsing flag -g: " + utf8},
      {{"--iglob", "\xFF"}, "error parsing flag --iglob: " + utf8},
      {{"--pre-glob", "\xFF"}, "error parsing flag --pre-glob: " + utf8},
      {{"-t", "\xFF"}, "error parsing flag -t: " + utf8},
      {{"-T", "\xFF"}, "error parsing flag -T: " + utf8},
      {{"--type-add", "\xFF"}, "error parsing flag --type-add: " + utf8},
      {{"--type-clear", "\xFF"}, "error parsing flag --type-clear: " + utf8},
      {{"--colors", "\xFF"}, "error parsing flag --colors: " + utf8},
      {{"--colors", "title:fg:red"},
       "error parsing flag --colors: unrecognized output type 'title'. Choose from: path, line, column, match."},
      {{"--colors", "match"},
       "error parsing flag --colors: invalid color spec format: 'match'. Valid format is "
       "'(path|line|column|match):(fg|bg|style):(value)'."},
      {{"--hyperlink-format", "file://{host}"},
       "error parsing flag --hyperlink-format: invalid hyperlink format: the {path} variable is required in a "
       "hyperlink format"},
      {{"--hyperlink-format", "x://{path}{"},
       "error parsing flag --hyperlink-format: invalid hyperlink format: unclosed variable: found '{' without a "
       "corresponding '}' following it"},
      {{"--hyperlink-format", "\xFF"}, "error parsing flag --hyperlink-format: " + utf8},
      {{"-uuuu"}, "error parsing flag -u: flag can only be repeated up to 3 times"},
  };
  for (const Bad& row : rows) {
    std::string shown;
    for (const OsString& arg : row.args) shown += "<" + arg + ">";
    // The parser needs a record to write to, but what it holds after a failure is not checked.
    LowLevelArgs args;
    auto parsed = FlagParser::get().parse(row.args, args);
    // There is an error to display only if parsing failed, so an unexpected success must end the
    // test before the next line.
    ASSERT_FALSE(parsed.ok()) << "expected a failure for " << shown;
    EXPECT_EQ(parsed.error().display(), row.chain) << "for " << shown;
  }
}

}  // namespace
}  // namespace zk::core::flags
