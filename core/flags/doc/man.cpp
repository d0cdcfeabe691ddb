// The manual page is one fixed roff template; each section placeholder is
// filled with the entries of its flags in table order, one ".sp" between
// entries. A description passes through verbatim once its flag references
// are expanded to bold roff names.

#include "core/flags/doc/man.h"

#include "core/flags/doc/help.h"
#include "core/flags/doc/references.h"
#include "core/flags/doc/text.h"
#include "core/flags/flag_table.h"

namespace zk::core::flags::doc {
namespace {

constexpr std::string_view kManTemplate =
    R"roff(.TH ZK 1 2024-09-08 "!!VERSION!!" "User Commands"
.
.
.SH NAME
zk \- recursively search the current directory for lines matching a pattern
.
.
.SH SYNOPSIS
.\" The synopsis macros of one roff implementation are not used here,
.\" because another implementation does not have them; plain lines with
.\" font escapes render the same everywhere.
.sp
\fBzk\fP [\fIOPTIONS\fP] \fIPATTERN\fP [\fIPATH\fP...]
.sp
\fBzk\fP [\fIOPTIONS\fP] \fB\-e\fP \fIPATTERN\fP... [\fIPATH\fP...]
.sp
\fBzk\fP [\fIOPTIONS\fP] \fB\-f\fP \fIPATTERNFILE\fP... [\fIPATH\fP...]
.sp
\fBzk\fP [\fIOPTIONS\fP] \fB\-\-files\fP [\fIPATH\fP...]
.sp
\fBzk\fP [\fIOPTIONS\fP] \fB\-\-type\-list\fP
.sp
\fIcommand\fP | \fBzk\fP [\fIOPTIONS\fP] \fIPATTERN\fP
.sp
\fBzk\fP [\fIOPTIONS\fP] \fB\-\-help\fP
.sp
\fBzk\fP [\fIOPTIONS\fP] \fB\-\-version\fP
.
.
.SH DESCRIPTION
zarnok (zk) is a line-oriented search tool that recursively searches the
current directory for a regex pattern.
By default, zarnok respects the rules of gitignore files and skips hidden
files and directories and binary files automatically.
.sp
The default regex engine uses finite automata and guarantees a search time
linear in the size of the input.
It supports neither backreferences nor look-around; when zarnok is built
with PCRE2, \fB\-P/\-\-pcre2\fP gives access to them.
.sp
zarnok reads one configuration file when the \fBZARNOK_CONFIG_PATH\fP
environment variable names one.
The file holds one argument per line, and lines starting with \fB#\fP are
ignored.
See the \fBCONFIGURATION FILES\fP section below for details.
.sp
When no path is given and standard input is a file or a pipe, zarnok
searches standard input.
To search the current directory instead, name it, as in \fBzk foo ./\fP.
.sp
What zarnok prints depends on whether standard output is a terminal: on a
terminal it uses colors, prints line numbers and groups matches under a
heading per file; into a pipe or a file it prints plain lines prefixed with
their paths.
.sp
Tip: to disable all smart filtering and search everything, use
\fBzk \-uuu\fP.
.
.
.SH REGEX SYNTAX
The syntax of the default regex engine is documented at
.sp
.EX
    https://example.org/zarnok/regex-syntax.html
.EE
.sp
and the syntax of its byte-oriented variant, which can match arbitrary
bytes, at
.sp
.EX
    https://example.org/zarnok/regex-syntax.html#bytes
.EE
.sp
The flavour is Perl-like, without look-around and backreferences, close to
extended regular expressions, with Unicode classes and case folding.
.sp
When PCRE2 is used, its own syntax applies; it is documented at
.sp
.EX
    https://www.pcre.org/current/doc/html/pcre2pattern.html
.EE
.
.
.SH POSITIONAL ARGUMENTS
.TP 12
\fIPATTERN\fP
A regular expression used for searching.
To match a pattern beginning with a dash, use the \fB\-e/\-\-regexp\fP
flag.
.TP 12
\fIPATH\fP
A file or directory to search.
Directories are searched recursively.
File paths given explicitly on the command line override glob and ignore
rules.
.
.
.SH OPTIONS
This section lists every flag of zarnok, grouped by what it does.
.sp
Many flags have a negation that is not listed separately, such as
\fB\-\-no\-column\fP for \fB\-\-column\fP and \fB\-\-ignore\fP for
\fB\-\-no\-ignore\fP.
The text of each flag says whether it can be negated.
When a flag and its negation, or flags that override one another, are
given together, the one given last wins.
.
.SS INPUT OPTIONS
!!input!!
.
.SS SEARCH OPTIONS
!!search!!
.
.SS FILTER OPTIONS
!!filter!!
.
.SS OUTPUT OPTIONS
!!output!!
.
.SS OUTPUT MODES
!!output-modes!!
.
.SS LOGGING OPTIONS
!!logging!!
.
.SS OTHER BEHAVIORS
!!other-behaviors!!
.
.
.SH EXIT STATUS
The exit status of zarnok tells whether a match was found and whether an
error occurred:
.IP \(bu 3n
0 when a match was found and no error occurred, or when a match was found
with \fB\-q/\-\-quiet\fP, whatever errors occurred;
.IP \(bu 3n
1 when no match was found and no error occurred;
.IP \(bu 3n
2 when an error occurred, whether fatal, such as a pattern syntax error, or
soft, such as a file that could not be read.
.
.
.SH AUTOMATIC FILTERING
Tip: to disable all automatic filtering, use \fBzk \-uuu\fP.
.sp
zarnok filters four kinds of things automatically:
.IP 1. 3n
files and directories that match ignore rules;
.IP 2. 3n
hidden files and directories;
.IP 3. 3n
binary files, which hold a NUL byte;
.IP 4. 3n
symbolic links, which are not followed.
.PP
zarnok honours the rules of gitignore files: the global ignore file of git,
the \fB.gitignore\fP files of each directory, including those of parent
directories inside the same repository (outside of a repository only with
\fB\-\-no\-require\-git\fP), and the local exclude file of a repository.
Files that match these rules are skipped even when git tracks them.
.sp
zarnok also reads \fB.ignore\fP and \fB.zkignore\fP files, which use the
same format, and any file given with \fB\-\-ignore\-file\fP.
The rules take precedence in this order, from lowest to highest: files
given with \fB\-\-ignore\-file\fP, global gitignore rules, local exclude
rules, \fB.gitignore\fP, \fB.ignore\fP and \fB.zkignore\fP.
For example, this line in a \fB.zkignore\fP file searches log files that a
\fB.gitignore\fP file ignores:
.sp
.EX
    !*.log
.EE
.sp
Each kind of filtering has its flags: \fB\-\-no\-ignore\fP and its
relatives for ignore rules, \fB\-./\-\-hidden\fP for hidden files,
\fB\-a/\-\-text\fP and \fB\-\-binary\fP for binary files and
\fB\-L/\-\-follow\fP for symbolic links.
Giving \fB\-u\fP once is \fB\-\-no\-ignore\fP, twice adds
\fB\-\-hidden\fP and three times adds \fB\-\-binary\fP.
.
.
.SH CONFIGURATION FILES
A configuration file has two rules:
.IP \(bu 3n
every line is one shell argument, after whitespace at both ends is
trimmed;
.IP \(bu 3n
lines that start with \fB#\fP, after optional whitespace, are ignored.
.PP
zarnok reads one file, when the \fBZARNOK_CONFIG_PATH\fP environment
variable is set and not empty.
Its arguments are placed before those of the command line, and the
command line must still be valid on its own.
.sp
For example, to search case insensitively when a pattern is all lowercase:
.sp
.EX
    --smart-case
.EE
.sp
Type definitions:
.sp
.EX
    --type-add
    web:*.{html,css,js}*
.EE
.sp
A glob may be given on one line or on two:
.sp
.EX
    --glob=!.git/*
.EE
.sp
.EX
    --glob
    !.git/*
.EE
.sp
A common error is a flag and its value on one line with a space between
them, which makes one argument of both:
.sp
.EX
    -j 4
.EE
.sp
Write them on two lines, or without the space:
.sp
.EX
    -j
    4
.EE
.sp
.EX
    -j4
.EE
.sp
\fB\-\-no\-config\fP disables the configuration file.
Conflicts between the file and the command line are resolved as within
one command line: the flag given last wins.
.
.
.SH SHELL COMPLETION
Each release comes with completion files for Bash, Fish, Zsh and
PowerShell, which \fB\-\-generate\fP also prints.
.sp
For Bash, put \fBzk.bash\fP into \fB$XDG_CONFIG_HOME/bash_completion\fP or
\fB/etc/bash_completion.d/\fP.
.sp
For Fish, put \fBzk.fish\fP into \fB$HOME/.config/fish/completions\fP.
.sp
For Zsh, put \fB_zk\fP into one of the directories of \fB$fpath\fP.
.
.
.SH CAVEATS
When a file is truncated while zarnok searches it through a memory map,
zarnok may abort.
Use \fB\-\-no\-mmap\fP to avoid this.
.sp
During a parallel search, the output of each file is kept in memory until
the file is done, which can take much memory for a file with many
matches; \fB\-j1\fP avoids this.
Very long lines take memory too, mostly with \fB\-a/\-\-text\fP, since
otherwise NUL bytes end lines.
Searches through memory maps may show a large resident size, which counts
the mapped files.
.
.
.SH VERSION
!!VERSION!!
.
.
.SH HOMEPAGE
\fIhttps://example.org/zarnok\fP
.sp
Please report bugs with a case that reproduces them: the corpus searched,
the command run, the output seen and the output expected, and the output
of the same command with \fB\-\-debug\fP.
.sp
Questions are welcome in the discussion section of the issue tracker:
.sp
\fIhttps://example.org/zarnok/discussions\fP
.
.
.SH AUTHORS
The zarnok developers.
)roff";

// A reference as the manual page writes it: "\fB\-e/\-\-regexp\fP".
void render_man_reference(std::string_view tag, std::string_view name, std::string &out) {
  // Resolving first means an unknown name stops the program before anything is appended. The
  // string "roff" only goes into that error message, as in "found unrecognized \flag{foo} in roff
  // docs". Since the code below prints long_form() rather than `name`, a reference made through
  // another long name of the flag still shows its main one.
  const Flag &flag = resolve_reference(name, tag, "roff");
  // The negation can be dereferenced without a test because resolve_reference has already stopped
  // for this tag when the flag has none. The short letter is left out here, since it belongs to
  // the positive form.
  if (tag == "flag-negate") {
    out += "\\fB\\-\\-";
    out += *flag.negation_form();
    out += "\\fP";
    return;
  }
  // Both names share one bold span with a slash between them, unlike the heading of an entry,
  // which sets each name in its own span. Without a short letter the span holds only the long
  // name, as in "\fB\-\-files\fP".
  out += "\\fB";
  if (flag.short_letter()) {
    out += "\\-";
    out += *flag.short_letter();
    out += '/';
  }
  out += "\\-\\-";
  out += flag.long_form();
  out += "\\fP";
}

}  // namespace

// An entry is built as a heading line, an indented body and, for some flags, a closing sentence
// about the negation. It only appends to `out` and ends with a newline, so the caller can put a
// request directly after it. With letter e, long form regexp and placeholder PATTERN, the heading
// becomes "\fB\-e\fP \fIPATTERN\fP, \fB\-\-regexp\fP=\fIPATTERN\fP".
void render_flag_man_entry(const Flag &flag, std::string &out) {
  if (flag.short_letter()) {
    out += "\\fB\\-";
    out += *flag.short_letter();
    out += "\\fP";
    // The placeholder is repeated for each spelling, after a space for the short letter and after
    // "=" for the long name, and is absent from both when the flag has none.
    if (flag.value_placeholder()) {
      out += " \\fI";
      out += *flag.value_placeholder();
      out += "\\fP";
    }
    out += ", ";
  }
  out += "\\fB\\-\\-";
  out += flag.long_form();
  out += "\\fP";
  if (flag.value_placeholder()) {
    out += "=\\fI";
    out += *flag.value_placeholder();
    out += "\\fP";
  }
  // roff recognises a request only at the start of a line, so the leading newline both ends the
  // heading and makes ".RS" take effect.
  out += "\n.RS 4\n";
  // Trimming first keeps blank lines at either end of the description out of the page, and the
  // newline added below then ends its last line exactly once. render_man_reference is called back
  // for both tags; its output holds only font escapes and names, so the second expansion pass
  // finds nothing new to replace in it.
  out += expand_all_flag_references(trim_ascii_whitespace(flag.long_description()), render_man_reference);
  out += '\n';
  // Both conditions are needed: a flag that has a negation but is not a boolean switch gets no
  // sentence here, so only its own description can mention the negation.
  if (flag.negation_form() && flag.is_boolean_switch()) {
    // This ".sp" starts a line thanks to the newline after the description, and the sentence keeps
    // the body's indentation because ".RE" has not been written yet.
    out += ".sp\nThis flag can be disabled with \\fB\\-\\-";
    out += *flag.negation_form();
    out += "\\fP.\n";
  }
  // Closes the ".RS 4" opened above. Without it the indentation would pile up, putting the next
  // entry's body at 8 and the one after at 12.
  out += ".RE\n";
}

// One pass over the table sorts the entries into their sections, so flags of different categories
// may be interleaved in the table and still keep their relative order within a section.
std::string render_man_page() {
  // The length is part of fill_template's parameter type, so a new help category needs both
  // changed together, plus a placeholder in the template.
  std::string sections[7];
  for (const Flag &flag : flag_table()) {
    // The category's numeric value is the index, unchecked, so the enumerators must stay within 0
    // to 6 and in the order fill_template expects.
    std::string &section = sections[static_cast<std::size_t>(flag.help_category())];
    // Testing for an empty section puts the separator before the second and later entries only:
    // three entries get two. It works because an entry is never empty.
    if (!section.empty()) section += ".sp\n";
    render_flag_man_entry(flag, section);
  }
  return fill_template(kManTemplate, sections);
}

}  // namespace zk::core::flags::doc
