// The documentation texts of every flag, in table order: the one-line
// summary of the condensed help and the completion scripts, and the long
// description in the roff-like markup the long help and the manual page
// render. Included once, by the flag table.
//
// Every description begins and ends with a newline, holds no empty line,
// writes paragraph breaks as requests, closes every flag reference, sets
// each example off with ".sp" and indents its lines by four spaces; the
// documentation tests check these over all of them.
#pragma once

#include <array>
#include <string_view>

#include "core/flags/flag_table.h"

namespace zk::core::flags::texts {

// clang-format off
inline constexpr std::array<std::string_view, kFlagCount> kSummaries = {
    /*   0 */ "A pattern to search for.",
    /*   1 */ "Search for patterns from the given file.",
    /*   2 */ "Show NUM lines after each match.",
    /*   3 */ "Show NUM lines before each match.",
    /*   4 */ "Search binary files.",
    /*   5 */ "Force block buffering.",
    /*   6 */ "Print the byte offset for each matching line.",
    /*   7 */ "Search case sensitively (default).",
    /*   8 */ "When to use color.",
    /*   9 */ "Configure color settings and styles.",
    /*  10 */ "Show column numbers.",
    /*  11 */ "Show NUM lines before and after each match.",
    /*  12 */ "Set the separator for contextual chunks.",
    /*  13 */ "Show count of matching lines for each file.",
    /*  14 */ "Show count of every match for each file.",
    /*  15 */ "Use CRLF line terminators (nice for Windows).",
    /*  16 */ "Show debug messages.",
    /*  17 */ "The upper size limit of the regex DFA.",
    /*  18 */ "Specify the text encoding of files to search.",
    /*  19 */ "Specify which regex engine to use.",
    /*  20 */ "Set the field context separator.",
    /*  21 */ "Set the field match separator.",
    /*  22 */ "Print each file that would be searched.",
    /*  23 */ "Print the paths with at least one match.",
    /*  24 */ "Print the paths that contain zero matches.",
    /*  25 */ "Treat all patterns as literals.",
    /*  26 */ "Follow symbolic links.",
    /*  27 */ "Generate man pages and completion scripts.",
    /*  28 */ "Include or exclude file paths.",
    /*  29 */ "Process all glob patterns case insensitively.",
    /*  30 */ "Print matches grouped by each file.",
    /*  31 */ "Show help output.",
    /*  32 */ "Search hidden files and directories.",
    /*  33 */ "Run a program to get this system's hostname.",
    /*  34 */ "Set the format of hyperlinks.",
    /*  35 */ "Include/exclude paths case insensitively.",
    /*  36 */ "Case insensitive search.",
    /*  37 */ "Specify additional ignore files.",
    /*  38 */ "Process ignore files case insensitively.",
    /*  39 */ "Include zero matches in summary output.",
    /*  40 */ "Invert matching.",
    /*  41 */ "Show search results in a JSON Lines format.",
    /*  42 */ "Force line buffering.",
    /*  43 */ "Show line numbers.",
    /*  44 */ "Suppress line numbers.",
    /*  45 */ "Show matches surrounded by line boundaries.",
    /*  46 */ "Omit lines longer than this limit.",
    /*  47 */ "Show preview for lines exceeding the limit.",
    /*  48 */ "Limit the number of matching lines.",
    /*  49 */ "Descend at most NUM directories.",
    /*  50 */ "Ignore files larger than NUM in size.",
    /*  51 */ "Search with memory maps when possible.",
    /*  52 */ "Enable searching across multiple lines.",
    /*  53 */ "Make '.' match line terminators.",
    /*  54 */ "Never read configuration files.",
    /*  55 */ "Don't use ignore files.",
    /*  56 */ "Don't use .ignore or .zkignore files.",
    /*  57 */ "Don't use local exclusion files.",
    /*  58 */ "Don't use --ignore-file arguments.",
    /*  59 */ "Don't use global ignore files.",
    /*  60 */ "Suppress gitignore parse error messages.",
    /*  61 */ "Don't use ignore files in parent directories.",
    /*  62 */ "Don't use ignore files from source control.",
    /*  63 */ "Suppress some error messages.",
    /*  64 */ "Use .gitignore outside of git repositories.",
    /*  65 */ "Disable Unicode mode.",
    /*  66 */ "Print a NUL byte after file paths.",
    /*  67 */ "Use NUL as a line terminator.",
    /*  68 */ "Skip directories on other file systems.",
    /*  69 */ "Print only matched parts of a line.",
    /*  70 */ "Set the path separator for printing paths.",
    /*  71 */ "Print both matching and non-matching lines.",
    /*  72 */ "Enable PCRE2 matching.",
    /*  73 */ "Print the version of PCRE2 that zarnok uses.",
    /*  74 */ "Search output of COMMAND for each PATH.",
    /*  75 */ "Include or exclude files from a preprocessor.",
    /*  76 */ "Alias for colors, headings and line numbers.",
    /*  77 */ "Do not print anything to stdout.",
    /*  78 */ "The size limit of the compiled regex.",
    /*  79 */ "Replace matches with the given text.",
    /*  80 */ "Search in compressed files.",
    /*  81 */ "Smart case search.",
    /*  82 */ "Sort results in ascending order.",
    /*  83 */ "Sort results in descending order.",
    /*  84 */ "Print statistics about the search.",
    /*  85 */ "Stop searching after a non-match.",
    /*  86 */ "Search binary files as if they were text.",
    /*  87 */ "Set the approximate number of threads to use.",
    /*  88 */ "Show trace messages.",
    /*  89 */ "Trim prefix whitespace from matches.",
    /*  90 */ "Only search files matching TYPE.",
    /*  91 */ "Do not search files matching TYPE.",
    /*  92 */ "Add a new glob for a file type.",
    /*  93 */ "Clear globs for a file type.",
    /*  94 */ "Show all supported file types.",
    /*  95 */ "Reduce the level of \"smart\" filtering.",
    /*  96 */ "Print zarnok's version.",
    /*  97 */ "Print results in a vim compatible format.",
    /*  98 */ "Print the file path with each matching line.",
    /*  99 */ "Never print the path with each matching line.",
    /* 100 */ "Show matches surrounded by word boundaries.",
    /* 101 */ "(DEPRECATED) Use PCRE2 if appropriate.",
    /* 102 */ "(DEPRECATED) Disable Unicode mode for PCRE2.",
    /* 103 */ "(DEPRECATED) Sort results by file path.",
};

// An entry is tied to its flag only by position, the numbered comments being labels the compiler
// ignores, so a flag's text must sit at the same index here as in kSummaries. Keep the comma after
// each literal: without the one after entry 2, entries 2 and 3 would join into one string,
// --binary's text would move from index 4 to 3, and the last slot would be left an empty view,
// still compiling. The literals are raw, so backslashes reach the renderer as typed: \\n is two
// backslashes and an n. The doc delimiter lets a text hold quotes and parentheses, as the --pre
// script does.
inline constexpr std::array<std::string_view, kFlagCount> kDescriptions = {
// 0 --regexp
R"doc(
A pattern to search for. This flag may be given many times, and every pattern
given is searched. Patterns may also be combined with patterns read from files
with \flag{file}. A line that matches at least one of the patterns is
printed.
.sp
This flag is also the way to search for a pattern that begins with a dash. For
example, to search for the literal \fB\-foo\fP:
.sp
.EX
    zk -e -foo
.EE
.sp
Or use the special \fB\-\-\fP delimiter, after which nothing is read as a
flag:
.sp
.EX
    zk -- -foo
.EE
.sp
When this flag or \flag{file} provides a pattern, every positional
argument is read as a path to search.
)doc",
// 1 --file
R"doc(
Search for patterns from the given file, with one pattern per line. This flag
may be given many times, and it may be combined with patterns given by
\flag{regexp}. A line that matches any of the patterns is printed.
.sp
An empty line in a pattern file matches every line. The newline that ends a
line is never part of its pattern.
.sp
A file path of \fB\-\fP reads the patterns from standard input.
.sp
When this flag or \flag{regexp} provides a pattern, every positional
argument is read as a path to search.
)doc",
// 2 --after-context
R"doc(
Show \fINUM\fP lines after each match.
.sp
This overrides the \flag{passthru} flag and partially overrides the
\flag{context} flag.
)doc",
// 3 --before-context
R"doc(
Show \fINUM\fP lines before each match.
.sp
This overrides the \flag{passthru} flag and partially overrides the
\flag{context} flag.
)doc",
// 4 --binary
R"doc(
Search binary files. A file is taken to be binary when it holds a NUL byte;
this heuristic is cheap and right most of the time.
.sp
By default, when zarnok meets a NUL byte in a file found by walking a
directory, it stops searching that file, and when a match was suppressed it
prints a warning saying that binary content matched. With this flag the search
goes on after the NUL byte until a match is found or the file ends. When a
match is found, the warning is printed in place of the matching line.
.sp
This differs from \flag{text}, which treats binary files as text and
prints their matching lines, including any binary data in them.
.sp
This flag applies only to files found by walking directories; files named on
the command line are always searched this way. It is implied by giving
\flag{unrestricted} three times.
.sp
This overrides the \flag{text} flag.
)doc",
// 5 --block-buffered
R"doc(
Force block buffering: output is written in large blocks rather than line by
line. Block buffering is the default when standard output is a pipe or a file;
when it is a terminal, output is line buffered.
.sp
This overrides the \flag{line-buffered} flag.
)doc",
// 6 --byte-offset
R"doc(
Print the 0-based byte offset of each line before it. With
\flag{only-matching}, the offset of each match is printed instead.
.sp
Offsets refer to the data that was searched: after transcoding, after
decompression with \flag{search-zip} and after a preprocessor given by
\flag{pre}. They may then differ from offsets in the file itself.
)doc",
// 7 --case-sensitive
R"doc(
Search case sensitively. This is the default mode.
.sp
This is a global option that applies to every pattern given. Inline flags
still apply within a pattern. For example, this searches for foo
case-insensitively:
.sp
.EX
    zk -s '(?i)foo'
.EE
.sp
This overrides the \flag{ignore-case} and \flag{smart-case}
flags.
)doc",
// 8 --color
R"doc(
When to use color. The default, auto, uses colors only when standard output is
a terminal, and not in a few other cases either:
.sp
.IP \(bu 3n
the \fBTERM\fP environment variable is unset or set to \fBdumb\fP;
.sp
.IP \(bu 3n
the \fBNO_COLOR\fP environment variable is set;
.sp
.IP \(bu 3n
\flag{json} is given.
.PP
The possible values are:
.sp
.IP \fBnever\fP 10n
Colors are never used.
.sp
.IP \fBauto\fP 10n
The default. zarnok decides whether colors are wanted.
.sp
.IP \fBalways\fP 10n
Colors are always used.
.sp
.IP \fBansi\fP 10n
Like always, using ANSI escape sequences for colors.
.PP
This flag also governs whether hyperlinks are written: they are written only
while colors are. To keep hyperlinks while turning every color off, clear each
color type:
.sp
.EX
    zk --colors path:none --colors line:none \\
        --colors column:none --colors match:none foo
.EE
)doc",
// 9 --colors
R"doc(
Configure color settings and styles. This flag may be given many times; the
settings are applied in the order given, so that a later setting replaces an
earlier one of the same kind.
.sp
The color names are red, blue, green, cyan, magenta, yellow, white and black.
The styles are nobold, bold, nointense, intense, nounderline and underline.
.sp
A setting is written as \fItype\fP:\fIattribute\fP:\fIvalue\fP, where
\fItype\fP is one of path, line, column or match, \fIattribute\fP is one of
fg, bg or style, and \fIvalue\fP is a color name or a style. The special form
\fItype\fP:none clears every setting of that type.
.sp
For example, this prints matches in magenta, bold and underlined, with line
numbers in green:
.sp
.EX
    zk --colors 'match:fg:magenta' \\
        --colors 'match:style:bold' \\
        --colors 'match:style:underline' \\
        --colors 'line:fg:green' foo
.EE
.sp
Colors from the 256-color set are given as one number from 0 to 255, and
24-bit colors as three numbers separated by commas. Numbers may be written in
decimal or in hexadecimal with a 0x prefix:
.sp
.EX
    zk --colors 'match:fg:0x4' \\
        --colors 'match:bg:0,128,255' foo
.EE
.sp
The intense style has no effect on 256-color or 24-bit colors.
)doc",
// 10 --column
R"doc(
Show column numbers: the 1-based column of the first match on each line.
Columns count bytes, not characters. This implies \flag{line-number}.
.sp
With \flag{only-matching}, the column printed is that of the start of
each match.
)doc",
// 11 --context
R"doc(
Show \fINUM\fP lines before and after each match. This is the same as giving
\flag{before-context} and \flag{after-context} with the same
number.
.sp
This overrides the \flag{passthru} flag. Both \flag{after-context}
and \flag{before-context} partially override this flag, whatever the
order in which they are given. For example, this shows five lines before each
match and two after it:
.sp
.EX
    zk -A2 -C5 foo
.EE
)doc",
// 12 --context-separator
R"doc(
Set the separator printed between non-contiguous chunks of context lines. It
is used only when context lines are shown, with \flag{after-context},
\flag{before-context} or \flag{context}.
.sp
Escape sequences such as \fB\\x7F\fP or \fB\\t\fP may be used. The default
separator is \fB\-\-\fP. An empty separator still ends its line, so that the
chunks are separated by an empty line.
.sp
Use \flag-negate{context-separator} to print no separators at all.
)doc",
// 13 --count
R"doc(
Show the count of matching lines for each file, instead of the matching lines
themselves. This counts lines, not matches, unless \flag{multiline} is
enabled; use \flag{count-matches} to count every match.
.sp
When a single file is searched, only the count is printed, without its path;
\flag{with-filename} prints the path anyway. Files without any match
are left out unless \flag{include-zero} is given.
.sp
This overrides the \flag{count-matches} flag. Together with
\flag{only-matching}, this flag behaves like \flag{count-matches}.
)doc",
// 14 --count-matches
R"doc(
Show the count of every individual match for each file, instead of the
matching lines. A line with several matches adds each of them.
.sp
When a single file is searched, only the count is printed, without its path.
.sp
This overrides the \flag{count} flag. Giving \flag{count}
together with \flag{only-matching} has the same effect as this flag.
)doc",
// 15 --crlf
R"doc(
Use CRLF line terminators (nice for Windows). With this flag the line anchors
\fB^\fP and \fB$\fP treat CR, LF and CRLF as line terminators, and they never
match between a CR and the LF that follows it.
.sp
The same can be had within a pattern with the inline \fBR\fP flag, for
example:
.sp
.EX
    zk '(?R)foo$'
.EE
.sp
This overrides the \flag{null-data} flag.
)doc",
// 16 --debug
R"doc(
Show debug messages. They are worth including in a problem report. Among other
things, they say why a file was skipped while walking a directory.
.sp
For even more detail, use \flag{trace}.
)doc",
// 17 --dfa-size-limit
R"doc(
The upper size limit of the regex DFA. The default is generous and should need
a change only for very large patterns.
.sp
The number may end with a suffix of K, M or G for kilobytes, megabytes or
gigabytes; without a suffix it counts bytes.
)doc",
// 18 --encoding
R"doc(
Specify the text encoding of files to search. The default, auto, detects only
the byte-order marks of UTF-8 and UTF-16 and transcodes such files to UTF-8;
every other file is searched as it is.
.sp
The value none searches the raw bytes of every file, a byte-order mark
included. Any other value is a label from the list of labels of the WHATWG
Encoding Standard:
.sp
.EX
    https://encoding.spec.whatwg.org/#concept-encoding-get
.EE
.sp
The user guide says more about encodings:
.sp
.EX
    https://example.org/zarnok/guide.html#file-encoding
.EE
.sp
Use \flag-negate{encoding} to return to the automatic mode.
)doc",
// 19 --engine
R"doc(
Specify which regex engine to use. The choice applies to every pattern given.
The possible values are default, pcre2 and auto.
.sp
The default engine is usually the fastest and is right for most uses. The
pcre2 engine supports look-around and backreferences. The auto value chooses,
for each set of patterns, the default engine when it can compile the patterns
and the PCRE2 engine otherwise.
.sp
PCRE2 is an optional feature of zarnok, and asking for it when it is not
available is an error.
.sp
This overrides the \flag{pcre2} and \flag{auto-hybrid-regex} flags.
)doc",
// 20 --field-context-separator
R"doc(
Set the field context separator. It delimits the fields of a context line: the
path, the line number, the column and the text of the line. It may be any
number of bytes, including none, and escape sequences such as \fB\\x7F\fP or
\fB\\t\fP may be used.
.sp
The default is \fB\-\fP.
)doc",
// 21 --field-match-separator
R"doc(
Set the field match separator. It delimits the fields of a matching line: the
path, the line number, the column and the text of the line. It may be any
number of bytes, including none, and escape sequences such as \fB\\x7F\fP or
\fB\\t\fP may be used.
.sp
The default is \fB:\fP.
)doc",
// 22 --files
R"doc(
Print each file that would be searched, without searching any of them. This
lists every file that the filters let through, which shows what a search would
look at.
.sp
This overrides the \flag{type-list} flag.
)doc",
// 23 --files-with-matches
R"doc(
Print only the paths of files with at least one match, instead of the matching
lines.
.sp
This overrides the \flag{files-without-match} flag.
)doc",
// 24 --files-without-match
R"doc(
Print only the paths of files that contain zero matches, instead of the
matching lines.
.sp
This overrides the \flag{files-with-matches} flag.
)doc",
// 25 --fixed-strings
R"doc(
Treat all patterns as literals instead of as regular expressions. With this
flag, special regular expression meta characters such as \fB.(){}*+\fP need no
escaping.
)doc",
// 26 --follow
R"doc(
Follow symbolic links while walking directories. This is off by default.
.sp
When this flag is given, loops of symbolic links and broken links are reported
as errors. Use \flag{no-messages} to silence them.
)doc",
// 27 --generate
R"doc(
Generate a documentation or completion output of the given \fIKIND\fP and quit
without searching. The possible kinds are:
.sp
.TP 21
\fBman\fP
A manual page in roff format.
.TP 21
\fBcomplete-bash\fP
A completion script for bash.
.TP 21
\fBcomplete-zsh\fP
A completion script for zsh.
.TP 21
\fBcomplete-fish\fP
A completion script for fish.
.TP 21
\fBcomplete-powershell\fP
A completion script for PowerShell.
.PP
The output is written to standard output.
)doc",
// 28 --glob
R"doc(
Include or exclude file paths that match the given glob. This always overrides
any other ignore logic. The flag may be given many times. Globs follow the
rules of gitignore globs; a glob that starts with \fB!\fP excludes the paths
it matches. When several globs match a path, the one given last wins.
.sp
Globs may use brace alternatives, which are also enabled in gitignore files.
Empty alternatives are not supported:
.sp
.BI "\-g " "'ab{c,d}*'"
.sp
.BI "\-g " "'ab{,c}'"
.sp
The first matches paths that begin with abc or abd; the second is an error,
because its first alternative is empty.
.sp
Every file and every directory met while walking is tested against the globs,
so excluding a directory excludes what is inside it, while including a
directory does not include its contents. To include a directory and everything
below it, add \fB/**\fP:
.sp
.BI "\-g " "'src/**'"
.sp
.BI "\-g " "'!target/**'"
)doc",
// 29 --glob-case-insensitive
R"doc(
Process all glob patterns given with \flag{glob} case insensitively.
This has the effect of giving every such glob with \flag{iglob} instead.
)doc",
// 30 --heading
R"doc(
Print matches grouped by each file: the path is printed once, above the
cluster of matches found in the file, instead of at the start of every
matching line. This is the default when standard output is a terminal.
.sp
Otherwise the default is the format in which every line begins with its path,
which is also forced when the output is piped. For example, this prints the
grouped format even into a pipe:
.sp
.EX
    zk --heading foo | less
.EE
)doc",
// 31 --help
R"doc(
Show help output. The short flag \fB\-h\fP prints a condensed summary of every
flag, and the long flag \fB\-\-help\fP prints the long description of every
flag. The two behave differently on purpose.
)doc",
// 32 --hidden
R"doc(
Search hidden files and directories. By default, hidden files and directories
are skipped. A hidden entry is still searched when an ignore file whitelists
it, or when it is given explicitly on the command line.
.sp
A file or directory is hidden when its name begins with a dot, or, on systems
that have one, when its hidden file attribute is set.
)doc",
// 33 --hostname-bin
R"doc(
Run a program to get this system's hostname. The program is either a path or a
name found on \fBPATH\fP, and it is run without arguments. Its output, with
surrounding whitespace removed, is taken as the host name.
.sp
When the flag is unset or empty, the host name is found automatically with the
platform's own call; on Windows this is the physical DNS host name.
.sp
The host name is used for hyperlinks, see \flag{hyperlink-format}.
)doc",
// 34 --hyperlink-format
R"doc(
Set the format of hyperlinks. With a format, printed paths become terminal
hyperlinks (OSC-8), which a terminal that supports them lets one click. A
format may be a string such as an RFC 8089 file URL, or one of the built-in
aliases. \flag{debug} shows the format in use.
.sp
The aliases are default, file, grep+, kitty, macvim, none, textmate, vscode,
vscode-insiders and vscodium.
.sp
A format string may use these variables:
.TP 12
\fB{path}\fP
Required. The file's absolute path, percent-encoded, with a leading slash.
.TP 12
\fB{host}\fP
Optional. The host name, see \flag{hostname-bin}.
.TP 12
\fB{line}\fP
Optional. The line number of a match; 1 when there is none.
.TP 12
\fB{column}\fP
Optional. The column of a match; 1 when there is none.
.TP 12
\fB{wslprefix}\fP
Optional. The network prefix of a WSL path, empty elsewhere.
.PP
An empty format is the same as none. Hyperlinks are not enabled by default.
They are disabled when standard output is not a terminal, unless
\flag{color} is set to always or ansi.
.sp
Hyperlinks are written only while colors are enabled and a path is printed. To
keep the escapes while turning every color off:
.sp
.EX
    zk --hyperlink-format=default \\
        --colors path:none --colors line:none \\
        --colors column:none --colors match:none foo
.EE
.sp
Under the default color choice, auto, the \fBNO_COLOR\fP environment variable
and \fBTERM=dumb\fP disable hyperlinks too. Searching one file prints no path,
so no hyperlink either, unless \flag{with-filename} is given.
.sp
For further reading on terminal hyperlinks, see:
.sp
.EX
    https://example.org/zarnok/hyperlinks.html
.EE
)doc",
// 35 --iglob
R"doc(
Include or exclude file paths that match the given glob, case insensitively.
This works like \flag{glob}: the flag may be given many times, a glob
starting with \fB!\fP excludes what it matches, and the glob given last wins.
)doc",
// 36 --ignore-case
R"doc(
Case insensitive search. All patterns match regardless of case, using Unicode
simple case folding.
.sp
This is a global option that applies to every pattern given. Inline flags
still apply within a pattern. For example, this matches foo case sensitively:
.sp
.EX
    zk -i '(?-i)foo'
.EE
.sp
This overrides the \flag{case-sensitive} and \flag{smart-case}
flags.
)doc",
// 37 --ignore-file
R"doc(
Specify additional ignore files, in the gitignore format. Their rules are
applied after those of .gitignore, .zkignore and .ignore files, and they are
matched relative to the current working directory.
.sp
This flag may be given many times; a file given later takes precedence over
those given before it. To give globs on the command line, use
\flag{glob} instead.
)doc",
// 38 --ignore-file-case-insensitive
R"doc(
Process ignore files case insensitively. This costs some speed, and it is
useful on file systems that are themselves case insensitive.
)doc",
// 39 --include-zero
R"doc(
Include files with zero matches in summary output: with \flag{count} or
\flag{count-matches}, files without any match are printed too, with a count
of zero. This is off by default.
)doc",
// 40 --invert-match
R"doc(
Invert matching: print the lines that do not match any pattern.
.sp
This inverts line-by-line matching only. For example, together with
\flag{files-with-matches} it prints the files that hold at least one
line that does not match, not the files without any match.
)doc",
// 41 --json
R"doc(
Show search results in a JSON Lines format: one JSON object per line. Each
object has a type, one of five:
.TP 12
\fBbegin\fP
A file is being searched and holds at least one match.
.TP 12
\fBend\fP
A file is done; this message holds its statistics.
.TP 12
\fBmatch\fP
A line with a match was found.
.TP 12
\fBcontext\fP
A context line was found.
.TP 12
\fBsummary\fP
The search is over; this message holds statistics of the whole search.
.PP
Data such as file paths and lines are objects with a \fBtext\fP key when they
are valid UTF-8, and with a \fBbytes\fP key holding base64 otherwise.
.sp
The format is used only for search results; other output modes, such as
\flag{files}, are not changed by it, and flags that only change the
standard output format have no effect.
.sp
The format is described in full at:
.sp
.EX
    https://example.org/zarnok/json-lines.html
.EE
)doc",
// 42 --line-buffered
R"doc(
Force line buffering: every matching line is written out as soon as it is
found. This is the default when standard output is a terminal. It is useful in
pipelines, for example:
.sp
.EX
    tail -f log | zk --line-buffered foo | zk bar
.EE
.sp
This overrides the \flag{block-buffered} flag.
)doc",
// 43 --line-number
R"doc(
Show line numbers, 1-based, before each printed line. This is the default when
standard output is a terminal. \flag{no-line-number} turns them off.
)doc",
// 44 --no-line-number
R"doc(
Suppress line numbers. This is the default when standard output is not a
terminal. \flag{line-number} turns them on.
)doc",
// 45 --line-regexp
R"doc(
Show only matches surrounded by line boundaries: a match must span a whole
line. This is the same as wrapping every pattern in \fB^\fP and \fB$\fP.
.sp
This overrides the \flag{word-regexp} flag.
)doc",
// 46 --max-columns
R"doc(
Omit lines longer than this limit, counted in bytes. Such a line is replaced
by a message giving the number of its matches.
.sp
A limit of 0, or no limit at all, means that every line is printed whole.
)doc",
// 47 --max-columns-preview
R"doc(
Show a preview for lines exceeding the limit of \flag{max-columns}: the
line is printed cut at the limit, instead of the notice that it was removed.
.sp
Without \flag{max-columns} this flag has no effect.
)doc",
// 48 --max-count
R"doc(
Limit the number of matching lines per file to \fINUM\fP. A limit of 0 is
accepted and searches nothing.
)doc",
// 49 --max-depth
R"doc(
Descend at most \fINUM\fP directories below the paths given. A depth of 0
searches only the given paths themselves. For example, the first command
searches only dir itself, which finds nothing in a directory, and the second
the files directly inside dir:
.sp
.EX
    zk --max-depth 0 foo dir
    zk --max-depth 1 foo dir
.EE
.sp
The name \fB\-\-maxdepth\fP is an alias of this flag.
)doc",
// 50 --max-filesize
R"doc(
Ignore files larger than \fINUM\fP in size. This does not apply to
directories.
.sp
The number may end with a suffix of K, M or G; without a suffix it counts
bytes. For example:
.sp
.EX
    zk --max-filesize 50K foo
    zk --max-filesize 80M foo
.EE
)doc",
// 51 --mmap
R"doc(
Search with memory maps when possible. This is the default: zarnok uses memory
maps when it thinks that they are faster.
.sp
Memory maps cannot be used for virtual files or for streams such as standard
input.
.sp
When a file is truncated while it is mapped, zarnok may abort. Disabling
memory maps avoids this.
)doc",
// 52 --multiline
R"doc(
Enable searching across multiple lines. This lifts the ban on line terminators
in matches: \fB\\p{any}\fP then matches \fB\\n\fP, and a \fB\\n\fP in a
pattern is allowed instead of being an error.
.sp
The dot \fB.\fP still excludes \fB\\n\fP, unless the dot-all mode is enabled
inline with \fB(?s)\fP or with \flag{multiline-dotall}. There is no limit
on the number of lines a match may span.
.sp
Warning: this mode is slower and uses more memory. Each file is laid out whole
in memory, either read or mapped, and standard input is read to its end before
it is searched. zarnok avoids this when no pattern can match a \fB\\n\fP.
.sp
This overrides the \flag{stop-on-nonmatch} flag.
)doc",
// 53 --multiline-dotall
R"doc(
Make '.' match line terminators when \flag{multiline} is enabled.
Without multiline mode this flag has no effect. Inline flags still override
it.
.sp
The flag is meant for aliases and configuration files, where the dot-all mode
is wanted whenever multiline mode is.
)doc",
// 54 --no-config
R"doc(
Never read configuration files. The file named by \fBZARNOK_CONFIG_PATH\fP is
then ignored.
.sp
Should zarnok ever read configuration files from fixed paths, this flag would
disable those too.
)doc",
// 55 --no-ignore
R"doc(
Don't use ignore files: rules from .gitignore, .ignore and .zkignore files are
not respected.
.sp
This implies \flag{no-ignore-dot}, \flag{no-ignore-exclude},
\flag{no-ignore-global}, \flag{no-ignore-parent} and
\flag{no-ignore-vcs}, but not \flag{no-ignore-files}.
.sp
Giving \flag{unrestricted} once is the same as this flag; giving it
more often disables more filtering.
)doc",
// 56 --no-ignore-dot
R"doc(
Don't use .ignore or .zkignore files. Hidden-file filtering and the rules
of .gitignore files are not affected.
)doc",
// 57 --no-ignore-exclude
R"doc(
Don't use local exclusion files, the rules of a repository that are not
shared, such as the info/exclude file of a git repository.
)doc",
// 58 --no-ignore-files
R"doc(
Don't use any ignore file given with \flag{ignore-file}, also those given
after this flag.
)doc",
// 59 --no-ignore-global
R"doc(
Don't use global ignore files, such as the file named by the git setting
core.excludesFile, or its default location when the setting is absent.
)doc",
// 60 --no-ignore-messages
R"doc(
Suppress error messages about parsing ignore files. By default they are
printed to standard error.
)doc",
// 61 --no-ignore-parent
R"doc(
Don't use ignore files in parent directories of the current working directory.
By default, zarnok also reads the ignore files found in every parent
directory.
)doc",
// 62 --no-ignore-vcs
R"doc(
Don't use ignore files from source control, such as .gitignore files.
Only .ignore and .zkignore files then apply. For those, this also implies
\flag{no-ignore-parent}.
)doc",
// 63 --no-messages
R"doc(
Suppress some error messages: those about opening and reading files are not
printed. Error messages about pattern syntax are still printed.
)doc",
// 64 --no-require-git
R"doc(
Use .gitignore outside of git repositories. By default, source-control ignore
files such as .gitignore apply only inside a repository. This flag makes them
apply everywhere, which helps, for example, with a copy of a repository that
was made without its .git directory.
)doc",
// 65 --no-unicode
R"doc(
Disable Unicode mode for all patterns. Unicode mode has these effects:
.sp
.IP \(bu 3n
\fB.\fP matches only whole UTF-8 encoded scalar values, not single bytes;
.sp
.IP \(bu 3n
classes such as \fB\\w\fP, \fB\\s\fP and \fB\\d\fP are Unicode-aware;
.sp
.IP \(bu 3n
case-insensitive matching uses Unicode case folding;
.sp
.IP \(bu 3n
Unicode classes such as \fB\\p{Greek}\fP are allowed;
.sp
.IP \(bu 3n
word boundaries \fB\\b\fP follow Unicode word characters.
.PP
Turning Unicode mode off can make a search faster, especially with case
insensitive matching or classes such as \fB\\w\fP.
)doc",
// 66 --null
R"doc(
Print a NUL byte after every file path printed, instead of the usual
separator. This also applies to the output of \flag{count},
\flag{files-with-matches} and \flag{files}. It is useful together
with xargs and its \fB\-0\fP flag.
)doc",
// 67 --null-data
R"doc(
Use NUL as a line terminator instead of the newline. This is useful when
searching large binary files, which would otherwise be read as very long
lines, and for data separated by NUL bytes, such as the output of find with
\fB\-print0\fP.
.sp
This implies \flag{text}.
.sp
This overrides the \flag{crlf} flag.
)doc",
// 68 --one-file-system
R"doc(
Skip directories on other file systems. The walk below each path argument does
not cross into another file system. For example, this searches the root file
system without descending into mounted ones:
.sp
.EX
    zk --one-file-system foo /
.EE
.sp
This is similar to the \fB\-xdev\fP flag of find.
)doc",
// 69 --only-matching
R"doc(
Print only the matched, non-empty parts of a matching line, each part on a
line of its own.
)doc",
// 70 --path-separator
R"doc(
Set the path separator for printing paths. The default is \fB/\fP on Unix and
\fB\\\fP on Windows. The separator must be a single byte; an empty separator
returns to the default.
.sp
This is useful, for example, under Cygwin, to print Windows paths with
slashes.
)doc",
// 71 --passthru
R"doc(
Print both matching and non-matching lines. This has the same effect as adding
a pattern that matches the empty string, as in this example:
.sp
.EX
    zk 'foo|^'
.EE
.sp
The name \fB\-\-passthrough\fP is an alias of this flag.
.sp
This overrides the \flag{after-context}, \flag{before-context}
and \flag{context} flags.
)doc",
// 72 --pcre2
R"doc(
Enable PCRE2 matching: use the PCRE2 engine instead of the default regex
engine, for features it supports such as look-around and backreferences.
.sp
This is the same as \fB\-\-engine=pcre2\fP; the two flags override one
another. \flag{engine} with the value auto chooses the engine for each set
of patterns instead.
.sp
PCRE2 is an optional feature of zarnok, and asking for it when it is not
available is an error.
.sp
The PCRE2 engine offers fewer facilities for looking into a pattern, so some
analyses are not made with it. For example, a pattern that contains \fB\\n\fP
without \flag{multiline} silently matches nothing, where the default
engine reports an error.
)doc",
// 73 --pcre2-version
R"doc(
Print the version of PCRE2 in use, with other information about it, and exit.
When PCRE2 is not available, an error message is printed and the exit status
is an error.
)doc",
// 74 --pre
R"doc(
Search the output of \fICOMMAND PATH\fP instead of the file at \fIPATH\fP, for
each file searched. \fICOMMAND\fP is a path or a name found on \fBPATH\fP. An
empty \fICOMMAND\fP, or the flag \fB\-\-no\-pre\fP, disables preprocessing.
.sp
.TP 12
\fBWARNING\fP
zarnok runs one process for every file searched, which can slow a search down
a lot. Use \flag{pre-glob} to run the command only on the files that need
it.
.PP
Standard input is never preprocessed.
.sp
The command may be a wrapper program that dispatches on the content or the
name of the file. Its standard input is connected to \fIPATH\fP, so a wrapper
such as this one handles PDF files and passes the rest through:
.sp
.EX
    #!/bin/sh
    case "$1" in
    *.pdf) exec pdftotext - - ;;
    *) exec cat ;;
    esac
.EE
.sp
This overrides the \flag{search-zip} flag.
)doc",
// 75 --pre-glob
R"doc(
Include or exclude files from a preprocessor: only files matching these globs
are run through the command of \flag{pre}, which avoids the cost of a
process for every other file. For example, with a script pre-pdf that converts
PDF files to text:
.sp
.EX
    zk --pre pre-pdf --pre-glob '*.pdf' foo
.EE
.sp
This flag may be given many times. Globs follow the gitignore syntax, and a
glob that starts with \fB!\fP excludes what it matches.
.sp
Without \flag{pre} this flag has no effect.
)doc",
// 76 --pretty
R"doc(
This is an alias for \fB\-\-color=always \-\-heading \-\-line\-number\fP. It
is useful when piping the output into a pager such as less.
)doc",
// 77 --quiet
R"doc(
Do not print anything to stdout. The search stops at the first match, which
makes the flag useful when only the exit status matters.
.sp
With \flag{files}, zarnok stops after the first file that passes the ignore
rules.
)doc",
// 78 --regex-size-limit
R"doc(
The size limit of the compiled regex. Raise it when a very large set of
patterns does not compile.
.sp
The number may end with a suffix of K, M or G; without a suffix it counts
bytes.
)doc",
// 79 --replace
R"doc(
Replace every match with the given text when printing results. The files
themselves are never modified.
.sp
The text may refer to capture groups: \fB$N\fP is the group with index N and
\fB$name\fP the group with that name; \fB$0\fP is the whole match. A group
name is the longest run of letters, digits and underscores after the dollar
sign, so braces delimit it where needed: \fB${1}a\fP is group 1 followed by an
a. A group that does not exist becomes empty.
.sp
In a shell, quote the text with single quotes, or escape each dollar sign, so
that the shell does not expand it. \fB$$\fP writes one dollar sign.
.sp
Only the matches are replaced, not whole lines. The flag works together with
\flag{only-matching}.
)doc",
// 80 --search-zip
R"doc(
Search in compressed files. Files compressed with gzip, bzip2, xz, LZ4, LZMA,
Brotli or Zstd are decompressed by their programs, which must be found on
\fBPATH\fP. A missing program is not reported, except with \flag{debug}.
.sp
Archives are not walked: a compressed archive is searched as one file.
.sp
This overrides the \flag{pre} flag.
)doc",
// 81 --smart-case
R"doc(
Smart case search: search case insensitively when the pattern is all
lowercase, and case sensitively otherwise. A pattern counts as all lowercase
when both of these hold:
.sp
.IP \(bu 3n
it contains at least one literal character, so \fBfoo\\pL\fP does and
\fB\\pL\fP does not;
.sp
.IP \(bu 3n
none of its literal characters is uppercase, so \fBfoo\fP is and \fBfoO\fP is
not.
.PP
This overrides the \flag{case-sensitive} and \flag{ignore-case}
flags.
)doc",
// 82 --sort
R"doc(
Sort results in ascending order by the given criterion:
.TP 12
\fBnone\fP
No sorting, the default.
.TP 12
\fBpath\fP
Sort by file path. Entries are sorted within each directory while it is
walked.
.TP 12
\fBmodified\fP
Sort by the time of last modification.
.TP 12
\fBaccessed\fP
Sort by the time of last access.
.TP 12
\fBcreated\fP
Sort by the time of creation.
.PP
When the system cannot give a criterion, this is found and reported before
anything is searched.
.sp
To sort in descending order, use \flag{sortr}, which this flag overrides.
Sorting forces a search on one thread.
)doc",
// 83 --sortr
R"doc(
Sort results in descending order by the given criterion:
.TP 12
\fBnone\fP
No sorting, the default.
.TP 12
\fBpath\fP
Sort by file path.
.TP 12
\fBmodified\fP
Sort by the time of last modification.
.TP 12
\fBaccessed\fP
Sort by the time of last access.
.TP 12
\fBcreated\fP
Sort by the time of creation.
.PP
When the system cannot give a criterion, this is found and reported before
anything is searched.
.sp
To sort in ascending order, use \flag{sort}, which this flag overrides.
Sorting forces a search on one thread.
)doc",
// 84 --stats
R"doc(
Print statistics about the search on standard output when it ends: the number
of matched lines, the number of files with matches, the number of files
searched and the time taken. The statistics may grow in later versions.
.sp
They are always printed with \flag{json}. This flag has no effect with
\flag{files}, \flag{files-with-matches} or
\flag{files-without-match}.
)doc",
// 85 --stop-on-nonmatch
R"doc(
Stop searching after a non-match: reading of a file stops at the first line
that does not match after a line that did. This helps when the matches sit on
consecutive lines, as in sorted data.
.sp
This overrides the \flag{multiline} flag.
)doc",
// 86 --text
R"doc(
Search binary files as if they were text. Binary detection is turned off, so
binary data may be printed, including escape sequences that a terminal acts
on.
.sp
A file counts as binary when it holds a NUL byte. Where \flag{binary} keeps
searching such a file but prints only a warning for its matches, this flag
prints every matching line as it is.
.sp
This overrides the \flag{binary} flag.
)doc",
// 87 --threads
R"doc(
Set the approximate number of threads to use. A value of 0, the default,
chooses the number with heuristics.
)doc",
// 88 --trace
R"doc(
Show trace messages, with even more detail than \flag{debug}.
)doc",
// 89 --trim
R"doc(
Trim prefix whitespace from matches: ASCII whitespace at the start of every
printed line is removed.
)doc",
// 90 --type
R"doc(
Only search files matching \fITYPE\fP. This flag may be given many times. The
special value all searches files of any known type, which is whitelist mode.
.sp
Types have lower precedence than globs and ignore rules. \flag{type-list}
lists every supported type.
)doc",
// 91 --type-not
R"doc(
Do not search files matching \fITYPE\fP. This flag may be given many times.
The special value all excludes files of every known type, which is blacklist
mode.
.sp
\flag{type-list} lists every supported type.
)doc",
// 92 --type-add
R"doc(
Add a new glob for a file type. One glob is added at a time; the flag may be
given many times. The definition holds only for the run that gives it, so
permanent ones belong in a configuration file. For example:
.sp
.EX
    zk --type-add 'web:*.html' -tweb foo
.EE
.sp
A definition may also include the globs of other types:
.sp
.EX
    zk --type-add 'src:include:cpp,py,md' -tsrc foo
    zk --type-add 'src:*.foo' \\
        --type-add 'src:include:py' -tsrc foo
.EE
.sp
Type names may consist of Unicode letters or numbers only.
)doc",
// 93 --type-clear
R"doc(
Clear the globs of a file type. Globs may be added to the type again
afterwards with \flag{type-add}. The change holds only for the run that
gives it.
)doc",
// 94 --type-list
R"doc(
Show all supported file types and their globs, after any changes made by
\flag{type-add} and \flag{type-clear}. Each type is printed on a line of
its own: its name, a colon and its globs separated by commas.
)doc",
// 95 --unrestricted
R"doc(
Reduce the level of smart filtering. This flag may be given up to three times.
Once, it is the same as \flag{no-ignore}; twice, it also adds
\flag{hidden}; three times, it also adds \flag{binary}.
.sp
Even with \fB\-uuu\fP, symbolic links are not followed and matches in binary
files are printed only as a warning. Use \flag{follow} and
\flag{text} for those.
)doc",
// 96 --version
R"doc(
Print zarnok's version. The long flag may print other build information too,
such as the processor optimisations used and the revision of the source code.
)doc",
// 97 --vimgrep
R"doc(
Print results in a vim compatible format: every match on a line of its own,
with its line and column numbers. A line with several matches is printed once
for each of them, so the output can grow quadratically with the length of a
line.
.sp
Editors are better served by \flag{json}. Since the output of each file is
kept in memory, \flag{threads} can limit the memory used.
)doc",
// 98 --with-filename
R"doc(
Print the file path with each matching line. This is the default when more
than one file is searched. With \flag{heading}, the path is printed above
each cluster of matches instead.
.sp
This overrides the \flag{no-filename} flag.
)doc",
// 99 --no-filename
R"doc(
Never print the path with each matching line. This is the default when one
file, or standard input, is searched explicitly.
.sp
This overrides the \flag{with-filename} flag.
)doc",
// 100 --word-regexp
R"doc(
Show only matches surrounded by word boundaries. This is the same as wrapping
every pattern in half word-boundary assertions at its start and its end.
.sp
This overrides the \flag{line-regexp} flag.
)doc",
// 101 --auto-hybrid-regex
R"doc(
DEPRECATED. Use \flag{engine} instead.
.sp
This chooses the regex engine for each set of patterns: the default engine
when it compiles the patterns, and PCRE2 otherwise, when it is available.
Without PCRE2 the flag has no effect.
.sp
The choice rests on static analysis of the patterns only. Which engine is in
use, and so the semantics and performance of a search, may not be obvious.
)doc",
// 102 --no-pcre2-unicode
R"doc(
DEPRECATED. Use \flag{no-unicode} instead.
.sp
Unicode mode is enabled by default.
)doc",
// 103 --sort-files
R"doc(
DEPRECATED. Use \fB\-\-sort=path\fP instead.
.sp
This sorts results by file path in ascending order, which disables
parallelism.
.sp
This overrides the \flag{sort} and \flag{sortr} flags.
)doc",
};
// clang-format on

}  // namespace zk::core::flags::texts
